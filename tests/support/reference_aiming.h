#pragma once

// Real rays aimed at the stop, written for the tests only, in double precision and without any
// of the program's code: the chief ray from a point on the film (the ray that crosses the stop's
// plane on the axis) and rays from an object point that cross the stop's plane at a given
// height, each found by the secant method on the ray's angle, every clear aperture ignored while
// aiming; then traced with the apertures.

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "tests/support/reference_optics.h"

namespace reference {

// Where an aimed ray got to: through the whole lens (passed) or stopped at a row by its rim
// (blockedRow, the file row, 1 at the front); clearance is its smallest margin
// aperture/2 - |y| over the surfaces it crossed (the stop included), negative where it was
// stopped.
struct AimedTrace {
    // The aim converged and the ray got through with the rims ignored; a converged ray that
    // could not has the row it failed at in blockedRow.
    bool found = false;
    bool passed = false;  // ... and through every clear aperture
    int blockedRow = 0;
    double clearance = std::numeric_limits<double>::infinity();
    MeridionalRay start{};  // the aimed ray where it starts
    MeridionalRay end{};    // the ray as it leaves the lens
};

// RefractAt, refused when the surface lies behind the ray's start: far from the axis, where the
// rims no longer limit it, a surface can cross the one before it, and no real ray goes back.
inline bool RefractAhead(const Surface& s, double n1, double n2, MeridionalRay& ray) {
    const MeridionalRay before = ray;
    if (!RefractAt(s, n1, n2, ray)) return false;
    return (ray.z - before.z) * before.dz + (ray.y - before.y) * before.dy >= 0.0;
}

// The height at which the ray crosses the plane z.
inline double HeightAt(const MeridionalRay& ray, double z) {
    return ray.y + (z - ray.z) / ray.dz * ray.dy;
}

// Follows a ray's path for where it first crosses a plane z = planeZ: a segment from one point
// to the next that reaches the plane, or, past the last point, the ray's line ahead.
struct PlaneCrossing {
    double planeZ = 0.0;
    bool crossed = false;
    double y = 0.0;
    void Segment(const MeridionalRay& from, const MeridionalRay& to) {
        if (crossed || (from.z - planeZ) * (to.z - planeZ) > 0.0) return;
        crossed = true;
        y = HeightAt(from, planeZ);
    }
    double Height(const MeridionalRay& last) const { return crossed ? y : HeightAt(last, planeZ); }
};

// Carries the ray across the surfaces from index `first` in the given direction (file order
// toward the film for step = +1, toward the front for -1), rims ignored, up to the stop when
// toStop (crossing, if given, follows its path); false when it misses a surface or is totally
// reflected, with that surface's file row in failedRow if given.
inline bool CarryOpen(const std::vector<Surface>& lens, std::size_t first, int step, bool toStop,
                      MeridionalRay& ray, PlaneCrossing* crossing = nullptr,
                      int* failedRow = nullptr) {
    for (std::size_t i = first; i < lens.size(); i += static_cast<std::size_t>(step)) {
        const Surface& s = lens[i];
        if (s.isStop) {
            if (toStop) return true;
            continue;
        }
        if (s.indexInFront == s.indexBehind) continue;
        const double n1 = step > 0 ? s.indexInFront : s.indexBehind;
        const double n2 = step > 0 ? s.indexBehind : s.indexInFront;
        const MeridionalRay before = ray;
        if (!RefractAhead(s, n1, n2, ray)) {
            if (failedRow != nullptr) *failedRow = static_cast<int>(i) + 1;
            return false;
        }
        if (crossing != nullptr) crossing->Segment(before, ray);
    }
    return true;
}

// The height at which the ray, carried from `first` toward the stop with the rims ignored, first
// crosses the stop's plane; false when it cannot be carried there.
inline bool StopCrossing(const std::vector<Surface>& lens, std::size_t first, int step,
                         MeridionalRay ray, double& y) {
    PlaneCrossing crossing;
    crossing.planeZ = lens[StopIndex(lens)].vertexZ;
    if (!CarryOpen(lens, first, step, true, ray, &crossing)) return false;
    y = crossing.Height(ray);
    return std::isfinite(y);
}

// Solves f(angle) = 0 by the secant method from angle0 and angle0 + 1e-6, halving a step that
// lands where f has no value; false when f has none at angle0, or 60 steps do not bring |f|
// below 1e-9 mm.
template <typename F>
bool SolveAngle(F&& f, double angle0, double& angle) {
    double a0 = angle0, a1 = angle0 + 1e-6;
    double f0 = 0.0, f1 = 0.0;
    if (!f(a0, f0)) return false;
    for (int i = 0; i < 60; ++i) {
        if (!f(a1, f1)) {
            a1 = 0.5 * (a0 + a1);
            continue;
        }
        if (std::fabs(f1) < 1e-9) {
            angle = a1;
            return true;
        }
        const double next = a1 - f1 * (a1 - a0) / (f1 - f0);
        if (!std::isfinite(next)) return false;
        a0 = a1;
        f0 = f1;
        a1 = next;
    }
    return false;
}

// Traces the aimed ray again with the clear apertures: every refracting surface and the stop
// (at the first crossing of its plane) from index `first` in the direction `step`.
inline void TraceWithRims(const std::vector<Surface>& lens, std::size_t first, int step,
                          AimedTrace& trace) {
    MeridionalRay ray = trace.start;
    PlaneCrossing crossing;
    crossing.planeZ = lens[StopIndex(lens)].vertexZ;
    for (std::size_t i = first; i < lens.size(); i += static_cast<std::size_t>(step)) {
        const Surface& s = lens[i];
        const int row = static_cast<int>(i) + 1;
        double y = 0.0;
        if (s.isStop) {
            y = crossing.Height(ray);
        } else {
            if (s.indexInFront == s.indexBehind) continue;
            const double n1 = step > 0 ? s.indexInFront : s.indexBehind;
            const double n2 = step > 0 ? s.indexBehind : s.indexInFront;
            const MeridionalRay before = ray;
            if (!RefractAhead(s, n1, n2, ray)) {
                trace.blockedRow = row;
                return;
            }
            crossing.Segment(before, ray);
            y = ray.y;
        }
        const double margin = s.aperture / 2 - std::fabs(y);
        trace.clearance = std::fmin(trace.clearance, margin);
        if (margin < 0) {
            trace.blockedRow = row;
            return;
        }
    }
    trace.passed = true;
}

// The chief ray of the film point (filmY, filmZ): from it toward the front, crossing the stop's
// plane on the axis. Rims are not applied to the stop (the chief ray passes its centre).
inline AimedTrace ChiefRayFromFilm(const std::vector<Surface>& lens, double filmY, double filmZ) {
    AimedTrace trace;
    const std::size_t stop = StopIndex(lens);
    const double stopZ = lens[stop].vertexZ;
    auto ray = [&](double angle) {
        return MeridionalRay{filmY, filmZ, std::sin(angle), std::cos(angle)};
    };
    auto crossing = [&](double angle, double& y) {
        return StopCrossing(lens, lens.size() - 1, -1, ray(angle), y);
    };
    double angle = 0.0;
    if (!SolveAngle(crossing, std::atan2(-filmY, stopZ - filmZ), angle)) return trace;
    trace.start = ray(angle);
    MeridionalRay out = trace.start;
    // A ray that reaches the stop's centre but cannot leave the lens is stopped there.
    if (!CarryOpen(lens, lens.size() - 1, -1, false, out, nullptr, &trace.blockedRow)) {
        return trace;
    }
    trace.found = true;
    trace.end = out;
    std::vector<Surface> open = lens;
    open[stop].aperture = std::numeric_limits<double>::infinity();
    TraceWithRims(open, open.size() - 1, -1, trace);
    return trace;
}

// The ray from the object point (objectY, objectZ) toward the film that crosses the stop's plane
// at stopHeight, traced with every clear aperture and the stop as they are. The aim starts at
// startAngle (the ray's angle to the axis, toward +y as it goes toward the film), or, when that
// is not a number, along the straight line to the target.
inline double AngleOf(const MeridionalRay& ray) { return std::atan2(ray.dy, -ray.dz); }

inline AimedTrace AimFromObject(const std::vector<Surface>& lens, double objectY, double objectZ,
                                double stopHeight,
                                double startAngle = std::numeric_limits<double>::quiet_NaN()) {
    AimedTrace trace;
    const std::size_t stop = StopIndex(lens);
    const double stopZ = lens[stop].vertexZ;
    auto ray = [&](double angle) {
        return MeridionalRay{objectY, objectZ, std::sin(angle), -std::cos(angle)};
    };
    auto crossing = [&](double angle, double& y) {
        if (!StopCrossing(lens, 0, 1, ray(angle), y)) return false;
        y -= stopHeight;
        return true;
    };
    double angle = 0.0;
    const double start =
        std::isfinite(startAngle) ? startAngle : std::atan2(stopHeight - objectY, objectZ - stopZ);
    if (!SolveAngle(crossing, start, angle)) return trace;
    trace.start = ray(angle);
    MeridionalRay out = trace.start;
    if (!CarryOpen(lens, 0, 1, false, out)) return trace;
    trace.found = true;
    trace.end = out;
    TraceWithRims(lens, 0, 1, trace);
    return trace;
}

}  // namespace reference
