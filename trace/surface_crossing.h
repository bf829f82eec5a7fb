#pragma once

#include <cmath>

#include "geometry/point.h"
#include "geometry/ray.h"
#include "lens/asphere.h"
#include "trace/asphere_refract.h"
#include "trace/crossing_result.h"
#include "trace/sphere_refract.h"

// The steps both exact traces take at each row of the lens, written once: T is float for the
// viewer's trace (LensSystem::Trace) and double for the analyses' (TraceSkewRay).

// Carries the ray across one refracting surface, by the asphere's solution when `aspheric`
// (asphere not its base sphere), else by the sphere's; the contract of RefractSphere.
template <typename T>
CrossingResult RefractAtSurface(bool aspheric, const AsphereT<T>& asphere, T radius, T vertexZ,
                                T aperture, T nPrev, T nNext, const RayT<T>& ray, RayT<T>& out,
                                PointT<T>& hit) {
    return aspheric
               ? RefractAspheric(asphere, radius, vertexZ, aperture, nPrev, nNext, ray, out, hit)
               : RefractSphere(radius, vertexZ, aperture, nPrev, nNext, ray, out, hit);
}

// True when the crossing p of the stop's plane lies beyond the round opening of diameter
// `aperture`: farther than aperture/2 from the axis. A point exactly on the rim passes. A
// meridional crossing (x = 0) is measured by its height alone, so that a ray in the y-z plane
// gets the same answer as a test of |y| to the last bit.
template <typename T>
bool OutsideStop(const PointT<T>& p, T aperture) {
    const T half = aperture * T(0.5);
    if (p.x == T(0)) return std::fabs(p.y) > half;
    return std::sqrt(p.x * p.x + p.y * p.y) > half;
}
