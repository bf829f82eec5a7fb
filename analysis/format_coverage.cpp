#include "analysis/format_coverage.h"

#include <cmath>

#include "analysis/chief_ray.h"

FormatCoverage CoverFormat(TracedLens& traced, float filmZ, float halfDiagonalMm,
                           const Point& exitPupil) {
    FormatCoverage coverage;
    constexpr double kNoGuess = std::numeric_limits<double>::quiet_NaN();
    ChiefRay chief;
    FindChiefRay(traced, Point(0.0f, halfDiagonalMm, filmZ), exitPupil, kNoGuess, chief);
    if (chief.passed) {
        coverage.angleOfViewDeg = 2.0 * chief.angleDeg;
        coverage.coveredHeightMm = halfDiagonalMm;
        coverage.coveredAngleDeg = coverage.angleOfViewDeg;
        return coverage;
    }
    coverage.clipped = true;
    coverage.clippedBy = chief.clippedBy;

    ChiefRay inside;
    if (!FindChiefRay(traced, Point(0.0f, 0.0f, filmZ), exitPupil, kNoGuess, inside) ||
        !inside.passed) {
        return coverage;  // not even the axis gets through
    }
    double covered = 0.0;
    double beyond = halfDiagonalMm;
    for (int i = 0; i < kCoverageSteps; ++i) {
        const double middle = 0.5 * (covered + beyond);
        ChiefRay tried;
        FindChiefRay(traced, Point(0.0f, static_cast<float>(middle), filmZ), exitPupil,
                     inside.slope, tried);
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
