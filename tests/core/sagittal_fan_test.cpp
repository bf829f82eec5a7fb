// The sagittal fan of the ray-aberration page against the tests' own long-double skew rays
// (tests/support/reference_skew_aiming.h): each ray aimed by the reference from the reference's
// object point at the same point of the stop across the pupil in x, its film x relative to the
// ray origin; and on the axis, by the lens's rotational symmetry, the meridional fan's heights.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/image_analysis.h"
#include "lens/lens_system.h"
#include "tests/support/analysis_checks.h"
#include "tests/support/held_prescription.h"
#include "tests/support/reference_skew_aiming.h"
#include "tests/support/test_paths.h"

namespace {

using analysis_checks::Prepared;

TEST(SagittalFan, MatchesTheReferencesSkewRaysRayByRay) {
    struct Case {
        const char* name;
        std::string path;
        float originY;
        int fStopSteps;
    };
    const Case cases[] = {
        {"85 mm off the axis", BundledLensPath(), 15.0f, 0},
        {"85 mm at the corner, stopped down", BundledLensPath(), -21.0f, 10},
        {"a front element clips it", FixturePath("front_element_vignetting.lens"), 10.0f, 0},
        {"camera lens with its asphere", SourcePath("lenses/camera_31mm_f2.1_US8427765.lens"), 9.0f,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LensSystem lens = Prepared(c.path);
        for (int i = 0; i < c.fStopSteps; ++i) analysis_checks::StepFStop(lens, 0.1f);
        const ImageAnalysis a = analysis_checks::Analyze(lens, c.originY);
        ASSERT_TRUE(a.hasFan);
        const std::vector<reference::Surface> rows = reference::HeldRows(c.path, lens);
        const analysis_checks::ReferenceObject object =
            analysis_checks::ReferenceObjectPoint(rows, lens, c.originY);
        ASSERT_TRUE(object.chief.found);
        const reference::V3 from{0, object.y, object.z};
        const double radius = 0.5 * lens.ApertureStop()->aperture;
        int compared = 0, passed = 0;
        for (int k = 0; k < kAnalysisRays; ++k) {
            SCOPED_TRACE("ray " + std::to_string(k));
            const AnalysisRay& ray = a.sagittalFan[k];
            const double pupil = 1.0 - (2.0 * k + 1.0) / kAnalysisRays;
            EXPECT_NEAR(ray.pupil, pupil, 1e-6);
            passed += ray.passed ? 1 : 0;
            const reference::SkewAimed ref =
                reference::AimSkew(rows, from, pupil * radius, 0, lens.imageZ);
            if (!ref.found) {
                EXPECT_FALSE(ray.passed);
                continue;
            }
            if (std::fabs(ref.clearance) < 1e-3L) continue;
            ++compared;
            ASSERT_EQ(ray.passed, ref.passed) << "reference blocked by row " << ref.blockedRow;
            if (!ref.passed) {
                EXPECT_EQ(ray.blockedBy, ref.blockedRow);
                continue;
            }
            EXPECT_NEAR(ray.filmX, double(ref.film.x), 1e-6);
            EXPECT_NEAR(ray.filmHeight, double(ref.film.y) - c.originY, 1e-6);
        }
        EXPECT_GT(compared, 16);
        EXPECT_EQ(a.sagittalPassed, passed);
    }
}

// On the axis the lens images the x fan as it does the y fan: each sagittal ray's film x is the
// meridional ray's film height at the same pupil coordinate.
TEST(SagittalFan, OnTheAxisItIsTheMeridionalFanTurned) {
    for (const std::string& path :
         {BundledLensPath(), SourcePath("lenses/camera_31mm_f2.1_US8427765.lens")}) {
        SCOPED_TRACE(path);
        LensSystem lens = Prepared(path);
        const ImageAnalysis a = analysis_checks::Analyze(lens, 0.0f);
        ASSERT_TRUE(a.hasFan);
        EXPECT_EQ(a.sagittalPassed, a.raysPassed);
        for (int k = 0; k < kAnalysisRays; ++k) {
            SCOPED_TRACE("ray " + std::to_string(k));
            ASSERT_EQ(a.sagittalFan[k].passed, a.fan[k].passed);
            if (!a.fan[k].passed) continue;
            EXPECT_NEAR(a.sagittalFan[k].filmX, a.fan[k].filmHeight, 1e-6);
            EXPECT_NEAR(a.sagittalFan[k].filmHeight, 0.0, 1e-6);
        }
    }
}

}  // namespace
