#pragma once

#include "geometry/point.h"
#include "geometry/ray.h"
#include "lens/asphere.h"
#include "lens/lens_element.h"
#include "trace/crossing_result.h"

// Intersection of a ray with an aspheric surface (base radius `radius`, 0 for a flat base, and
// `asphere`, vertex at vertexZ) within [ray.tMin, ray.tMax] and the clear diameter `aperture`
// (infinite: no rim), and Snell refraction from index nPrev into nNext about the true normal.
// Written once for both traces: T is float for the viewer's and double for the analyses'; the
// solution is found in double either way. On Refracted writes out's origin (the hit) and unit
// direction, and hit; out's other fields are kept, and out may be the caller's own copy of ray.
// Otherwise out and hit are unusable: Missed when the ray misses the surface (or the solution
// does not converge, or lies outside [tMin, tMax]), OutsideAperture, TotallyReflected.
//
// Of the surface's crossings it takes the one a spherical surface would: where the ray crosses
// in the sense in which a ray of its direction of travel (toward +z or not) crosses it at the
// vertex. The hit is found by Newton's method on the sag, started from the exact crossing of the
// surface's conic (its base sphere when k = 0) or, when the ray misses the conic, from the vertex
// plane, with a bounded number of steps. When neither start gives a solution (a ray that passes
// outside the conic where the polynomial terms carry the surface beyond it near the rim of the
// conic's domain, 1 − (1 + k)·c²·r² > 0, or whose steps leave that domain), the surface up to its
// aperture, or the domain's edge if nearer, is searched along the line for a bracket of the
// crossing, which is narrowed by safeguarded Newton steps and bisection.
template <typename T>
CrossingResult RefractAspheric(const AsphereT<T>& asphere, T radius, T vertexZ, T aperture, T nPrev,
                               T nNext, RayT<T> ray, RayT<T>& out, PointT<T>& hit);

// The element's aspheric surface (its radius, vertexZ, aperture and `asphere`) refracting into
// its refractiveIndex, with the contract of LensElement::Refract: true when refracted.
bool RefractAspheric(const LensElement& surface, Ray ray, Ray& out, Point& hit, float nPrev);
