// The angle of view on each film format against the tests' own chief rays: the corner's chief
// ray, and, where a rim clips it, the largest covered film height and its angle; the formats'
// corners and default circles of confusion.
#include "analysis/format_coverage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/film_format.h"
#include "analysis/image_analysis.h"
#include "tests/support/analysis_checks.h"
#include "tests/support/reference_aiming.h"
#include "tests/support/test_paths.h"

namespace {

using analysis_checks::Analyze;
using analysis_checks::Prepared;
using analysis_checks::ReferenceFieldAngle;
using analysis_checks::SurfacesAsSized;

// The largest film height up to `corner` whose chief ray passes, by halving to a nanometre.
double ReferenceCoveredHeight(const std::vector<reference::Surface>& surfaces, double filmZ,
                              double corner) {
    double covered = 0.0, beyond = corner;
    while (beyond - covered > 1e-6) {
        const double middle = 0.5 * (covered + beyond);
        (reference::ChiefRayFromFilm(surfaces, middle, filmZ).passed ? covered : beyond) = middle;
    }
    return covered;
}

TEST(FormatCoverage, AClippedCornerGivesTheLargestCoveredHeightAndItsAngle) {
    // A rim clips the corner's chief ray: the front element of the vignetting fixture. And a
    // corner beyond the field: the compact camera lens draws an image 27 mm across, and from a
    // 36x24 frame's corner no ray reaches the stop's centre at all.
    struct Case {
        const char* name;
        std::string path;
        bool rimClips;
    };
    const Case cases[] = {
        {"a rim clips it", FixturePath("front_element_vignetting.lens"), true},
        {"beyond the field", SourcePath("lenses/camera_31mm_f2.1_US8427765.lens"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LensSystem lens = Prepared(c.path);
        const ImageAnalysis a = Analyze(lens, 0.0f);
        const std::vector<reference::Surface> surfaces = SurfacesAsSized(c.path, lens);
        const reference::AimedTrace corner =
            reference::ChiefRayFromFilm(surfaces, kFrameHalfDiagonalMm, lens.imageZ);
        ASSERT_FALSE(corner.passed);
        ASSERT_EQ(corner.found, c.rimClips);
        EXPECT_TRUE(a.cornerClipped);
        EXPECT_TRUE(std::isnan(a.angleOfViewDeg));
        EXPECT_EQ(a.angleOfViewClippedBy, corner.blockedRow);
        if (c.rimClips) {
            EXPECT_GT(a.angleOfViewClippedBy, 0);
        }

        const double covered = ReferenceCoveredHeight(surfaces, lens.imageZ, kFrameHalfDiagonalMm);
        EXPECT_NEAR(a.coveredImageHeightMm, covered, 0.01);
        EXPECT_LE(a.coveredImageHeightMm, covered + 1e-4) << "a height that passes";
        const reference::AimedTrace edge =
            reference::ChiefRayFromFilm(surfaces, a.coveredImageHeightMm, lens.imageZ);
        ASSERT_TRUE(edge.passed);
        EXPECT_NEAR(a.coveredAngleDeg, 2.0 * ReferenceFieldAngle(edge), 2e-3);
    }
}

TEST(FormatCoverage, EachFormatHasItsCornerAndCircleOfConfusion) {
    const double fullFrameDiagonal = std::hypot(36.0, 24.0);
    for (const FilmFormat& format : kFilmFormats) {
        SCOPED_TRACE(format.label);
        const double diagonal = std::hypot(format.widthMm, format.heightMm);
        EXPECT_NEAR(HalfDiagonalMm(format), diagonal / 2, 1e-5);
        EXPECT_NEAR(DefaultCircleOfConfusionMm(format), 0.03 * diagonal / fullFrameDiagonal, 1e-8);
        const FilmFormat found = FormatOfSize(format.widthMm, format.heightMm, "typed");
        EXPECT_STREQ(found.label, format.label);
    }
    EXPECT_EQ(DefaultCircleOfConfusionMm(kFilmFormats[0]), kDefaultCocMm);
    EXPECT_EQ(HalfDiagonalMm(kFilmFormats[0]), kFrameHalfDiagonalMm);
    EXPECT_STREQ(FormatOfSize(30.0f, 20.0f, "30x20").label, "30x20");
}

TEST(FormatCoverage, TheAngleOfViewOnEachFormatFollowsItsCornersChiefRay) {
    const std::string path = BundledLensPath();
    LensSystem lens = Prepared(path, 100000.0f);
    const std::vector<reference::Surface> surfaces = SurfacesAsSized(path, lens);
    int clipped = 0, covered = 0;
    for (const FilmFormat& format : kFilmFormats) {
        SCOPED_TRACE(format.label);
        const ImageAnalysis a = Analyze(lens, 0.0f, kDefaultCocMm, format);
        EXPECT_STREQ(a.format.label, format.label);
        const reference::AimedTrace corner =
            reference::ChiefRayFromFilm(surfaces, HalfDiagonalMm(format), lens.imageZ);
        EXPECT_EQ(a.cornerClipped, !corner.passed);
        if (corner.passed) {
            ++covered;
            EXPECT_NEAR(a.angleOfViewDeg, 2.0 * ReferenceFieldAngle(corner), 2e-3);
            EXPECT_EQ(a.coveredImageHeightMm, HalfDiagonalMm(format));
            EXPECT_EQ(a.coveredAngleDeg, a.angleOfViewDeg);
        } else {
            ++clipped;
            EXPECT_EQ(a.angleOfViewClippedBy, corner.blockedRow);
            EXPECT_LT(a.coveredImageHeightMm, HalfDiagonalMm(format));
        }
    }
    EXPECT_GT(clipped, 0) << "6x6 and 4x5 inch are beyond an 85 mm for 36x24";
    EXPECT_GT(covered, 2);
}

}  // namespace
