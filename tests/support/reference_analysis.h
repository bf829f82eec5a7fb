#pragma once

// Image analysis written for the tests only, in double precision and without any of the
// program's code: forward traces from an object point to the film, the entrance pupil by a
// near-axis ray from the stop, third-order spherical aberration by the Seidel sum, and the
// textbook depth of field of a thin lens.

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "tests/support/reference_optics.h"

namespace reference {

// Where a ray from an object point ends: on the film, or at the row that stopped it.
struct FilmHit {
    bool passed = false;
    double filmY = std::numeric_limits<double>::quiet_NaN();
    int blockedRow = 0;  // file row, 1 at the front
    // The smallest margin aperture/2 - |y| over the rows that limit it (stop included): how
    // near the ray came to being stopped, or how far past the rim it was where it stopped.
    double clearance = std::numeric_limits<double>::infinity();
};

// Traces from (y0, z0) toward (targetY, targetZ) through the surfaces in file order and
// intersects the outgoing ray with the film plane z = filmZ. A surface between two equal media
// does nothing (as in the program, whose trace passes over a change into the same medium).
inline FilmHit TraceToFilm(const std::vector<Surface>& lens, double y0, double z0, double targetY,
                           double targetZ, double filmZ) {
    FilmHit hit;
    const double dy = targetY - y0;
    const double dz = targetZ - z0;
    const double length = std::hypot(dy, dz);
    MeridionalRay ray{y0, z0, dy / length, dz / length};
    for (std::size_t i = 0; i < lens.size(); ++i) {
        const Surface& s = lens[i];
        const int row = static_cast<int>(i) + 1;
        if (s.isStop) {
            const double y = ray.y + (s.vertexZ - ray.z) / ray.dz * ray.dy;
            const double margin = s.aperture / 2 - std::fabs(y);
            hit.clearance = std::fmin(hit.clearance, std::fabs(margin));
            if (margin < 0) {
                hit.blockedRow = row;
                return hit;
            }
            continue;
        }
        if (s.indexInFront == s.indexBehind) continue;
        if (!RefractAt(s, s.indexInFront, s.indexBehind, ray)) {
            hit.blockedRow = row;
            return hit;
        }
        const double margin = s.aperture / 2 - std::fabs(ray.y);
        hit.clearance = std::fmin(hit.clearance, std::fabs(margin));
        if (margin < 0) {
            hit.blockedRow = row;
            return hit;
        }
    }
    hit.passed = true;
    hit.filmY = ray.y + (filmZ - ray.z) / ray.dz * ray.dy;
    return hit;
}

// The entrance pupil: a ray from the stop's centre at a vanishing angle, traced out through the
// surfaces in front of the stop; where it meets the axis, and the stop's radius scaled by the
// paraxial magnification n·u / u' (n the medium the stop stands in, u and u' the ray's slopes
// there and in front of the lens).
struct Pupil {
    double z = 0.0;
    double radius = 0.0;
};

inline Pupil ParaxialEntrancePupil(const std::vector<Surface>& lens) {
    const std::size_t stop = StopIndex(lens);
    const double slope = 1e-7;
    MeridionalRay ray{0.0, lens[stop].vertexZ, slope / std::hypot(1.0, slope),
                      1.0 / std::hypot(1.0, slope)};
    for (std::size_t i = stop; i-- > 0;) {
        const Surface& s = lens[i];
        if (s.isStop || s.indexInFront == s.indexBehind) continue;
        RefractAt(s, s.indexBehind, s.indexInFront, ray);
    }
    const double outSlope = ray.dy / ray.dz;
    return {ray.z - ray.y / outSlope,
            lens[stop].aperture / 2 * lens[stop].indexInFront * slope / outSlope};
}

// Third-order spherical aberration for an axial object at z = objectZ and the full stop:
// the paraxial marginal ray by n'u' = nu - y·c·(n' - n), the Seidel sum
// S_I = -Σ A²·y·Δ(u/n) with A = n·(u + y·c), and its transverse aberration at the paraxial
// image, |S_I| / (2·n'·u') for the marginal ray, scaling with the cube of the pupil coordinate.
// Coordinates along the light's travel (t = -z), curvatures c = 1/radius.
struct ThirdOrderSpherical {
    double paraxialImageZ = 0.0;
    double marginalTransverse = 0.0;  // magnitude, mm
};

inline ThirdOrderSpherical SeidelSpherical(const std::vector<Surface>& lens, double objectZ) {
    const std::size_t stop = StopIndex(lens);
    // The marginal ray aims from the axial object point at the stop's rim through the surfaces
    // in front of the stop, found by scaling a unit-slope trace (the trace is linear).
    auto trace = [&](double u0, double& y, double& u, double& n, double& t, double& seidel,
                     double& stopHeight) {
        y = 0.0;
        u = u0;
        n = 1.0;
        t = -objectZ;
        seidel = 0.0;
        stopHeight = 0.0;
        for (std::size_t i = 0; i < lens.size(); ++i) {
            const Surface& s = lens[i];
            const double ts = -s.vertexZ;
            y += u * (ts - t);
            t = ts;
            if (i == stop) stopHeight = y;
            if (s.isStop || s.indexInFront == s.indexBehind) continue;
            const double c = IsFlat(s.radius) ? 0.0 : 1.0 / s.radius;
            const double n2 = s.indexBehind;
            const double u2 = (n * u - y * c * (n2 - n)) / n2;
            const double a = n * (u + y * c);
            seidel += -a * a * y * (u2 / n2 - u / n);
            u = u2;
            n = n2;
        }
    };
    double y, u, n, t, seidel, stopHeight;
    trace(1.0, y, u, n, t, seidel, stopHeight);
    const double u0 = (lens[stop].aperture / 2) / stopHeight;
    trace(u0, y, u, n, t, seidel, stopHeight);
    ThirdOrderSpherical result;
    result.paraxialImageZ = -(t - y / u);
    result.marginalTransverse = std::fabs(seidel / (2.0 * n * u));
    return result;
}

// The thin-lens depth of field: H = f²/(N·c) + f, near = s(H - f)/(H + s - 2f),
// far = s(H - f)/(H - s) (infinite from s = H on), s the object's distance from the lens.
struct ThinLensDepthOfField {
    double hyperfocal, nearLimit, farLimit;
};

inline ThinLensDepthOfField TextbookDepthOfField(double f, double fNumber, double coc, double s) {
    const double h = f * f / (fNumber * coc) + f;
    const double far = s >= h ? std::numeric_limits<double>::infinity() : s * (h - f) / (h - s);
    return {h, s * (h - f) / (h + s - 2 * f), far};
}

}  // namespace reference
