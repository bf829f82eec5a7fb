/*
 * Tests the corner's chief ray, then the axis's, and bisects between them only when the corner
 * fails and the axis passes.
 */
#include "analysis/format_coverage.h"

#include <cmath>

#include "analysis/chief_ray.h"

FormatCoverage CoverFormat(const LensSequence& fromImage, double filmZ, double halfDiagonalMm) {
    FormatCoverage coverage;
    ChiefRay chief;
    FindChiefRay(fromImage, PointD(0.0, halfDiagonalMm, filmZ), chief);
    if (chief.passed) {
        coverage.angleOfViewDeg = 2.0 * chief.angleDeg;
        coverage.coveredHeightMm = halfDiagonalMm;
        coverage.coveredAngleDeg = coverage.angleOfViewDeg;
        return coverage;
    }
    coverage.clipped = true;
    coverage.clippedBy = chief.clippedBy;

    ChiefRay inside;
    // Filling inside here gives the result an angle even if every later try fails.
    if (!FindChiefRay(fromImage, PointD(0.0, 0.0, filmZ), inside) || !inside.passed) {
        return coverage;  // not even the axis gets through
    }
    // The ray at covered passes and the one at beyond does not; each halving keeps that. With a
    // corner at 20 mm, 10 is tried first, then 15 or 5.
    double covered = 0.0;
    double beyond = halfDiagonalMm;
    for (int i = 0; i < kCoverageSteps; ++i) {
        const double middle = 0.5 * (covered + beyond);
        ChiefRay tried;
        FindChiefRay(fromImage, PointD(0.0, middle, filmZ), tried);
        if (tried.passed) {
            covered = middle;
            inside = tried;
        } else {
            beyond = middle;
        }
    }
    coverage.coveredHeightMm = covered;
    coverage.coveredAngleDeg = 2.0 * inside.angleDeg;
    return coverage;
}
