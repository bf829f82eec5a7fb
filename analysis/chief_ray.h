#pragma once

#include <limits>

#include "geometry/point.h"
#include "geometry/ray.h"
#include "trace/lens_sequence.h"
#include "trace/skew_trace.h"
#include "trace/stop_aiming.h"

// The chief ray of a point on the film: the exact ray from that point that crosses the stop's
// plane on the axis. It is aimed (StopAimer, trace/stop_aiming.h) through the lens seen from the
// image side with every clear aperture ignored, to within 1e-9 of the stop's radius of its
// centre; then traced through the whole lens with the clear apertures, the stop's own rim left
// open (the ray runs through its centre, and its rim must not decide it).
struct ChiefRay {
    bool found = false;   // aimed, and traced out of the front of the lens with the rims ignored
    bool passed = false;  // found, and it passes every clear aperture
    // File row (1 at the front) of the surface that stops it: the one whose rim it misses, or,
    // for a ray that reaches the stop's centre but cannot leave the lens, the surface it misses
    // or is totally reflected at. 0 when it passes, or when no ray from the point reaches the
    // stop's centre at all (the point lies beyond the lens's field).
    int clippedBy = 0;
    RayD filmSide;    // from the film point, unit direction (found)
    RayD objectSide;  // as it leaves the front surface, toward +z (found)
    double angleDeg = std::numeric_limits<double>::quiet_NaN();  // to the axis, in object space
};

// Finds the chief ray of filmPoint through `fromImage`, the lens as seen from the image side
// (LightTravel::FromImageSide), which must have a stop. Returns chief.found; writes all of
// chief.
bool FindChiefRay(const LensSequence& fromImage, const PointD& filmPoint, ChiefRay& chief);

// Traces a ray aimed inside the stop through the whole sequence with every clear aperture, the
// stop's rim left open (SkewTraceOptions::stopRim): when `found` (the aimer's Aim returned true)
// from the aimer's own trace to the stop on (FinishAimedTrace), else aimed.ray, the nearest ray
// tried, from its start. Returns trace.status == Passed.
bool TraceAimedRay(const LensSequence& lens, const AimedRay& aimed, bool found, SkewTrace& trace);

// Where a found chief ray, in object space, meets the focused object plane z = objectZ: the
// object point whose image the film point is. False when it never meets the plane (it leaves the
// lens parallel to it or away from it) or the point is not finite.
bool ObjectPointOf(const ChiefRay& chief, double objectZ, PointD& object);

// The object point whose image is filmPoint, for light from an object at z = objectZ: where the
// film point's chief ray (through `fromImage`) meets that plane, when it does and the point lies
// in front of the lens as `fromObject` (the same lens from the object side) sees it; and that
// chief ray in object space (ChiefRay::objectSide), from which to aim the object point's rays.
// False when the film point has no chief ray or no such object point.
bool ObjectPointOfFilmPoint(const LensSequence& fromImage, const LensSequence& fromObject,
                            const PointD& filmPoint, double objectZ, PointD& object,
                            RayD& objectSideChief);

// Aims `aimer` (made for an object point) at the stop's centre starting from the line of
// `guess`, a ray known to pass near it (the object-space part of a chief ray found from the
// film; a ray with no direction gives the aimer's own start), and writes the ray found into
// chief. The aimer's later rays start from it. Returns whether it was found.
bool AimChiefRayFrom(StopAimer& aimer, const RayD& guess, RayD& chief);
