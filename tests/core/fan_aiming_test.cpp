// The analysis fan aimed at the real stop, against the tests' own double-precision rays: a full
// fan at the lens's own f-number on a fisheye, on a stop in a surface's plane, on a stop in glass
// and on a stop behind the lens; aims that converge on every lens in the tests; and the row named
// for a ray stopped behind a row of air.
#include "analysis/fan_aiming.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/image_analysis.h"
#include "tests/support/analysis_checks.h"
#include "tests/support/reference_aiming.h"
#include "tests/support/reference_optics.h"
#include "tests/support/test_paths.h"

namespace {

using analysis_checks::Analyze;
using analysis_checks::ExpectFanMatchesReference;
using analysis_checks::Prepared;
using analysis_checks::SurfacesAsSized;

TEST(FanAiming, TheFisheyePassesEveryRayOnTheAxisAtItsOwnFNumber) {
    // Aimed at the paraxial entrance pupil, its two outermost rays were cut off by surface 10:
    // the wide angle's pupil aberration moves the real pupil.
    const std::string path = SourcePath("lenses/fisheye_16mm_f2.8_US4256373.lens");
    LensSystem lens = Prepared(path);
    const ImageAnalysis a = Analyze(lens, 0.0f);
    EXPECT_EQ(a.raysPassed, kAnalysisRays);
    EXPECT_EQ(a.raysAimed, kAnalysisRays);
    ExpectFanMatchesReference(path, lens, 0.0f);
}

TEST(FanAiming, AStopInASurfacesPlaneGetsItsWholeFan) {
    // A stop row of thickness 0 behind a surface: the entrance pupil's ray once started on the
    // surface itself and was refused, and no fan was traced at all.
    for (const char* fixture :
         {"cooke_stop_behind_positive_radius.lens", "cooke_stop_behind_negative_radius.lens"}) {
        SCOPED_TRACE(fixture);
        const std::string path = FixturePath(fixture);
        LensSystem lens = Prepared(path);
        const ImageAnalysis a = Analyze(lens, 0.0f);
        ASSERT_TRUE(a.valid) << AnalysisFailureText(a.failure);
        EXPECT_GE(a.raysPassed, 20);
        ExpectFanMatchesReference(path, lens, 0.0f);
        ExpectFanMatchesReference(path, lens, 4.0f);
    }
}

TEST(FanAiming, AStopInGlassAnalysesAsTheSameStopInAir) {
    LensSystem inGlass = Prepared(FixturePath("stop_in_glass.lens"));
    LensSystem inAir = Prepared(FixturePath("stop_in_air.lens"));
    ExpectFanMatchesReference(FixturePath("stop_in_glass.lens"), inGlass, 5.0f);
    for (const float originY : {0.0f, 5.0f}) {
        SCOPED_TRACE("ray origin at " + std::to_string(originY));
        const ImageAnalysis glass = Analyze(inGlass, originY);
        const ImageAnalysis air = Analyze(inAir, originY);
        ASSERT_TRUE(glass.valid && air.valid);
        EXPECT_EQ(glass.raysPassed, air.raysPassed);
        for (int k = 0; k < kAnalysisRays; ++k) {
            SCOPED_TRACE("ray " + std::to_string(k));
            EXPECT_NEAR(glass.fan[k].filmHeight, air.fan[k].filmHeight, 1e-4);
        }
        EXPECT_NEAR(glass.workingFStop, air.workingFStop, 1e-4 * air.workingFStop);
        EXPECT_NEAR(glass.exitPupil.z, air.exitPupil.z, 1e-3);
    }
}

TEST(FanAiming, AStopBehindTheLensIsItsOwnExitPupilForTheWorkingFNumber) {
    const std::string path = FixturePath("singlet_rear_stop.lens");
    LensSystem lens = Prepared(path);
    const ImageAnalysis a = Analyze(lens, 0.0f);
    ASSERT_TRUE(a.valid) << AnalysisFailureText(a.failure);
    EXPECT_EQ(a.raysPassed, kAnalysisRays);
    ExpectFanMatchesReference(path, lens, 0.0f);
    ExpectFanMatchesReference(path, lens, 6.0f);
    // The film sees the stop itself.
    const LensElement& stop = *lens.ApertureStop();
    EXPECT_EQ(a.exitPupil.z, stop.vertexZ);
    EXPECT_NEAR(a.workingFStop, (stop.vertexZ - lens.imageZ) / stop.aperture, 1e-5);
}

// Every lens the tests load that readies: bundled lenses and fixtures, on the axis and off it.
// Each ray whose height on the stop some real ray reaches (the reference finds one) is aimed.
TEST(FanAiming, ConvergesOnEveryLensInTheTests) {
    std::vector<std::string> paths = BundledLensPaths();
    for (const auto& entry : std::filesystem::directory_iterator(SourcePath("tests/fixtures"))) {
        if (entry.path().extension() == ".lens") paths.push_back(entry.path().string());
    }
    int lenses = 0;
    for (const std::string& path : paths) {
        LensSystem lens;
        if (!lens.Load(path.c_str()) || lens.ApertureStop() == nullptr) continue;
        if (PrepareLens(lens, 2000.0f) != PreparationResult::Ready) continue;
        ++lenses;
        // Far off the axis too, where a fixture's fan has rays at heights no ray from the object
        // reaches (15 mm below the axis of last_row_index_ignored.lens, 7 rays): they pass
        // nowhere, where the nearest ray tried was once traced and counted.
        for (const float originY : {0.0f, 5.0f, -12.0f, -15.0f, 19.0f}) {
            SCOPED_TRACE(path + ", ray origin at " + std::to_string(originY));
            const ImageAnalysis a = Analyze(lens, originY);
            if (!a.hasFan) continue;
            const std::vector<reference::Surface> surfaces = SurfacesAsSized(path, lens);
            const double stopRadius = lens.ApertureStop()->aperture / 2;
            for (int k = 0; k < kAnalysisRays; ++k) {
                const double target = a.fan[k].pupil * stopRadius;
                if (a.fan[k].aimed) continue;
                const reference::AimedTrace hit =
                    reference::AimFromObject(surfaces, a.objectPoint.y, a.objectPoint.z, target);
                EXPECT_FALSE(hit.found) << "ray " << k << " not aimed, but the reference is";
                EXPECT_FALSE(a.fan[k].passed) << "ray " << k;
            }
        }
    }
    EXPECT_GT(lenses, 20);
}

TEST(FanAiming, ARayStoppedBehindARowOfAirIsNamedForTheSurfaceThatStopsIt) {
    // A flat air row in front of the lens refracts nothing; the rows behind it keep their
    // numbers, and the front element's rim is row 2.
    const std::string path = FixturePath("front_element_vignetting_air_row.lens");
    LensSystem lens = Prepared(path);
    const ImageAnalysis a = Analyze(lens, 10.0f);
    ASSERT_TRUE(a.valid);
    int blocked = 0;
    for (const AnalysisRay& ray : a.fan) {
        if (ray.passed) continue;
        ++blocked;
        EXPECT_EQ(ray.blockedBy, 2);
    }
    EXPECT_GT(blocked, 0);
    ExpectFanMatchesReference(path, lens, 10.0f);
}

}  // namespace
