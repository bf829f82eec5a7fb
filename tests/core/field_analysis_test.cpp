// The curves across the frame against the tests' own double-precision optics: distortion of a
// symmetric lens at unit magnification and of a landscape lens against its Seidel sum, on every
// bundled lens against the reference's chief ray; the tangential and sagittal foci against
// Coddington's equations and the Petzval and astigmatism sums; vignetting by a rim that cuts a
// known part of the beam, and the relative illumination against the reference's projected solid
// angle and the cos⁴ law.
#include "analysis/field_analysis.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "analysis/film_format.h"
#include "lens/lens_system.h"
#include "paraxial/lens_preparation.h"
#include "tests/support/allocations.h"
#include "tests/support/held_prescription.h"
#include "tests/support/lens_state.h"
#include "tests/support/reference_aiming.h"
#include "tests/support/reference_analysis.h"
#include "tests/support/reference_field.h"
#include "tests/support/reference_optics.h"
#include "tests/support/test_paths.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A lens file loaded as it stands (its stop as the file gives it), the object plane at objectZ
// and the film at filmZ, or at the reference's paraxial image of the object plane.
struct Case {
    LensSystem lens;
    std::vector<reference::Surface> surfaces;  // the reference's, at the lens's own numbers
};

Case Load(const std::string& path, double objectZ,
          double filmZ = std::numeric_limits<double>::quiet_NaN()) {
    Case c;
    EXPECT_TRUE(c.lens.Load(path.c_str())) << path;
    c.surfaces = reference::HeldRows(path, c.lens);
    c.lens.objectDistance = static_cast<float>(objectZ);
    const double film =
        std::isfinite(filmZ) ? filmZ : reference::ParaxialConjugateOf(c.surfaces, objectZ).imageZ;
    c.lens.imageZ = static_cast<float>(film);
    return c;
}

FieldAnalysis Analyze(const LensSystem& lens, const FilmFormat& format, bool mtf = false,
                      int grid = kFieldGrid) {
    FieldSettings settings;
    settings.format = format;
    settings.mtf = mtf;
    settings.gridSize = grid;
    FieldScratch scratch;
    FieldAnalysis result;
    AnalyzeField(lens, settings, scratch, result);
    return result;
}

// A square format whose corner lies halfDiagonal from the axis.
FilmFormat SquareFormat(double halfDiagonal) {
    const float side = static_cast<float>(halfDiagonal * std::sqrt(2.0));
    return FormatOfSize(side, side, "square");
}

// The reference's object point of a film height: where its chief ray from the film meets the
// object plane.
struct ReferencePoint {
    reference::AimedTrace chief;
    double objectY = 0.0;
};

ReferencePoint ReferenceObject(const Case& c, double height) {
    ReferencePoint p;
    p.chief = reference::ChiefRayFromFilm(c.surfaces, height, c.lens.imageZ);
    p.objectY = reference::HeightAt(p.chief.end, c.lens.objectDistance);
    return p;
}

std::string Name(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = std::filesystem::path(info.param).stem().string();
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
}

TEST(Distortion, SymmetricLensAtUnitMagnificationHasNone) {
    // Object and film mirror images of each other about the lens's plane of symmetry (the
    // stop's, z = -11), at the paraxial conjugates of unit magnification: every chief ray leaves
    // as it entered, mirrored, and lands on the mirror image of its object point.
    const std::string path = FixturePath("symmetric_biconvex_pair.lens");
    Case c = Load(path, 0.0, 0.0);
    const reference::CardinalPoints cp = reference::ParaxialCardinalPoints(c.surfaces);
    const double f = cp.rearPrincipal - cp.rear;
    const float objectZ = static_cast<float>(cp.frontPrincipal + 2.0 * f);
    c.lens.objectDistance = objectZ;
    c.lens.imageZ = -22.0f - objectZ;  // exact in floats: both lie between 128 and 256 mm out
    ASSERT_NEAR(reference::ParaxialConjugateOf(c.surfaces, objectZ).magnification, -1.0, 1e-6);

    const FieldAnalysis a = Analyze(c.lens, SquareFormat(8.0));
    ASSERT_TRUE(a.valid) << a.failure;
    for (const FieldSample& s : a.samples) {
        SCOPED_TRACE("height " + std::to_string(s.imageHeightMm));
        ASSERT_TRUE(s.objectPoint);
        EXPECT_NEAR(s.distortionPct, 0.0, 1e-4);
    }
    EXPECT_GT(a.samples.back().fieldAngleDeg, 1.5);  // the field is not trivially small
}

