#pragma once

#include "geometry/point.h"
#include "geometry/ray.h"
#include "lens/lens_element.h"

// Intersection of a ray with an element's aspheric surface (its radius and `asphere`) and Snell
// refraction into refractiveIndex, with the same contract as LensElement::Refract: the hit must
// lie within [ray.tMin, ray.tMax] and the clear aperture; on success out's origin (the hit) and
// unit direction and hit are written, out's other fields kept, and out may be the caller's own
// copy of ray. Returns false, writing nothing, when the ray misses the surface, leaves the
// conic's domain (1 − (1 + k)·c²·r² ≤ 0) on the way, the solution does not converge, the hit is
// outside the aperture or the ray is totally internally reflected.
//
// Of the surface's crossings it takes the one a spherical surface would: where the ray crosses
// in the sense in which a ray of its direction of travel (toward +z or not) crosses it at the
// vertex. The hit is found in double precision by Newton's method on the sag, started from the
// exact crossing of the surface's conic (its base sphere when k = 0) or, when the ray misses
// the conic, from the vertex plane, with a bounded number of steps.
bool RefractAspheric(const LensElement& surface, Ray ray, Ray& out, Point& hit, float nPrev);
