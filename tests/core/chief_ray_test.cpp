// The chief ray of the ray origin against the tests' own double-precision chief ray: the object
// point where it meets the focused object plane (near and far), the fan around it landing on
// the ray origin, its field angle at any f-number, and the rim that clips it.
#include "analysis/chief_ray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/image_analysis.h"
#include "tests/support/analysis_checks.h"
#include "tests/support/reference_aiming.h"
#include "tests/support/test_paths.h"

namespace {

using analysis_checks::Analyze;
using analysis_checks::ExpectFanMatchesReference;
using analysis_checks::Prepared;
using analysis_checks::ReferenceFieldAngle;
using analysis_checks::ReferenceObjectPoint;
using analysis_checks::SurfacesAsSized;

TEST(ChiefRay, PutsTheObjectPointWhereTheRealChiefRayMeetsTheObjectPlane) {
    // The 85 mm with the ray origin 10 mm up: at 2 m, and at 100 m, where the thick-lens
    // conjugate put the object point 65 m above the axis instead of 11.8 m below it.
    struct Case {
        const char* name;
        std::string lens;
        float focus;
        int leastPassing;
    };
    const Case cases[] = {
        {"85 mm at 2 m", BundledLensPath(), 2000.0f, 19},
        {"85 mm at 100 m", BundledLensPath(), 100000.0f, 19},
        {"fisheye at 2 m", SourcePath("lenses/fisheye_16mm_f2.8_US4256373.lens"), 2000.0f, 12},
    };
    const float originY = 10.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LensSystem lens = Prepared(c.lens, c.focus);
        const ImageAnalysis a = Analyze(lens, originY);
        ASSERT_TRUE(a.valid) << AnalysisFailureText(a.failure);
        EXPECT_GE(a.raysPassed, c.leastPassing);
        EXPECT_LT(a.objectPoint.y, 0.0f) << "the image is inverted";

        const std::vector<reference::Surface> surfaces = SurfacesAsSized(c.lens, lens);
        const analysis_checks::ReferenceObject object =
            ReferenceObjectPoint(surfaces, lens, originY);
        ASSERT_TRUE(object.chief.found);
        EXPECT_NEAR(a.objectPoint.y, object.y, 2e-5 * object.z + 1e-3);
        // From the object point through the stop's centre, the reference's ray lands on the
        // ray origin: the fan is measured from the chief ray.
        const reference::AimedTrace back =
            reference::AimFromObject(surfaces, a.objectPoint.y, a.objectPoint.z, 0.0,
                                     std::atan2(-object.chief.end.dy, object.chief.end.dz));
        ASSERT_TRUE(back.found);
        EXPECT_NEAR(reference::HeightAt(back.end, lens.imageZ), originY, 2e-3);
        ExpectFanMatchesReference(c.lens, lens, originY);
    }
}

TEST(ChiefRay, FieldAngleAndAngleOfViewDoNotDependOnTheStopsSize) {
    // At f/32 the stop is 2.7 mm across: the chief rays cross it at its centre, and its rim
    // does not decide them.
    LensSystem lens = Prepared(BundledLensPath());
    const ImageAnalysis wide = Analyze(lens, 10.0f);
    ASSERT_TRUE(lens.SetFStop(32.0f));
    ASSERT_TRUE(lens.ComputeExitPupil());
    RayPath p, q;
    ASSERT_TRUE(lens.ComputeCardinalPoints(p, q));
    const ImageAnalysis closed = Analyze(lens, 10.0f);
    ASSERT_TRUE(closed.valid);

    const std::vector<reference::Surface> surfaces = SurfacesAsSized(BundledLensPath(), lens);
    const reference::AimedTrace chief = reference::ChiefRayFromFilm(surfaces, 10.0, lens.imageZ);
    const reference::AimedTrace corner =
        reference::ChiefRayFromFilm(surfaces, kFrameHalfDiagonalMm, lens.imageZ);
    ASSERT_TRUE(chief.passed && corner.passed);
    EXPECT_NEAR(closed.fieldAngleDeg, ReferenceFieldAngle(chief), 1e-3);
    EXPECT_NEAR(closed.angleOfViewDeg, 2.0 * ReferenceFieldAngle(corner), 2e-3);
    EXPECT_NEAR(closed.fieldAngleDeg, wide.fieldAngleDeg, 1e-3);
    EXPECT_NEAR(closed.angleOfViewDeg, wide.angleOfViewDeg, 2e-3);
}

TEST(ChiefRay, TheRimThatClipsItIsNamedAndTheFieldAngleLeftOut) {
    const std::string path = FixturePath("front_element_vignetting.lens");
    LensSystem lens = Prepared(path);
    const std::vector<reference::Surface> surfaces = SurfacesAsSized(path, lens);
    int clipped = 0;
    for (const float originY : {2.0f, 8.0f, 14.0f, 20.0f, -20.0f}) {
        SCOPED_TRACE("ray origin at " + std::to_string(originY));
        const reference::AimedTrace chief =
            reference::ChiefRayFromFilm(surfaces, originY, lens.imageZ);
        ASSERT_TRUE(chief.found);
        ASSERT_GT(std::fabs(chief.clearance), 1e-3) << "the case grazes a rim";
        const ImageAnalysis a = Analyze(lens, originY);
        if (chief.passed) {
            EXPECT_EQ(a.fieldClippedBy, 0);
            EXPECT_NEAR(a.fieldAngleDeg, ReferenceFieldAngle(chief), 1e-3);
        } else {
            ++clipped;
            EXPECT_EQ(a.fieldClippedBy, chief.blockedRow);
            EXPECT_TRUE(std::isnan(a.fieldAngleDeg));
        }
    }
    EXPECT_GE(clipped, 2) << "the cases should clip the chief ray";
}

}  // namespace
