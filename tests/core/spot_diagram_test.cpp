// The spot diagrams against the tests' own long-double skew rays (tests/support/
// reference_skew_aiming.h), each aimed by the reference at the same point of the stop and traced
// to the film ray by ray: on the 85 mm at the axis, the ray origin and the frame's corner; a
// singlet's axial spot against third-order spherical aberration; the corner given up for 0.7 of
// it where nothing of it passes; the Airy disk at the working f-number; the spots at F and C.
#include "analysis/spot_diagram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dispersion/colour_lenses.h"
#include "dispersion/wavelengths.h"
#include "lens/lens_system.h"
#include "tests/support/allocations.h"
#include "tests/support/analysis_checks.h"
#include "tests/support/held_prescription.h"
#include "tests/support/lens_state.h"
#include "tests/support/reference_aiming.h"
#include "tests/support/reference_analysis.h"
#include "tests/support/reference_skew_aiming.h"
#include "tests/support/test_paths.h"

namespace {

using analysis_checks::Prepared;

SpotDiagrams Spots(const LensSystem& lens, float originY, const ColourLenses* colour = nullptr,
                   const FilmFormat& format = kFilmFormats[0]) {
    SpotDiagrams spots;
    SpotScratch scratch;
    ComputeSpotDiagrams(lens, Point(0.0f, originY, lens.imageZ), format, colour, scratch, spots);
    return spots;
}

// Spot `spot` of the film point at height h, ray by ray against the reference's rays aimed from
// the reference's object point at the same stop points: the same verdict (unless the reference's
// ray comes within a micrometre of a rim), and for each passing ray its landing relative to the
// image point within a nanometre; then the spot's numbers against the reference's own from the
// same landings. Returns the rays compared.
int ExpectSpotMatchesReference(const std::vector<reference::Surface>& rows, const LensSystem& lens,
                               double h, const Spot& spot) {
    EXPECT_TRUE(spot.traced);
    const reference::V3 object = analysis_checks::ReferenceObjectOnPlane(rows, lens, h);
    const double radius = 0.5 * lens.ApertureStop()->aperture;
    std::vector<reference::V3> landings;
    bool allCompared = true;
    int compared = 0;
    for (int i = 0; i < kSpotRays; ++i) {
        double x = 0.0, y = 0.0;
        HexapolarPoint(i, radius, x, y);
        SCOPED_TRACE(::testing::Message()
                     << "ray " << i << " at the stop's (" << x << ", " << y << ")");
        const reference::SkewAimed ref = reference::AimSkew(rows, object, x, y, lens.imageZ);
        const SpotRay& ray = spot.rays[i];
        if (!ref.found) {
            EXPECT_FALSE(ray.passed) << "a ray the reference finds none for";
            allCompared = false;
            continue;
        }
        if (std::fabs(ref.clearance) < 1e-3L) {
            allCompared = false;
            continue;
        }
        ++compared;
        EXPECT_EQ(ray.passed, ref.passed) << "reference blocked by row " << ref.blockedRow;
        if (!ref.passed || !ray.passed) continue;
        const double rx = double(ref.film.x) * 1000.0, ry = (double(ref.film.y) - h) * 1000.0;
        EXPECT_NEAR(ray.xUm, rx, 1e-3);
        EXPECT_NEAR(ray.yUm, ry, 1e-3);
        landings.push_back({rx, ry, 0});
    }
    if (allCompared) {
        const reference::SpotNumbers expected = reference::SpotOf(landings);
        EXPECT_EQ(spot.raysPassed, expected.passed);
        if (expected.passed > 0) {
            EXPECT_NEAR(spot.centroidXUm, expected.centroidX, 1e-3);
            EXPECT_NEAR(spot.centroidYUm, expected.centroidY, 1e-3);
            EXPECT_NEAR(spot.rmsRadiusUm, expected.rms, 1e-3);
            EXPECT_NEAR(spot.geoRadiusUm, expected.largest, 1e-3);
        }
    }
    return compared;
}

// The 85 mm at 2 m with the ray origin 15 mm up: the axis's spot (traced as rotationally
// symmetric), the ray origin's and the corner's (traced over the half x >= 0 and mirrored), each
// ray against the reference's own, which traces all 127 with no symmetry.
TEST(SpotDiagram, The85mmsSpotsMatchTheReferenceRayByRay) {
    const std::string path = BundledLensPath();
    LensSystem lens = Prepared(path);
    const LensSystem before = lens;
    const SpotDiagrams spots = Spots(lens, 15.0f);
    lens_state::ExpectSameLens(before, lens);
    ASSERT_TRUE(spots.valid);
    const std::vector<reference::Surface> rows = reference::HeldRows(path, lens);
    const SpotPlace places[] = {SpotPlace::Axis, SpotPlace::RayOrigin, SpotPlace::Corner};
    const double heights[] = {0.0, 15.0, kFrameHalfDiagonalMm};
    for (int p = 0; p < kSpotImagePoints; ++p) {
        SCOPED_TRACE("image point " + std::to_string(p));
        const SpotImage& image = spots.images[p];
        EXPECT_EQ(image.place, places[p]);
        EXPECT_EQ(image.imageHeightMm, static_cast<float>(heights[p]));
        // At the lens's own f-number the stop is sized so that the axial marginal ray grazes a
        // rim: the outer ring (36 rays) on the axis is not compared.
        EXPECT_GE(ExpectSpotMatchesReference(rows, lens, image.imageHeightMm, image.spot), 80);
    }
    EXPECT_EQ(spots.images[0].spot.raysPassed, kSpotRays) << "the axis passes whole";
    EXPECT_LT(spots.images[2].spot.raysPassed, kSpotRays) << "the corner's beam is cut";
    EXPECT_GT(spots.images[2].spot.raysPassed, 0);
}

// After the f-number keys and a refocus, and on the aspheric lens, whose reference surface is
// found by scanning (its landings to 1e-3 um as well).
TEST(SpotDiagram, SpotsMatchTheReferenceAfterTheKeysAndOnAnAsphere) {
    struct Case {
        const char* name;
        std::string path;
        int fStopSteps;
        float focus;
        float originY;
    };
    const Case cases[] = {
        {"85 mm stopped down and at 5 m", BundledLensPath(), 10, 5000.0f, -10.0f},
        {"camera lens with its asphere", SourcePath("lenses/camera_31mm_f2.1_US8427765.lens"), 0,
         2000.0f, 8.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LensSystem lens = Prepared(c.path);
        for (int i = 0; i < c.fStopSteps; ++i) analysis_checks::StepFStop(lens, 0.1f);
        ASSERT_TRUE(lens.Focus(c.focus));
        const SpotDiagrams spots = Spots(lens, c.originY);
        const std::vector<reference::Surface> rows = reference::HeldRows(c.path, lens);
        for (int p = 0; p < 2; ++p) {  // the axis and the ray origin
            SCOPED_TRACE("image point " + std::to_string(p));
            EXPECT_GT(ExpectSpotMatchesReference(rows, lens, spots.images[p].imageHeightMm,
                                                 spots.images[p].spot),
                      50);
        }
    }
}

// A singlet's axial spot at its paraxial focus is third-order spherical aberration: each ray
// lands a·ρ³ from the axis (a the marginal ray's transverse aberration, by the Seidel sum), so
// over the grid's rings (ρ = k/6, 6k rays each, and the centre) the RMS radius is
// a·sqrt(Σ 6k·(k/6)⁶ / 127) and the largest a, about a centroid on the axis.
TEST(SpotDiagram, ASingletsAxialSpotIsItsThirdOrderSphericalAberration) {
    const std::string path = FixturePath("plano_convex_f10.lens");
    LensSystem lens = Prepared(path, 100000.0f);
    ASSERT_TRUE(lens.SetFStop(10.0f));
    ASSERT_TRUE(lens.ComputeExitPupil());
    RayPath p, q;
    ASSERT_TRUE(lens.ComputeCardinalPoints(p, q));
    std::vector<reference::Surface> surfaces = reference::ReadLayout(path);
    surfaces[reference::StopIndex(surfaces)].aperture = lens.ApertureStop()->aperture;
    const reference::ThirdOrderSpherical seidel =
        reference::SeidelSpherical(surfaces, lens.objectDistance);
    lens.imageZ = static_cast<float>(seidel.paraxialImageZ);

    const SpotDiagrams spots = Spots(lens, 0.0f);
    const Spot& spot = spots.images[0].spot;
    ASSERT_EQ(spot.raysPassed, kSpotRays);
    double sum = 0.0;
    for (int k = 1; k <= kSpotRings; ++k) sum += 6.0 * k * std::pow(k / 6.0, 6);
    const double a = seidel.marginalTransverse * 1000.0;
    EXPECT_GT(a, 5.0) << "the singlet does blur";
    EXPECT_NEAR(spot.rmsRadiusUm, a * std::sqrt(sum / kSpotRays), 0.1 * a * std::sqrt(sum / 127));
    EXPECT_NEAR(spot.geoRadiusUm, a, 0.1 * a);
    EXPECT_NEAR(spot.centroidXUm, 0.0, 1e-6 * a);
    EXPECT_NEAR(spot.centroidYUm, 0.0, 1e-6 * a);
}

// The compact camera lens draws an image 27 mm across: from a 36x24 frame's corner no ray
// reaches the stop's centre, and the third spot is that of 0.7 of the corner, as the reference
// traces it; the Airy disk's radius is 1.22 λ N_w at the d-line, N_w from the reference's own
// paraxial exit pupil.
TEST(SpotDiagram, ACornerThatPassesNothingGivesWayToSevenTenthsOfIt) {
    const std::string path = SourcePath("lenses/camera_31mm_f2.1_US8427765.lens");
    LensSystem lens = Prepared(path);
    const SpotDiagrams spots = Spots(lens, 0.0f);
    const SpotImage& corner = spots.images[2];
    EXPECT_EQ(corner.place, SpotPlace::SevenTenthsCorner);
    EXPECT_FLOAT_EQ(corner.imageHeightMm, 0.7f * kFrameHalfDiagonalMm);
    const std::vector<reference::Surface> rows = reference::HeldRows(path, lens);
    EXPECT_FALSE(reference::ChiefRayFromFilm(rows, kFrameHalfDiagonalMm, lens.imageZ).found);
    EXPECT_GT(ExpectSpotMatchesReference(rows, lens, corner.imageHeightMm, corner.spot), 60);

    const reference::PupilImage exit =
        reference::ParaxialExitPupil(analysis_checks::SurfacesAsSized(path, lens));
    const double n = (exit.z - lens.imageZ) / std::fabs(exit.diameter);
    EXPECT_NEAR(spots.workingFStop, n, 1e-4 * n);
    EXPECT_NEAR(spots.airyRadiusUm, 1.22 * 0.5875618 * n, 1e-4 * n);
}

// With colour on, the spots at F and C, each from the d-line's object point through the lens at
// its wavelength, ray by ray against the reference at that wavelength; the d-line's is the
// spot itself.
TEST(SpotDiagram, WithColourTheSpotsAtFAndCMatchTheReference) {
    const std::string path = SourcePath("lenses/achromat_100mm_f7_fraunhofer.lens");
    LensSystem lens = Prepared(path);
    ColourLenses colour;
    ASSERT_TRUE(colour.Update(lens));
    const SpotDiagrams spots = Spots(lens, 6.0f, &colour);
    ASSERT_TRUE(spots.colour);
    const SpotImage& image = spots.images[1];
    for (int c = 0; c < kSpotColours; ++c) {
        SCOPED_TRACE(spots.wavelengthsNm[c]);
        const Spot& spot = image.colours[c];
        if (spots.wavelengthsNm[c] == kDLineNm) {
            EXPECT_EQ(spot.rmsRadiusUm, image.spot.rmsRadiusUm);
            continue;
        }
        std::vector<reference::Surface> rows =
            analysis_checks::SurfacesAtWavelength(path, lens, spots.wavelengthsNm[c]);
        // The reference's object point is the d-line's.
        const std::vector<reference::Surface> dRows = reference::HeldRows(path, lens);
        const reference::V3 object = analysis_checks::ReferenceObjectOnPlane(dRows, lens, 6.0);
        const double radius = 0.5 * lens.ApertureStop()->aperture;
        int compared = 0;
        for (int i = 0; i < kSpotRays; i += 7) {
            double x = 0.0, y = 0.0;
            HexapolarPoint(i, radius, x, y);
            const reference::SkewAimed ref = reference::AimSkew(rows, object, x, y, lens.imageZ);
            if (!ref.found || std::fabs(ref.clearance) < 1e-3L) continue;
            ASSERT_EQ(spot.rays[i].passed, ref.passed) << "ray " << i;
            if (!ref.passed) continue;
            // The float-rounded indices of the program's lens at F and C against the reference's
            // in double: a few hundredths of a micrometre over 100 mm.
            EXPECT_NEAR(spot.rays[i].xUm, double(ref.film.x) * 1000.0, 0.05) << "ray " << i;
            EXPECT_NEAR(spot.rays[i].yUm, (double(ref.film.y) - 6.0) * 1000.0, 0.05) << "ray " << i;
            ++compared;
        }
        EXPECT_GT(compared, 10);
    }
}

// Computing the spots again into the same scratch allocates nothing.
TEST(SpotDiagram, AllocatesNothingTheSecondTime) {
    LensSystem lens = Prepared(BundledLensPath());
    SpotDiagrams spots;
    SpotScratch scratch;
    ComputeSpotDiagrams(lens, Point(0.0f, 12.0f, lens.imageZ), kFilmFormats[0], nullptr, scratch,
                        spots);
    const std::size_t before = allocations::Count();
    ComputeSpotDiagrams(lens, Point(0.0f, 12.0f, lens.imageZ), kFilmFormats[0], nullptr, scratch,
                        spots);
    EXPECT_EQ(allocations::Count(), before);
}

}  // namespace
