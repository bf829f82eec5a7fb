#pragma once

// An even asphere written for the tests only, in long double and without any of the program's
// code: the sag summed term by term, the crossing of a line with the surface found by scanning
// the line for sign changes and bisecting them, the normal from a numerical derivative of the
// sag, and Snell's law by angles in the plane of incidence.

#include <cmath>
#include <vector>

namespace reference {

struct Asphere {
    long double radius = 0;  // 0: a flat base
    long double vertexZ = 0;
    long double conic = 0;
    std::vector<long double> even;  // coefficients of r^4, r^6, ...
    long double aperture = 0;       // clear diameter
    long double a2 = 0;             // coefficient of r^2
};

struct V3 {
    long double x, y, z;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(long double f, V3 a) { return {f * a.x, f * a.y, f * a.z}; }
inline long double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Unit(V3 a) { return (1.0L / std::sqrt(Dot(a, a))) * a; }

// The sag along the light (toward -z) at height r; false where the square root is negative.
inline bool Sag(const Asphere& s, long double r, long double& sag) {
    const long double c = s.radius == 0 ? 0 : 1.0L / s.radius;
    const long double under = 1 - (1 + s.conic) * c * c * r * r;
    if (under < 0) return false;
    sag = c * r * r / (1 + std::sqrt(under)) + s.a2 * r * r;
    long double power = r * r * r * r;  // r^(2i + 4) for the term at i
    for (std::size_t i = 0; i < s.even.size(); ++i) {
        sag += s.even[i] * power;
        power *= r * r;
    }
    return true;
}

// Height of the surface above the line's point, along z: zSurface(ρ) - z; false off the domain.
inline bool Gap(const Asphere& s, V3 p, long double& gap) {
    long double sag = 0;
    if (!Sag(s, std::hypot(p.x, p.y), sag)) return false;
    gap = (s.vertexZ - sag) - p.z;
    return true;
}

struct Crossing {
    bool found = false;
    long double t = 0;
    V3 point{0, 0, 0};
};

// The first crossing of origin + t·d, t in [tMin, tEnd], where the ray passes the surface in
// the sense in which a ray with the same direction of travel along z passes it at the vertex:
// from above the surface to below it (gap from negative to positive) when travelling toward -z,
// the other way toward +z. The line is scanned in `steps` pieces, then bisected.
inline Crossing FirstCrossing(const Asphere& s, V3 origin, V3 d, long double tMin, long double tEnd,
                              int steps = 20000) {
    Crossing result;
    const bool towardPlusZ = d.z > 0;
    long double prevT = tMin;
    long double prevGap = 0;
    bool prevValid = Gap(s, origin + tMin * d, prevGap);
    for (int i = 1; i <= steps; ++i) {
        const long double t = tMin + (tEnd - tMin) * i / steps;
        long double gap = 0;
        const bool valid = Gap(s, origin + t * d, gap);
        if (valid && prevValid) {
            const bool crossing =
                towardPlusZ ? (prevGap >= 0 && gap < 0) : (prevGap <= 0 && gap > 0);
            if (crossing) {
                long double lo = prevT, hi = t;
                for (int k = 0; k < 200; ++k) {
                    const long double mid = 0.5L * (lo + hi);
                    long double g = 0;
                    Gap(s, origin + mid * d, g);
                    const bool beforeCrossing = towardPlusZ ? g >= 0 : g <= 0;
                    (beforeCrossing ? lo : hi) = mid;
                }
                result.found = true;
                result.t = 0.5L * (lo + hi);
                result.point = origin + result.t * d;
                return result;
            }
        }
        prevT = t;
        prevGap = gap;
        prevValid = valid;
    }
    return result;
}

// The unit normal at height r of the meridian through p, pointing toward +z, from a central
// difference of the sag.
inline V3 Normal(const Asphere& s, V3 p) {
    const long double r = std::hypot(p.x, p.y);
    const long double h = 1e-7L;
    long double lo = 0, hi = 0;
    const long double rLo = r > h ? r - h : 0;
    Sag(s, rLo, lo);
    Sag(s, r + h, hi);
    const long double slope = (hi - lo) / (r + h - rLo);  // d(sag)/dr
    // Surface z = vertexZ - sag(r): the gradient of z + sag(r) is (slope·x/r, slope·y/r, 1).
    if (r == 0) return {0, 0, 1};
    return Unit(V3{slope * p.x / r, slope * p.y / r, 1});
}

// Snell's law by angles: u the unit direction of travel, normal any unit normal, n1 -> n2. False
// for total internal reflection (or grazing emergence).
inline bool Snell(V3 u, V3 normal, long double n1, long double n2, V3& out) {
    V3 into = Dot(u, normal) >= 0 ? normal : -1.0L * normal;
    const long double cosIn = Dot(u, into);
    const V3 tangential = u - cosIn * into;
    const long double sinIn = std::sqrt(Dot(tangential, tangential));
    const long double sinOut = n1 / n2 * sinIn;
    if (sinOut >= 1) return false;
    if (sinIn == 0) {
        out = into;
        return true;
    }
    out = std::sqrt(1 - sinOut * sinOut) * into + (sinOut / sinIn) * tangential;
    return true;
}

// One surface of a lens for TraceLens: its shape (a sphere is an asphere with k = 0 and no
// terms, a plane one of radius 0) and the media in front (object side) and behind it.
struct LensSurface {
    Asphere shape;
    long double indexInFront = 1;
    long double indexBehind = 1;
};

// Traces a ray from p along the unit direction d (toward -z) through the surfaces in order,
// each crossing found by FirstCrossing within 40 mm beyond the last one; p and d become the
// last crossing and the direction behind it. False when the ray misses a surface, passes
// beyond a clear aperture or is totally reflected.
inline bool TraceLens(const std::vector<LensSurface>& lens, V3& p, V3& d) {
    for (const LensSurface& s : lens) {
        const long double tEnd = (std::fabs(p.z - s.shape.vertexZ) + 40) / std::fabs(d.z);
        const Crossing c = FirstCrossing(s.shape, p, d, 0, tEnd);
        if (!c.found) return false;
        if (std::hypot(c.point.x, c.point.y) > s.shape.aperture / 2) return false;
        V3 out{0, 0, 0};
        if (!Snell(d, Normal(s.shape, c.point), s.indexInFront, s.indexBehind, out)) return false;
        p = c.point;
        d = out;
    }
    return true;
}

}  // namespace reference
