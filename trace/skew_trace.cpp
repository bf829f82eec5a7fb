#include "trace/skew_trace.h"

#include <algorithm>

#include "trace/surface_crossing.h"

namespace {

SkewTraceStatus StatusOf(CrossingResult crossing) {
    switch (crossing) {
        case CrossingResult::OutsideAperture:
            return SkewTraceStatus::OutsideAperture;
        case CrossingResult::TotallyReflected:
            return SkewTraceStatus::TotallyReflected;
        case CrossingResult::Refracted:
        case CrossingResult::Missed:
            break;
    }
    return SkewTraceStatus::Missed;
}

}  // namespace

bool TraceSkewRay(const LensSequence& lens, const RayD& ray, const SkewTraceOptions& options,
                  SkewTrace& result) {
    result = SkewTrace{};
    const std::size_t end = std::min(options.end, lens.size());
    double n = options.startIndex;
    if (!(n > 0.0)) n = options.first < lens.size() ? lens[options.first].indexBefore : 1.0;
    RayD r = ray;
    constexpr double kNoRim = std::numeric_limits<double>::infinity();

    auto stopped = [&](std::size_t at, SkewTraceStatus status) {
        result.status = status;
        result.blockedRow = lens[at].row;
        result.blockedAt = static_cast<int>(at);
        result.ray = r;
        result.index = n;
        return false;
    };

    for (std::size_t i = options.first; i < end; ++i) {
        const SequenceSurface& s = lens[i];
        if (s.isStop) {
            // Where the ray's line crosses the stop's plane, behind the ray's start when the
            // surface before it reaches past the plane (a stop beside a surface whose glass
            // crosses its plane near the rim), as a sequential trace propagates.
            const PointD p = PointAtZ(r, s.vertexZ);
            if (!IsFinite(p)) return stopped(i, SkewTraceStatus::Missed);
            result.reachedStop = true;
            result.stopPoint = p;
            if (options.rims && OutsideStop(p, s.aperture)) {
                return stopped(i, SkewTraceStatus::OutsideStop);
            }
            continue;
        }
        if (s.indexAfter == n) continue;  // no change of medium: nothing to cross

        RayD refracted = r;
        PointD hit;
        const CrossingResult crossing = RefractAtSurface(s.aspheric, s.asphere, s.radius, s.vertexZ,
                                                         options.rims ? s.aperture : kNoRim, n,
                                                         s.indexAfter, r, refracted, hit);
        if (crossing != CrossingResult::Refracted) return stopped(i, StatusOf(crossing));
        r = refracted;
        n = s.indexAfter;
        ++result.refractions;
    }
    result.ray = r;
    result.index = n;
    return true;
}

PointD PointAtZ(const RayD& ray, double z) { return ray((z - ray.origin.z) / ray.direction.z); }
