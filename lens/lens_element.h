#pragma once

#include <iosfwd>

#include "geometry/point.h"
#include "geometry/ray.h"
#include "lens/asphere.h"

// One spherical refracting surface of the lens, or the aperture stop. Lengths in mm; the
// optical axis is z, the object side +z. A plain value record held by value in LensSystem.
struct LensElement {
    // True for the aperture stop: a flat opening at vertexZ that only limits rays.
    bool isStop = false;
    // Signed radius of curvature; the centre lies at vertexZ - radius, so a positive radius
    // bulges toward the object (+z). 0 for the stop.
    float radius = 0.0f;
    // Axial position of the surface vertex; the front surface is at 0, the rest behind it.
    float vertexZ = 0.0f;
    // Index of the medium a ray enters when it crosses this element in list order. 0 for the
    // stop, which is not a medium.
    float refractiveIndex = 0.0f;
    // Clear diameter; a ray farther than aperture/2 from the axis is blocked.
    float aperture = 0.0f;
    // When false the exact trace passes over the element and the drawing leaves it out.
    bool enabled = true;
    // Upper end point (y = +aperture/2) of the profile as last drawn.
    float rimZ = 0.0f;
    float rimY = 0.0f;
    // Conic constant and polynomial terms of an aspheric surface (the file's asphere lines);
    // all 0 for a spherical surface and the stop.
    Asphere asphere;
    // A row the file adds only to reach five rows (its padding line): in air on both sides, it
    // refracts nothing and is not drawn.
    bool padding = false;

    // Intersects the ray with this surface within [ray.tMin, ray.tMax] and the clear aperture,
    // and refracts it from the medium of index nPrev into refractiveIndex by Snell's law.
    // On success writes out's origin (the hit point) and unit direction, and hit; out's tMin,
    // tMax and aux are kept, and out may be the caller's own copy of ray. Returns false, with
    // out and hit unusable, when the ray misses, is outside the aperture or is totally
    // internally reflected.
    // This is the spherical surface's intersection, RefractSphere (trace/sphere_refract.h) in
    // single precision; RefractAspheric (trace/asphere_refract.h) is the aspheric surface's, and
    // the exact trace picks one by asphere.IsSphere().
    bool Refract(Ray ray, Ray& out, Point& hit, float nPrev) const;

    // Draws the surface profile as `segments` line segments in the current GL state and
    // records its upper end in rimZ, rimY. Draws nothing for segments < 1.
    void DrawProfile(int segments);
};

std::ostream& operator<<(std::ostream& os, const LensElement& e);
