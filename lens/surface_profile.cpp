#include "lens/surface_profile.h"

#include <algorithm>
#include <cmath>

Point ProfilePoint(const LensElement& surface, float y) {
    const float r = surface.radius;
    if (r == 0.0f) return Point(0.0f, y, surface.vertexZ);
    const float reach = std::fabs(r);
    const float h = std::clamp(y, -reach, reach);
    // Evaluated in double so that R² cannot overflow for any finite radius, then rounded once.
    const double rd = r;
    const double hd = h;
    const double s = rd / std::fabs(rd);
    const double z = s * std::sqrt(std::max(0.0, rd * rd - hd * hd)) - rd + surface.vertexZ;
    return Point(0.0f, h, static_cast<float>(z));
}
