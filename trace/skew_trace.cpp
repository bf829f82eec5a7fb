#include "trace/skew_trace.h"

#include <algorithm>
#include <cmath>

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

// Lowers the clearance to the margin of a crossing at p of a row of clear diameter aperture.
void Narrow(double& clearance, const PointD& p, double aperture) {
    const double margin = 0.5 * aperture - std::sqrt(p.x * p.x + p.y * p.y);
    if (margin < clearance) clearance = margin;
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

    auto beyondRim = [&](std::size_t at) {
        if (result.rimAt >= 0) return;
        result.rimRow = lens[at].row;
        result.rimAt = static_cast<int>(at);
    };

    RayD before = r;  // the ray as it arrived at the last surface that refracted it
    for (std::size_t i = options.first; i < end; ++i) {
        const SequenceSurface& s = lens[i];
        if (s.isStop) {
            // Where the light first crosses the stop's plane: on its way to the last surface,
            // when that surface reaches past the plane (a stop beside a surface whose glass
            // crosses its plane near the rim), else where the ray's line crosses it (behind the
            // ray's start too, as a sequential trace propagates).
            const bool crossedBefore =
                result.refractions > 0 &&
                (before.origin.z - s.vertexZ) * (r.origin.z - s.vertexZ) < 0.0;
            const PointD p = PointAtZ(crossedBefore ? before : r, s.vertexZ);
            if (!IsFinite(p)) return stopped(i, SkewTraceStatus::Missed);
            result.reachedStop = true;
            result.stopPoint = p;
            if (options.stopRim && OutsideStop(p, s.aperture)) {
                if (options.rims) return stopped(i, SkewTraceStatus::OutsideStop);
                beyondRim(i);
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
        if (options.clearance) Narrow(result.clearance, hit, s.aperture);
        // The rim test RefractAtSurface makes with the rims, on the same hit point.
        if (!options.rims && std::sqrt(hit.x * hit.x + hit.y * hit.y) > s.aperture * 0.5) {
            beyondRim(i);
        }
        before = r;
        r = refracted;
        n = s.indexAfter;
        ++result.refractions;
    }
    result.ray = r;
    result.index = n;
    return true;
}

PointD PointAtZ(const RayD& ray, double z) { return ray((z - ray.origin.z) / ray.direction.z); }
