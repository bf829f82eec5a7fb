// The exact trace: a ray carried surface by surface through the lens in list order.
#include <cmath>

#include "lens/lens_system.h"
#include "trace/asphere_refract.h"

namespace {

// The parameter at which the ray reaches the plane z = planeZ, measured along |direction.z|.
// Not finite for a ray parallel to the plane.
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
            if (std::fabs(p.y) > e.aperture * 0.5f) {
                path.push_back(p);
                return false;
            }
            continue;
        }

        Point hit;
        const bool refracted =
            e.asphere.IsSphere() ? e.Refract(r, r, hit, nCur) : RefractAspheric(e, r, r, hit, nCur);
        if (!refracted) return false;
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
