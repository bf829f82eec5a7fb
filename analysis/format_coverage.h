#pragma once

#include <limits>

#include "trace/lens_sequence.h"

// How much of a film format the lens covers: the angle of view from the chief ray of the
// format's corner, and, when a rim clips that chief ray, the largest film height up to the
// corner whose chief ray still passes, found by kCoverageSteps halvings of the interval between
// the axis and the corner (to 1/4096 of the half diagonal, 0.005 mm on 36x24).
constexpr int kCoverageSteps = 12;

struct FormatCoverage {
    // Twice the angle to the axis, in object space, of the corner's chief ray; not a number when
    // that chief ray is clipped.
    double angleOfViewDeg = std::numeric_limits<double>::quiet_NaN();
    // Whether the corner is out of reach: its chief ray is clipped by a rim (clippedBy, the file
    // row, chief_ray.h), or there is none (clippedBy 0: no ray from the corner reaches the stop's
    // centre).
    bool clipped = false;
    int clippedBy = 0;
    // The largest film height, up to the corner's, whose chief ray passes, and twice its angle;
    // not a number when not even the axis passes.
    double coveredHeightMm = std::numeric_limits<double>::quiet_NaN();
    double coveredAngleDeg = std::numeric_limits<double>::quiet_NaN();
};

// The coverage of a format of half diagonal halfDiagonalMm on the film plane z = filmZ, the
// chief rays traced through `fromImage` (the lens seen from the image side, with a stop).
FormatCoverage CoverFormat(const LensSequence& fromImage, double filmZ, double halfDiagonalMm);
