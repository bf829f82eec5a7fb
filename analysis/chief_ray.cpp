/*
 * Works back from a film point to the object point it images. A ray aimed from the film at the
 * stop's centre is traced out through the front, and its line is extended to the object plane. The
 * beam footprint then turns round and aims from that object point, with the same line as its first
 * guess.
 */
#include "analysis/chief_ray.h"

#include <cmath>

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

}  // namespace

bool TraceAimedRay(const LensSequence& lens, const AimedRay& aimed, bool found, SkewTrace& trace) {
    if (found) return FinishAimedTrace(lens, aimed, false, trace);
    SkewTraceOptions options;
    options.stopRim = false;
    return TraceSkewRay(lens, aimed.ray, options, trace);
}

bool FindChiefRay(const LensSequence& fromImage, const PointD& filmPoint, ChiefRay& chief) {
    chief = ChiefRay{};
    StopAimer aimer(fromImage, ObjectPoint::At(filmPoint));
    AimedRay aimed;
    if (!aimer.Aim(0.0, 0.0, aimed)) return false;  // no ray from the point reaches the centre
    chief.filmSide = aimed.ray;

    // With rims ignored, a vignetted chief ray still yields an object point; its clipping is
    // judged by the second trace below.
    SkewTraceOptions open;
    open.rims = false;
    SkewTrace trace;
    if (!TraceSkewRay(fromImage, aimed.ray, open, trace)) {
        chief.clippedBy = trace.blockedRow;  // it reaches the stop but cannot leave the lens
        return false;
    }
    chief.found = true;
    chief.objectSide = trace.ray;
    // d refers into trace.ray, and trace is reused by TraceAimedRay, so the angle comes first:
    // direction (0, 0.6, 0.8) gives about 36.87 degrees.
    const VectorD& d = trace.ray.direction;
    chief.angleDeg = std::atan2(std::hypot(d.x, d.y), d.z) * kDegreesPerRadian;
    chief.passed = TraceAimedRay(fromImage, aimed, true, trace);
    chief.clippedBy = chief.passed ? 0 : trace.blockedRow;
    return true;
}

bool ObjectPointOf(const ChiefRay& chief, double objectZ, PointD& object) {
    // Written as a negated comparison so that a NaN direction is refused too.
    if (!chief.found || !(chief.objectSide.direction.z > 0.0)) return false;
    PointD p = PointAtZ(chief.objectSide, objectZ);
    p.z = objectZ;  // on the plane by construction, whatever the rounding of its line
    if (!IsFinite(p)) return false;
    object = p;
    return true;
}

bool ObjectPointOfFilmPoint(const LensSequence& fromImage, const LensSequence& fromObject,
                            const PointD& filmPoint, double objectZ, PointD& object,
                            RayD& objectSideChief) {
    ChiefRay chief;
    // A local result keeps the caller's object and objectSideChief untouched on failure.
    PointD found;
    if (!FindChiefRay(fromImage, filmPoint, chief) || !ObjectPointOf(chief, objectZ, found) ||
        fromObject.empty() || !(found.z > fromObject[0].vertexZ)) {
        return false;
    }
    object = found;
    objectSideChief = chief.objectSide;
    return true;
}

bool AimChiefRayFrom(StopAimer& aimer, const RayD& guess, RayD& chief) {
    AimedRay aimed;
    double u = 0.0, v = 0.0;
    // If either test fails, u and v go unused.
    const bool guessed =
        Dot(guess.direction, guess.direction) > 0.0 && aimer.CrossingOfFirstPlane(guess, u, v);
    if (!(guessed ? aimer.AimFrom(0.0, 0.0, u, v, aimed) : aimer.Aim(0.0, 0.0, aimed))) {
        return false;
    }
    chief = aimed.ray;
    return true;
}
