#pragma once

#include <limits>

#include "analysis/traced_lens.h"
#include "geometry/point.h"
#include "geometry/ray.h"

// The chief ray of a point on the film: the exact ray from that point that crosses the stop's
// plane on the axis. It is aimed (aim_solver.h) with every clear aperture ignored, by its slope
// dy/dz as it leaves the film point, until it crosses the stop's plane within kAimTolerance of
// the axis; then traced again with the clear apertures (the stop left open: the ray runs through
// its centre, and its rim must not decide it).
struct ChiefRay {
    bool found = false;   // aimed, and traced out of the front of the lens with the rims ignored
    bool passed = false;  // found, and it passes every clear aperture
    // File row (1 at the front) of the surface that stops it: the one whose rim it misses, or,
    // for a ray that reaches the stop's centre but cannot leave the lens, the surface it misses
    // or is totally reflected at. 0 when it passes, or when no ray from the point reaches the
    // stop's centre at all (the point lies beyond the lens's field).
    int clippedBy = 0;
    double slope = std::numeric_limits<double>::quiet_NaN();     // dy/dz leaving the film point
    Ray objectSide;                                              // as it leaves the front surface
    double angleDeg = std::numeric_limits<double>::quiet_NaN();  // to the axis, in object space
};

// How near the axis an aimed ray must cross the stop's plane, and in general how near any aimed
// ray must come to its target on that plane: a ten-thousandth of the stop's radius (of a
// relative pupil coordinate), and no less than 0.1 um. The float trace resolves the crossing to
// a few hundred-thousandths of the radius on the longest bundled lenses.
double AimTolerance(const TracedLens& traced);

// Finds the chief ray of filmPoint. guessSlope is where the aim starts (not a number: toward the
// centre of exitPupil, the near-axis exit pupil, or of the stop when that gives no aim);
// exitPupil's magnification also gives the aim's first step. Returns chief.found.
bool FindChiefRay(TracedLens& traced, const Point& filmPoint, const Point& exitPupil,
                  double guessSlope, ChiefRay& chief);
