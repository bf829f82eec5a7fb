#include "lens/surface_profile.h"

#include <algorithm>
#include <cmath>

Point ProfilePoint(const LensElement& surface, float y) {
    const float r = surface.radius;
    if (r == 0.0f) return Point(0.0f, y, surface.vertexZ);
    const float reach = std::fabs(r);
    const float h = std::clamp(y, -reach, reach);
    const float s = r / reach;
    return Point(0.0f, h, s * std::sqrt(std::max(0.0f, r * r - h * h)) - r + surface.vertexZ);
}
