#pragma once

#include <cstddef>
#include <limits>

#include "geometry/point.h"
#include "geometry/ray.h"
#include "trace/lens_sequence.h"

// The analyses' exact trace: a ray in double precision, in any direction (skew rays included),
// carried row by row through a LensSequence by the same surface physics as the viewer's
// single-precision trace (trace/surface_crossing.h). It allocates nothing and never changes the
// lens.

// Which rows a trace crosses and how.
struct SkewTraceOptions {
    // Position in the sequence of the first row the ray meets, and one past the last it crosses
    // (clamped to the sequence's size): a trace from the stop, through one group, or only up to
    // the stop (end = StopIndex() + 1).
    std::size_t first = 0;
    std::size_t end = std::numeric_limits<std::size_t>::max();
    // Index of the medium the ray starts in; 0 takes the medium in front of row `first` (the
    // stop's own medium for a trace that starts at a stop in glass).
    double startIndex = 0.0;
    // False ignores every clear aperture and the stop's opening (the stop's crossing is still
    // recorded): for aiming, where the rims must not decide where a ray goes.
    bool rims = true;
    // Measure SkewTrace::clearance (a square root per row more).
    bool clearance = false;
    // False leaves the stop's opening open while the surfaces' rims still clip (with rims true):
    // for a ray aimed inside the stop, which a surface's rim may stop but the stop's own rim
    // must not decide (a ray aimed at the rim lands within the aiming tolerance on either side).
    bool stopRim = true;
};

// How a traced ray ended.
enum class SkewTraceStatus {
    Passed,            // crossed every row it was to cross
    Missed,            // missed a surface (or never reached the stop's plane)
    OutsideAperture,   // met a surface beyond its clear aperture
    TotallyReflected,  // no refracted ray at a surface
    OutsideStop,       // crossed the stop's plane beyond its opening
};

struct SkewTrace {
    SkewTraceStatus status = SkewTraceStatus::Passed;
    // The file row (1 at the front) of the surface or stop that stopped the ray, and its position
    // in the sequence; 0 and -1 when it passed.
    int blockedRow = 0;
    int blockedAt = -1;
    // The ray as it left the last surface it was refracted at (origin the hit point, unit
    // direction, the input's tMin, tMax and aux); the input ray when none refracted it. For a
    // stopped ray, the ray as it arrived at the row that stopped it.
    RayD ray;
    double index = 1.0;   // index of the medium `ray` travels in
    int refractions = 0;  // surfaces that refracted the ray
    // Where the ray crossed the stop's plane, when the trace got that far (a ray stopped by the
    // stop included).
    bool reachedStop = false;
    PointD stopPoint;
    // With SkewTraceOptions::clearance, the smallest margin aperture/2 − distance from the axis
    // over the surfaces that refracted the ray (the stop's crossing, in stopPoint, not
    // included), mm: how near a passing ray came to a rim, or, traced with the rims ignored, how
    // far beyond the tightest rim a ray went (negative). Infinite when none refracted it.
    double clearance = std::numeric_limits<double>::infinity();
    // With the rims ignored (SkewTraceOptions::rims false): the first row the ray crossed
    // beyond its clear aperture (the stop's opening counted only with stopRim), by the very test
    // a trace with the rims applies, and its position in the sequence; 0 and -1 when none. So a
    // trace that aims a ray also tells the row a trace with the rims would stop it at: rimRow,
    // or, with none noted, the row at which this trace itself stopped, if it did.
    int rimRow = 0;
    int rimAt = -1;
};

// Traces the ray (its direction need not have unit length; tMin and tMax bound every surface
// intersection as in the viewer's trace) through the rows [first, end) of the sequence in their
// order. As in the viewer's trace, a surface whose medium behind equals the current medium (an
// air row behind air) is passed over: nothing is met there and its rim clips nothing. The stop
// is a round opening: a crossing farther than aperture/2 from the axis is stopped, one exactly
// on the rim passes. Its plane is met where the light first crosses it: on the way to the last
// surface when that surface reaches past the plane (a stop row of thickness 0 behind a surface
// that bulges through it near the rim), else where the ray's line crosses it, behind the ray's
// start too (the viewer's trace steps forward by the same distance instead, which puts the
// point off the plane). Writes every field of result and returns result.status == Passed. The
// blocker is known from the one trace: no second trace is needed to tell the stop from a
// surface.
bool TraceSkewRay(const LensSequence& lens, const RayD& ray, const SkewTraceOptions& options,
                  SkewTrace& result);

// The point of the ray's line at z: origin + t·direction with t = (z − origin.z) / direction.z,
// on either side of the origin. Not finite for a ray parallel to the plane. For the film plane
// after a trace.
PointD PointAtZ(const RayD& ray, double z);
