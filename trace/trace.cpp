// The exact trace: a ray carried surface by surface through the lens in list order.
#include <cmath>

#include "lens/lens_system.h"
#include "trace/surface_crossing.h"

namespace {

// The parameter at which the ray reaches the plane z = planeZ, measured along |direction.z|:
// forward even for a ray that starts past the plane. Not finite for a ray parallel to the plane.
float ParameterToPlane(const Ray& ray, float planeZ) {
    return std::fabs((planeZ - ray.origin.z) / ray.direction.z);
}

}  // namespace

bool LensSystem::Trace(Ray ray, Ray& out, RayPath& path, float startIndex) const {
    Ray r = ray;
    // The length of the final segment follows the ray's start distance from the first element,
    // whatever that element's flags.
    const float startGap = elements.empty() ? 0.0f : elements.front().vertexZ - ray.origin.z;

    path.push_back(ray.origin);
    float nCur = startIndex;  // air, unless the ray starts inside the lens

    for (const LensElement& e : elements) {
        if (!e.enabled) continue;
        if (e.refractiveIndex == nCur) continue;  // no change of medium: nothing to cross

        if (e.isStop) {
            const Point p = r(ParameterToPlane(r, e.vertexZ));
            // A ray that never reaches the stop's plane has no crossing to test or record.
            if (!IsFinite(p)) return false;
            if (OutsideStop(p, e.aperture)) {
                path.push_back(p);
                return false;
            }
            continue;
        }

        Point hit;
        if (RefractAtSurface(!e.asphere.IsSphere(), e.asphere, e.radius, e.vertexZ, e.aperture,
                             nCur, e.refractiveIndex, r, r, hit) != CrossingResult::Refracted) {
            return false;
        }
        nCur = e.refractiveIndex;
        path.push_back(hit);
    }

    // Extend the outgoing ray five times as far along z as the ray started from the lens.
    const Point end = r(5.0f * std::fabs(startGap / r.direction.z));
    if (!IsFinite(end)) return false;
    path.push_back(end);

    out = r;
    return true;
}
