#include "lens/surface_profile.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace {

Point AsphereProfilePoint(const LensElement& surface, float y) {
    const Asphere& a = surface.asphere;
    const double c = AsphereCurvature(surface.radius);
    double h = y;
    // Beyond the conic's domain the profile stops at its edge, where 1 − (1 + k)·c²·h² = 0.
    const double e = (1.0 + double(a.conic)) * c * c;
    if (e > 0.0 && h * h * e > 1.0) h = std::copysign(1.0 / std::sqrt(e), h);
    double sag = 0.0;
    if (!AsphereSag(c, a, h * h, sag)) {
        // Rounding put the edge a hair outside the domain: take the edge's own sag.
        const double edge = 1.0 / e;
        if (!AsphereSag(c, a, edge * (1.0 - 1e-15), sag)) sag = 0.0;
    }
    double z = double(surface.vertexZ) - sag;
    if (std::isnan(z)) z = surface.vertexZ;
    z = std::clamp(z, -double(FLT_MAX), double(FLT_MAX));
    return Point(0.0f, static_cast<float>(h), static_cast<float>(z));
}

}  // namespace

int ProfileSegments(const LensElement& surface, int segments) {
    if (surface.asphere.IsSphere() || segments > INT_MAX / 4) return segments;
    return segments * 4;
}

Point ProfilePoint(const LensElement& surface, float y) {
    if (!surface.asphere.IsSphere()) return AsphereProfilePoint(surface, y);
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
