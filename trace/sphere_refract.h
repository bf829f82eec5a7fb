#pragma once

#include "geometry/point.h"
#include "geometry/ray.h"
#include "trace/crossing_result.h"

// Intersection of a ray with a spherical surface of signed radius `radius` (centre at
// vertexZ − radius; 0 shrinks it to its vertex, which a ray misses) within [ray.tMin, ray.tMax]
// and the clear diameter `aperture` (infinite: no rim), and Snell refraction from the medium of
// index nPrev into nNext. Written once for both traces: T is float for the viewer's and double
// for the analyses'. On Refracted writes out's origin (the hit point) and unit direction, and
// hit; out's tMin, tMax and aux are kept, and out may be the caller's own copy of ray. On any
// other result out and hit are unusable.
//
// Of the two crossings it takes the one on the half of the sphere that holds the vertex, chosen
// by the ray's direction of travel (toward +z or not) and the sign of the radius.
template <typename T>
CrossingResult RefractSphere(T radius, T vertexZ, T aperture, T nPrev, T nNext, RayT<T> ray,
                             RayT<T>& out, PointT<T>& hit);
