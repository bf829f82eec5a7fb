#pragma once

// Skew rays written for the tests only, in long double and without any of the program's code:
// a ray in three dimensions carried through the rows of a lens file (reference_optics.h's
// Surface) in file order, each sphere met where the line crosses its sheet through the vertex,
// each asphere found by the scanning solver of reference_asphere.h, bent by Snell's law by
// angles in the plane of incidence, the stop tested as a round opening.

#include <cmath>
#include <cstddef>
#include <vector>

#include "tests/support/reference_asphere.h"
#include "tests/support/reference_optics.h"

namespace reference {

// The crossing of the line p + t·d (d a unit vector) with the sphere of the surface, on the
// sheet through its vertex: from the line's point q on the vertex plane, the root of
// c·(x² + y² + w²) + 2·w = 0 (w = z − vertexZ) nearest that plane, in a form that stays exact
// for a flat surface. False when the line misses the sphere.
inline bool SphereCrossing(const Surface& s, const V3& p, const V3& d, V3& at) {
    const long double toPlane = (s.vertexZ - p.z) / d.z;
    const V3 q = p + toPlane * d;
    const long double c = 1.0L / s.radius;
    const long double rho2 = q.x * q.x + q.y * q.y;
    const long double b = c * (q.x * d.x + q.y * d.y) + d.z;
    const long double disc = b * b - c * c * rho2;
    if (disc < 0) return false;
    const long double root = b + std::copysign(std::sqrt(disc), b);
    const long double along = root == 0 ? 0 : -c * rho2 / root;
    at = q + along * d;
    at.z = s.vertexZ + along * d.z;
    return true;
}

// The sphere's unit normal at a point on it, toward +z at the vertex: the gradient of
// c·(x² + y² + w²) + 2·w.
inline V3 SphereNormal(const Surface& s, const V3& at) {
    const long double c = 1.0L / s.radius;
    return Unit(V3{c * at.x, c * at.y, 1 + c * (at.z - s.vertexZ)});
}

inline Asphere AsphereOf(const Surface& s) {
    Asphere a;
    a.radius = IsFlat(s.radius) ? 0 : s.radius;
    a.vertexZ = s.vertexZ;
    a.conic = s.conic;
    a.a2 = s.a2;
    for (const double term : s.even) a.even.push_back(term);
    a.aperture = s.aperture;
    return a;
}

// Where the ray p + t·d meets the plane z.
inline V3 AtZ(const V3& p, const V3& d, long double z) { return p + ((z - p.z) / d.z) * d; }

// How a skew ray ended, and where.
struct SkewResult {
    bool passed = false;
    int blockedRow = 0;  // file row, 1 at the front, of the row that stopped it
    bool reachedStop = false;
    V3 stopPoint{0, 0, 0};  // where it crossed the stop's plane
    V3 p{0, 0, 0};          // the last point it was bent at (the start when none)
    V3 d{0, 0, 0};          // its unit direction from there
    // The smallest margin aperture/2 − distance from the axis over the rows it met (the stop's
    // included): how near it came to a rim.
    long double clearance = INFINITY;
};

// Traces the ray from p along d through the rows [first, end) of the file's surfaces in file
// order (the light travelling toward −z), starting in the medium in front of row `first`. The
// stop's plane is met where the light first crosses it (on its way to a surface that reaches
// past it, else on the ray's line).
// With `rims` false no aperture, the stop's included, stops it. A row between equal media bends
// nothing and stops nothing (as in the program, which passes over such a row).
inline SkewResult TraceSkew(const std::vector<Surface>& lens, V3 p, V3 d, bool rims = true,
                            std::size_t first = 0, std::size_t end = static_cast<std::size_t>(-1)) {
    SkewResult result;
    d = Unit(d);
    const std::size_t last = end < lens.size() ? end : lens.size();
    // The point and direction the ray had before its last bend: the light meets the stop's plane
    // on its way to a surface that reaches past the plane.
    bool bent = false;
    V3 pBefore = p, dBefore = d;
    for (std::size_t i = first; i < last; ++i) {
        const Surface& s = lens[i];
        const int row = static_cast<int>(i) + 1;
        if (s.isStop) {
            const bool crossedBefore = bent && (pBefore.z - s.vertexZ) * (p.z - s.vertexZ) < 0;
            const V3 at = crossedBefore ? AtZ(pBefore, dBefore, s.vertexZ)
                                        : p + ((s.vertexZ - p.z) / d.z) * d;
            result.reachedStop = true;
            result.stopPoint = at;
            const long double margin = s.aperture / 2 - std::hypot(at.x, at.y);
            result.clearance = std::fmin(result.clearance, margin);
            if (rims && margin < 0) {
                result.blockedRow = row;
                result.p = p;
                result.d = d;
                return result;
            }
            continue;
        }
        if (s.indexInFront == s.indexBehind) continue;
        V3 at{0, 0, 0};
        V3 normal{0, 0, 1};
        bool met = false;
        if (s.aspheric) {
            const Asphere a = AsphereOf(s);
            const long double reach = std::fmax(s.aperture, 1.0);
            const long double t0 = (s.vertexZ + std::copysign(reach, -d.z) - p.z) / d.z;
            const long double t1 = (s.vertexZ - std::copysign(reach, -d.z) - p.z) / d.z;
            const Crossing c = FirstCrossing(a, p, d, std::fmax(t0, 1e-9L), t1, 4000);
            met = c.found;
            if (met) {
                at = c.point;
                normal = Normal(a, at);
            }
        } else {
            met = SphereCrossing(s, p, d, at) && Dot(at - p, d) > 1e-9L;
            if (met) normal = SphereNormal(s, at);
        }
        V3 refracted{0, 0, 0};
        if (met) {
            const long double margin = s.aperture / 2 - std::hypot(at.x, at.y);
            result.clearance = std::fmin(result.clearance, margin);
            met = (!rims || margin >= 0) &&
                  Snell(d, normal, s.indexInFront, s.indexBehind, refracted);
        }
        if (!met) {
            result.blockedRow = row;
            result.p = p;
            result.d = d;
            return result;
        }
        pBefore = p;
        dBefore = d;
        bent = true;
        p = at;
        d = Unit(refracted);
    }
    result.passed = true;
    result.p = p;
    result.d = d;
    return result;
}

}  // namespace reference