TEST(Distortion, LandscapeLensIsBarrelAsItsSeidelSumSays) {
    const std::string path = FixturePath("landscape_front_stop.lens");
    const double objectZ = 1e5;
    const Case c = Load(path, objectZ);
    const FieldAnalysis a = Analyze(c.lens, kFilmFormats[0]);
    ASSERT_TRUE(a.valid) << a.failure;
    // At small heights the distortion is third order, a·h²: the Seidel sum S_V for the
    // reference's object point gives a. A stop in front of a positive lens makes barrel
    // distortion: the reference itself must say so.
    for (int k = 1; k <= 3; ++k) {
        const FieldSample& s = a.samples[k];
        SCOPED_TRACE("height " + std::to_string(s.imageHeightMm));
        const ReferencePoint p = ReferenceObject(c, s.imageHeightMm);
        ASSERT_TRUE(p.chief.found);
        const reference::SeidelSums seidel = reference::Seidel(c.surfaces, objectZ, p.objectY);
        const double thirdOrderPct = 100.0 * reference::ThirdOrderDistortion(seidel);
        EXPECT_LT(thirdOrderPct, 0.0);
        EXPECT_NEAR(s.distortionPct, thirdOrderPct, 0.01 * std::fabs(thirdOrderPct));
    }
    EXPECT_LT(a.samples.back().distortionPct, -0.5);  // clearly barrel at the corner
}

// Every bundled lens as the viewer readies it: the distortion against the reference's chief ray
// and paraxial magnification, the f·θ distortion against its paraxial image scale, the field
// angle, and (on the lenses of spherical surfaces) the two foci against Coddington's equations
// along the reference's chief ray.
class BundledLensField : public ::testing::TestWithParam<std::string> {};

