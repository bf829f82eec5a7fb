// The image analysis against double-precision optics written in the tests: the fan's film
// heights on every bundled lens in the states a user reaches, spherical aberration of a
// singlet, vignetting by a front element, angles of view, and the depth of field of a thin lens.
#include "analysis/image_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "lens/lens_system.h"
#include "paraxial/lens_preparation.h"
#include "tests/support/analysis_checks.h"
#include "tests/support/lens_state.h"
#include "tests/support/reference_aiming.h"
#include "tests/support/reference_analysis.h"
#include "tests/support/test_paths.h"

namespace {

using analysis_checks::Analyze;
using analysis_checks::ExpectFanMatchesReference;
using analysis_checks::kStartFocus;
using analysis_checks::Prepared;
using analysis_checks::StepFStop;
using analysis_checks::SurfacesAsSized;

constexpr double kPi = 3.14159265358979323846;

class BundledLensFan : public ::testing::TestWithParam<std::string> {};

TEST_P(BundledLensFan, FilmHeightsMatchADoublePrecisionTraceInEveryState) {
    LensSystem lens = Prepared(GetParam());
    // The entrance pupil against a near-axis ray traced in double precision. The reference
    // reads the file's stop, the lens has sized its own: compare the magnifications.
    const std::vector<reference::Surface> surfaces = reference::ReadLayout(GetParam());
    const reference::Pupil pupil = reference::ParaxialEntrancePupil(surfaces);
    const LensSystem before = lens;
    Point entrance;
    ASSERT_TRUE(lens.ComputeEntrancePupil(entrance));
    lens_state::ExpectSameLens(before, lens);
    EXPECT_NEAR(entrance.z, pupil.z, 1e-4 * std::max(1.0, std::fabs(pupil.z)));
    const double magnification =
        pupil.radius / (surfaces[reference::StopIndex(surfaces)].aperture / 2);
    EXPECT_NEAR(entrance.y / (lens.ApertureStop()->aperture / 2), magnification,
                1e-4 * std::fabs(magnification));

    const float offAxis = 0.25f * kFrameHalfDiagonalMm;
    {
        SCOPED_TRACE("start-up, on the axis");
        ExpectFanMatchesReference(GetParam(), lens, 0.0f);
    }
    {
        SCOPED_TRACE("start-up, off the axis");
        ExpectFanMatchesReference(GetParam(), lens, offAxis);
    }
    for (int step = 0; step < 3; ++step) StepFStop(lens, 0.1f);
    {
        SCOPED_TRACE("after three = steps");
        ExpectFanMatchesReference(GetParam(), lens, 0.0f);
        ExpectFanMatchesReference(GetParam(), lens, -offAxis);
    }
    ASSERT_TRUE(lens.Focus(3000.0f));
    {
        SCOPED_TRACE("after a focus drag to 3000 mm");
        ExpectFanMatchesReference(GetParam(), lens, 0.0f);
        ExpectFanMatchesReference(GetParam(), lens, offAxis);
    }
}

INSTANTIATE_TEST_SUITE_P(Lenses, BundledLensFan, ::testing::ValuesIn(BundledLensPaths()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = std::filesystem::path(info.param).stem().string();
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

TEST(ImageAnalysis, SingletRmsBlurAgreesWithThirdOrderSphericalAberration) {
    const std::string path = FixturePath("plano_convex_f10.lens");
    LensSystem lens = Prepared(path, 100000.0f);
    ASSERT_TRUE(lens.SetFStop(10.0f));
    ASSERT_TRUE(lens.ComputeExitPupil());
    RayPath p, q;
    ASSERT_TRUE(lens.ComputeCardinalPoints(p, q));

    // The reference takes the stop as it is now sized.
    std::vector<reference::Surface> surfaces = reference::ReadLayout(path);
    surfaces[reference::StopIndex(surfaces)].aperture = lens.ApertureStop()->aperture;
    const reference::ThirdOrderSpherical seidel =
        reference::SeidelSpherical(surfaces, lens.objectDistance);

    // The film at the paraxial focus, where the blur is pure spherical aberration: the heights
    // go as a·ρ³, and their RMS over the fan's pupil coordinates is a·sqrt(mean ρ⁶).
    lens.imageZ = static_cast<float>(seidel.paraxialImageZ);
    const ImageAnalysis a = Analyze(lens, 0.0f);
    ASSERT_EQ(a.raysPassed, kAnalysisRays);
    double meanRho6 = 0.0;
    for (const AnalysisRay& ray : a.fan) meanRho6 += std::pow(ray.pupil, 6) / kAnalysisRays;
    const double expectedRmsUm = seidel.marginalTransverse * std::sqrt(meanRho6) * 1000.0;
    EXPECT_GT(expectedRmsUm, 1.0);  // the singlet does blur
    EXPECT_NEAR(a.rmsBlurUm, expectedRmsUm, 0.1 * expectedRmsUm);

    // The reference itself: the marginal ray's exact height at the paraxial focus agrees with
    // its third-order value to within the higher orders.
    const double rim = surfaces[reference::StopIndex(surfaces)].aperture / 2;
    const reference::FilmHit marginal = reference::TraceToFilm(
        surfaces, 0.0, lens.objectDistance, rim, surfaces[reference::StopIndex(surfaces)].vertexZ,
        seidel.paraxialImageZ);
    ASSERT_TRUE(marginal.passed);
    EXPECT_NEAR(std::fabs(marginal.filmY), seidel.marginalTransverse,
                0.1 * seidel.marginalTransverse);

    // Best focus lies between the paraxial focus and where the marginal ray crosses the axis.
    const reference::FilmHit further = reference::TraceToFilm(
        surfaces, 0.0, lens.objectDistance, rim, surfaces[reference::StopIndex(surfaces)].vertexZ,
        seidel.paraxialImageZ + 1.0);
    const double slope = further.filmY - marginal.filmY;  // per mm along z
    const double marginalFocusZ = seidel.paraxialImageZ - marginal.filmY / slope;
    const double bestZ = lens.imageZ + a.bestFocusShiftMm;
    EXPECT_GT(bestZ, std::min(seidel.paraxialImageZ, marginalFocusZ));
    EXPECT_LT(bestZ, std::max(seidel.paraxialImageZ, marginalFocusZ));
    // Spherical aberration of a positive singlet: the marginal ray focuses nearer the lens.
    EXPECT_GT(marginalFocusZ, seidel.paraxialImageZ);
}

TEST(ImageAnalysis, FrontElementClippingAnOffAxisFanIsCountedForIt) {
    const std::string path = FixturePath("front_element_vignetting.lens");
    LensSystem lens = Prepared(path);
    const std::vector<reference::Surface> surfaces = SurfacesAsSized(path, lens);

    struct Case {
        const char* name;
        float originY;
        bool expectClipped;
    };
    const Case cases[] = {{"on the axis", 0.0f, false},
                          {"off the axis, above", 10.0f, true},
                          {"off the axis, below", -10.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageAnalysis a = Analyze(lens, c.originY);
        ASSERT_TRUE(a.valid);
        int expectedBlocked = 0;
        const double stopRadius = lens.ApertureStop()->aperture / 2;
        for (int k = 0; k < kAnalysisRays; ++k) {
            const reference::AimedTrace hit = reference::AimFromObject(
                surfaces, a.objectPoint.y, a.objectPoint.z, a.fan[k].pupil * stopRadius);
            ASSERT_TRUE(hit.found) << "ray " << k;
            ASSERT_GT(std::fabs(hit.clearance), 1e-3) << "ray " << k << " grazes a rim";
            EXPECT_EQ(a.fan[k].passed, hit.passed) << "ray " << k;
            if (!hit.passed) {
                ++expectedBlocked;
                EXPECT_EQ(hit.blockedRow, 1) << "ray " << k;
                EXPECT_EQ(a.fan[k].blockedBy, 1) << "ray " << k;
            }
        }
        EXPECT_EQ(a.raysPassed, kAnalysisRays - expectedBlocked);
        if (c.expectClipped) {
            EXPECT_GT(expectedBlocked, 0);
            EXPECT_LT(expectedBlocked, kAnalysisRays / 2);
        } else {
            EXPECT_EQ(expectedBlocked, 0);
        }
    }
}

TEST(ImageAnalysis, AClosedStopStillPassesEveryRayAimedInsideIt) {
    // The fan is aimed at heights on the stop as it is sized now: after the stop is closed by
    // the f-number keys, every ray still crosses it inside its rim, and the stop never stops one.
    const std::string path = FixturePath("front_element_vignetting.lens");
    LensSystem lens = Prepared(path);
    ImageAnalysis open = Analyze(lens, 0.0f);
    ASSERT_EQ(open.raysPassed, kAnalysisRays);
    // Same lens and state, the stop's file row read back, and a narrower stop reached by the
    // f-number keys: all rays still aim inside the (new) pupil and pass.
    EXPECT_EQ(open.stopRow, 3);
    StepFStop(lens, 3.0f);
    const ImageAnalysis closed = Analyze(lens, 0.0f);
    EXPECT_EQ(closed.raysPassed, kAnalysisRays);
    EXPECT_LT(closed.entrancePupil.y, open.entrancePupil.y);
}

TEST(ImageAnalysis, AngleOfViewFollowsTheExactChiefRayFromTheFrameCorner) {
    struct Case {
        const char* lens;
        float focus;
        double expectedDeg;
        double toleranceDeg;
    };
    const Case cases[] = {
        {"lenses/fisheye_16mm_f2.8_US4256373.lens", kStartFocus, 180.0, 10.0},
        {"lenses/fisheye_16mm_f2.8_US4256373.lens", 100000.0f, 180.0, 10.0},
        {"lenses/nikkor_85mm_f1.4_US4396256.lens", 100000.0f,
         2.0 * std::atan(21.63 / 85.0) * 180.0 / kPi, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lens) + " focused at " + std::to_string(c.focus));
        LensSystem lens = Prepared(SourcePath(c.lens), c.focus);
        const ImageAnalysis a = Analyze(lens, 0.0f);
        EXPECT_NEAR(a.angleOfViewDeg, c.expectedDeg, c.toleranceDeg);
        EXPECT_EQ(a.fieldAngleDeg, 0.0f);  // the axial ray origin's chief ray is the axis
    }
    // A ray origin at the frame's corner sees half the angle of view.
    LensSystem lens = Prepared(SourcePath("lenses/nikkor_85mm_f1.4_US4396256.lens"));
    const ImageAnalysis corner = Analyze(lens, kFrameHalfDiagonalMm);
    EXPECT_NEAR(corner.fieldAngleDeg, corner.angleOfViewDeg / 2.0f, 1e-4);
}

TEST(ImageAnalysis, DepthOfFieldOfAThinLensAgreesWithTheTextbook) {
    const std::string path = FixturePath("thin_lens_stop_in_contact.lens");
    const reference::CardinalPoints cp =
        reference::ParaxialCardinalPoints(reference::ReadLayout(path));
    const double f = cp.rearPrincipal - cp.rear;

    struct Case {
        const char* name;
        float fNumber;
        float focus;
        float coc;
    };
    const Case cases[] = {
        {"f/5.6 at 2 m", 5.6f, 2000.0f, 0.03f},
        {"f/8 at 5 m", 8.0f, 5000.0f, 0.03f},
        {"f/16 at 1 m, c = 0.1", 16.0f, 1000.0f, 0.1f},
        {"f/16 at 10 m, c = 0.1: past the hyperfocal distance", 16.0f, 10000.0f, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LensSystem lens = Prepared(path, c.focus);
        ASSERT_TRUE(lens.SetFStop(c.fNumber));
        ASSERT_TRUE(lens.ComputeExitPupil());
        RayPath p, q;
        ASSERT_TRUE(lens.ComputeCardinalPoints(p, q));
        const double n = f / lens.ApertureStop()->aperture;  // the stop is the entrance pupil
        const double s = lens.objectDistance - cp.frontPrincipal;
        const reference::ThinLensDepthOfField expected =
            reference::TextbookDepthOfField(f, n, c.coc, s);
        const ImageAnalysis a = Analyze(lens, 0.0f, c.coc);
        EXPECT_EQ(a.cocMm, c.coc);
        EXPECT_NEAR(a.hyperfocalMm - cp.frontPrincipal, expected.hyperfocal,
                    0.01 * expected.hyperfocal);
        EXPECT_NEAR(a.nearLimitMm - cp.frontPrincipal, expected.nearLimit,
                    0.01 * expected.nearLimit);
        if (std::isinf(expected.farLimit)) {
            EXPECT_TRUE(std::isinf(a.farLimitMm) && a.farLimitMm > 0.0f) << a.farLimitMm;
        } else {
            EXPECT_NEAR(a.farLimitMm - cp.frontPrincipal, expected.farLimit,
                        0.01 * expected.farLimit);
        }
        // Magnification by Newton's form against the thin-lens -f/(s - f).
        EXPECT_NEAR(a.magnification, -f / (s - f), 0.01 * f / (s - f));
        // The working f-number of an object at distance s: N·(1 + |m|) for this lens.
        EXPECT_NEAR(a.workingFStop, n * (1.0 + f / (s - f)), 0.01 * n * (1.0 + f / (s - f)));
    }
}

TEST(ImageAnalysis, LeavesTheLensExactlyAsItWasAndAllocatesNothingTheSecondTime) {
    LensSystem lens = Prepared(BundledLensPath());
    const LensSystem before = lens;
    ImageAnalysis a, b;
    AnalysisScratch scratch;
    AnalyzeImage(lens, Point(0.0f, 3.0f, lens.imageZ), 0.03f, scratch, a);
    lens_state::ExpectSameLens(before, lens);
    AnalyzeImage(lens, Point(0.0f, 3.0f, lens.imageZ), 0.03f, scratch, b);
    lens_state::ExpectSameLens(before, lens);
    EXPECT_EQ(a.rmsBlurUm, b.rmsBlurUm);
    EXPECT_EQ(a.bestFocusShiftMm, b.bestFocusShiftMm);
    EXPECT_EQ(a.hyperfocalMm, b.hyperfocalMm);
}

TEST(ImageAnalysis, ALensWithoutAStopGivesNoFanAndNoFalseNumbers) {
    LensSystem lens;
    ASSERT_TRUE(lens.Load(FixturePath("no_aperture_stop.lens").c_str()));
    RayPath p, q;
    lens.ComputeCardinalPoints(p, q);
    lens.Focus(2000.0f);
    const LensSystem before = lens;
    const ImageAnalysis a = Analyze(lens, 0.0f);
    lens_state::ExpectSameLens(before, lens);
    EXPECT_FALSE(a.valid);
    EXPECT_EQ(a.failure, AnalysisFailure::NoStop);
    EXPECT_FALSE(a.hasFan);
    EXPECT_EQ(a.raysPassed, 0);
    EXPECT_TRUE(std::isnan(a.rmsBlurUm));
    EXPECT_TRUE(std::isnan(a.nearLimitMm));
    EXPECT_TRUE(std::isnan(a.workingFStop));
}

TEST(ImageAnalysis, TheWorkingFNumberComesFromTheNearAxisExitPupil) {
    // The Primoplan's exit pupil from its rear group's cardinal points, found with a real ray
    // 5.9 mm from the axis, lay 21.7 mm off and gave f/1.18 under fstop 1.5.
    struct Case {
        const char* name;
        std::string path;
        double low, high;  // where the working f-number must lie
    };
    const Case cases[] = {
        {"Primoplan", SourcePath("lenses/primoplan_100mm_f1.5_DE1387593.lens"), 1.39, 1.43},
        {"85 mm", BundledLensPath(), 1.4, 1.6},
        {"600 mm at 2 m", SourcePath("lenses/nikkor_600mm_f5.6_US4113357.lens"), 8.0, 16.0},
        {"stop in glass", FixturePath("stop_in_glass.lens"), 1.5, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LensSystem lens = Prepared(c.path);
        const ImageAnalysis a = Analyze(lens, 0.0f);
        ASSERT_TRUE(a.valid);
        const reference::PupilImage pupil =
            reference::ParaxialExitPupil(SurfacesAsSized(c.path, lens));
        const double expected = (pupil.z - lens.imageZ) / std::fabs(pupil.diameter);
        EXPECT_NEAR(a.workingFStop, expected, 2e-3 * expected);
        EXPECT_NEAR(a.exitPupil.z, pupil.z, 1e-3 * std::fmax(1.0, std::fabs(pupil.z)));
        EXPECT_GT(a.workingFStop, c.low);
        EXPECT_LT(a.workingFStop, c.high);
    }
}

TEST(ImageAnalysis, WhenNothingReachesTheFilmItSaysWhyAndGivesNoNumbersOfTheBeam) {
    struct Case {
        const char* name;
        std::string path;
        float originY;
        AnalysisFailure failure;
        bool hasFan;
    };
    const Case cases[] = {
        // A front surface 0.5 mm across: every ray of the fan is stopped at row 1.
        {"a pinhole front surface", FixturePath("hostile/no_f_number_passes.lens"), 0.0f,
         AnalysisFailure::NoRayReachesFilm, true},
        // Far above the lens: no ray from the ray origin reaches the stop's centre.
        {"a ray origin 500 mm up", BundledLensPath(), 500.0f, AnalysisFailure::NoChiefRay, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LensSystem lens = Prepared(c.path);
        const ImageAnalysis a = Analyze(lens, c.originY);
        EXPECT_FALSE(a.valid);
        EXPECT_EQ(a.failure, c.failure);
        EXPECT_STRNE(AnalysisFailureText(a.failure), "");
        EXPECT_EQ(a.hasFan, c.hasFan);
        EXPECT_EQ(a.raysPassed, 0);
        for (const float value : {a.rmsBlurUm, a.bestFocusShiftMm, a.workingFStop, a.nearLimitMm,
                                  a.farLimitMm, a.hyperfocalMm}) {
            EXPECT_TRUE(std::isnan(value)) << value;
        }
        EXPECT_TRUE(std::isfinite(a.magnification)) << "a property of the focus alone";
        if (c.hasFan) {
            for (const AnalysisRay& ray : a.fan) EXPECT_EQ(ray.blockedBy, 1);
        }
    }
}

}  // namespace