TEST_P(BundledLensField, MatchesTheReferencesChiefRayAndFoci) {
    LensSystem prepared;
    ASSERT_TRUE(prepared.Load(GetParam().c_str()));
    ASSERT_EQ(PrepareLens(prepared, 2000.0f), PreparationResult::Ready);
    Case c = Load(GetParam(), prepared.objectDistance, prepared.imageZ);
    c.lens = prepared;
    c.surfaces[reference::StopIndex(c.surfaces)].aperture = prepared.ApertureStop()->aperture;
    const LensSystem before = c.lens;
    const FieldAnalysis a = Analyze(c.lens, kFilmFormats[0]);
    lens_state::ExpectSameLens(before, c.lens);
    ASSERT_TRUE(a.valid) << a.failure;

    const double objectZ = c.lens.objectDistance;
    const reference::ParaxialConjugate paraxial =
        reference::ParaxialConjugateOf(c.surfaces, objectZ);
    const reference::Pupil entrance = reference::ParaxialEntrancePupil(c.surfaces);
    const double imageScale = std::fabs(paraxial.magnification) * (objectZ - entrance.z);
    bool spherical = true;
    for (const reference::Surface& s : c.surfaces) spherical = spherical && !s.aspheric;
    for (int k = 4; k < kFieldHeights; k += 4) {
        const FieldSample& s = a.samples[k];
        SCOPED_TRACE("height " + std::to_string(s.imageHeightMm));
        // Beyond the field of a lens made for a smaller film neither finds a chief ray.
        const ReferencePoint p = ReferenceObject(c, s.imageHeightMm);
        ASSERT_EQ(s.objectPoint, p.chief.found);
        if (!p.chief.found) continue;
        const double expected =
            100.0 * (s.imageHeightMm / (paraxial.magnification * p.objectY) - 1.0);
        EXPECT_NEAR(s.distortionPct, expected, 1e-5 * std::fmax(1.0, std::fabs(expected)));
        const double angle = std::atan2(std::fabs(p.chief.end.dy), p.chief.end.dz);
        EXPECT_NEAR(s.fieldAngleDeg, angle * 180.0 / kPi, 1e-7);
        EXPECT_NEAR(s.distortionFThetaPct, 100.0 * (s.imageHeightMm / (imageScale * angle) - 1.0),
                    1e-5);
        if (!spherical) continue;
        const reference::MeridionalRay start{p.objectY, objectZ, -p.chief.end.dy, -p.chief.end.dz};
        const reference::CoddingtonFoci foci = reference::Coddington(c.surfaces, start);
        ASSERT_TRUE(foci.traced);
        // The pairs lie 1e-3 of the stop's radius either side of the chief ray: their crossing
        // differs from the thin pencil's focus by the square of that times the aberrations.
        const double tolerance = 1e-5 + 1e-6 * std::fabs(foci.tangentialZ - c.lens.imageZ);
        EXPECT_NEAR(s.tangentialFocusMm, foci.tangentialZ - c.lens.imageZ, tolerance);
        EXPECT_NEAR(s.sagittalFocusMm, foci.sagittalZ - c.lens.imageZ, tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(Lenses, BundledLensField, ::testing::ValuesIn(BundledLensPaths()), Name);

TEST(FieldCurvature, SingletFociFollowCoddingtonsEquationsAndItsThirdOrderSums) {
    // A thin singlet with the stop in contact: Petzval sum φ/n and astigmatism S_III = H²φ.
    const std::string path = FixturePath("thin_lens_stop_in_contact.lens");
    const double objectZ = 1e5;
    const Case c = Load(path, objectZ);
    const FieldAnalysis a = Analyze(c.lens, kFilmFormats[0]);
    ASSERT_TRUE(a.valid) << a.failure;
    // On the axis both foci are the paraxial image (the film, as near as a float comes to it),
    // but for the pair's own spherical aberration: its rays lie 1e-3 of the stop's radius from
    // the axis, a millionth of the marginal ray's longitudinal aberration of about a millimetre.
    const double paraxialShift =
        reference::ParaxialConjugateOf(c.surfaces, objectZ).imageZ - c.lens.imageZ;
    EXPECT_NEAR(a.samples[0].tangentialFocusMm, paraxialShift, 1e-5);
    EXPECT_NEAR(a.samples[0].sagittalFocusMm, paraxialShift, 1e-5);
    for (int k = 1; k < kFieldHeights; ++k) {
        const FieldSample& s = a.samples[k];
        SCOPED_TRACE("height " + std::to_string(s.imageHeightMm));
        const ReferencePoint p = ReferenceObject(c, s.imageHeightMm);
        ASSERT_TRUE(p.chief.found);
        const reference::MeridionalRay start{p.objectY, objectZ, -p.chief.end.dy, -p.chief.end.dz};
        const reference::CoddingtonFoci foci = reference::Coddington(c.surfaces, start);
        ASSERT_TRUE(foci.traced);
        EXPECT_NEAR(s.tangentialFocusMm, foci.tangentialZ - c.lens.imageZ, 1e-5);
        EXPECT_NEAR(s.sagittalFocusMm, foci.sagittalZ - c.lens.imageZ, 1e-5);
        // The tangential field curves toward the lens faster than the sagittal one.
        EXPECT_GT(s.tangentialFocusMm, s.sagittalFocusMm);
        if (k > 3) continue;
        // Near the axis, the third-order foci: the Petzval and astigmatism sums.
        const reference::SeidelSums seidel = reference::Seidel(c.surfaces, objectZ, p.objectY);
        const double tangential = reference::ThirdOrderTangentialShift(seidel);
        const double sagittal = reference::ThirdOrderSagittalShift(seidel);
        EXPECT_GT(reference::ThirdOrderPetzvalShift(seidel), 0.0);  // toward the lens
        EXPECT_NEAR(s.tangentialFocusMm - paraxialShift, tangential, 0.01 * std::fabs(tangential));
        EXPECT_NEAR(s.sagittalFocusMm - paraxialShift, sagittal, 0.01 * std::fabs(sagittal));
    }
}

// The fixture's film point sees the stop (radius 5, z = stopZ) and, 20 mm beyond it, the flat
// rear face of the lens (radius 7, z = faceZ) with nothing bending the light in between: the
// stop's disc projected from the film point onto the face's plane is a disc of radius 5·k,
// k = (faceZ − filmZ)/(stopZ − filmZ), centred at height·(1 − k).
struct RimClip {
    Case c;
    double stopZ = 0.0, faceZ = 0.0, k = 0.0;
};

RimClip RimClipCase() {
    RimClip r{Load(FixturePath("rear_stop_rim_clip.lens"), 1000.0)};
    r.faceZ = r.c.surfaces[1].vertexZ;
    r.stopZ = r.c.surfaces[2].vertexZ;
    r.k = (r.faceZ - r.c.lens.imageZ) / (r.stopZ - r.c.lens.imageZ);
    return r;
}

TEST(Vignetting, ARimCutsTheBeamAsTwoDiscsOverlap) {
    const RimClip r = RimClipCase();
    const FieldAnalysis a = Analyze(r.c.lens, SquareFormat(30.0));
    ASSERT_TRUE(a.valid) << a.failure;
    const double beam = 5.0 * r.k;
    int cut = 0;
    for (const FieldSample& s : a.samples) {
        SCOPED_TRACE("height " + std::to_string(s.imageHeightMm));
        const double shift = s.imageHeightMm * (r.k - 1.0);
        const double fraction = reference::DiscOverlap(beam, 7.0, shift) / (kPi * beam * beam);
        EXPECT_NEAR(s.vignetting, fraction, 1e-3);
        if (fraction < 0.95 && fraction > 0.05) ++cut;
    }
    EXPECT_GE(cut, 5);  // the heights run across the cut, not only before or after it
}

TEST(RelativeIllumination, ACutBeamIsTheProjectedSolidAngleOfWhatPasses) {
    const RimClip r = RimClipCase();
    const FieldAnalysis a = Analyze(r.c.lens, SquareFormat(30.0));
    ASSERT_TRUE(a.valid) << a.failure;
    auto solidAngle = [&](double height) {
        return reference::ConeProjectedSolidAngle(height, r.c.lens.imageZ, r.stopZ, 5.0, r.faceZ,
                                                  7.0, 400, 800);
    };
    const double axis = solidAngle(0.0);
    for (const FieldSample& s : a.samples) {
        SCOPED_TRACE("height " + std::to_string(s.imageHeightMm));
        EXPECT_NEAR(s.relativeIllumination, solidAngle(s.imageHeightMm) / axis, 1e-3);
    }
    // Below the vignetting: the cone also reaches the film more obliquely.
    EXPECT_LT(a.samples[10].relativeIllumination, a.samples[10].vignetting - 0.01);
}

TEST(RelativeIllumination, AThinLensWithAFrontStopFallsOffAsCosFour) {
    const std::string path = FixturePath("thin_lens_front_stop.lens");
    const double objectZ = 1e5;
    const Case c = Load(path, objectZ);
    const FieldAnalysis a = Analyze(c.lens, SquareFormat(40.0));
    ASSERT_TRUE(a.valid) << a.failure;
    for (const FieldSample& s : a.samples) {
        SCOPED_TRACE("height " + std::to_string(s.imageHeightMm));
        const ReferencePoint p = ReferenceObject(c, s.imageHeightMm);
        ASSERT_TRUE(p.chief.found);
        // The chief ray's angle behind the lens, where it leaves the film point. The exit pupil
        // is the stop seen through the lens's glass, 1.5 mm thick, whose magnification seen
        // obliquely differs from the axial one by a few tenths of a per cent at 20 degrees.
        const double cosine = std::fabs(p.chief.start.dz);
        EXPECT_NEAR(s.relativeIllumination, std::pow(cosine, 4), 5e-3 * std::pow(cosine, 4));
        EXPECT_NEAR(s.vignetting, 1.0, 1e-9);
    }
    EXPECT_LT(a.samples.back().relativeIllumination, 0.8);  // the angles reach 20 degrees
}

TEST(FieldAnalysis, AllocatesNothingOnceItsStorageIsSized) {
    LensSystem lens;
    ASSERT_TRUE(lens.Load(BundledLensPath().c_str()));
    ASSERT_EQ(PrepareLens(lens, 2000.0f), PreparationResult::Ready);
    FieldSettings settings;
    settings.throughFocusHeightMm = 7.5;
    FieldScratch scratch;
    FieldAnalysis result;
    AnalyzeField(lens, settings, scratch, result);
    const std::size_t before = allocations::Count();
    AnalyzeField(lens, settings, scratch, result);
    settings.gridSize = kFieldGridCoarse;
    AnalyzeField(lens, settings, scratch, result);
    EXPECT_EQ(allocations::Count() - before, 0u);
    EXPECT_TRUE(result.valid);
}

TEST(FieldAnalysis, ALensWithoutAStopHasNone) {
    LensSystem lens;
    ASSERT_TRUE(lens.Load(FixturePath("no_aperture_stop.lens").c_str()));
    lens.objectDistance = 2000.0f;
    lens.imageZ = -100.0f;
    const FieldAnalysis a = Analyze(lens, kFilmFormats[0], true);
    EXPECT_FALSE(a.valid);
    EXPECT_STREQ(a.failure, "no stop");
    for (const FieldSample& s : a.samples) {
        EXPECT_FALSE(s.chiefRay);
        EXPECT_TRUE(std::isnan(s.distortionPct));
        EXPECT_TRUE(std::isnan(s.vignetting));
    }
    EXPECT_FALSE(a.throughFocus.valid);
}

}  // namespace
