// The MTF across the frame against formulas the tests write themselves: a lens that images the
// axial point perfectly (a plano-convex lens with a hyperboloidal face) gives the diffraction MTF
// of its working f-number alone, and defocused, a uniform blur disc whose transform is
// 2·J1(x)/x; the through-focus curve follows it and peaks at the focus; with colour the three
// wavelengths' OTFs are summed before the modulus.
#include "analysis/mtf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/field_analysis.h"
#include "dispersion/colour_lenses.h"
#include "lens/lens_system.h"
#include "tests/support/held_prescription.h"
#include "tests/support/reference_analysis.h"
#include "tests/support/reference_dispersion.h"
#include "tests/support/reference_field.h"
#include "tests/support/reference_optics.h"
#include "tests/support/test_paths.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDLineMm = 587.5618e-6;

// The MTF of an aberration-free circular aperture at the d-line.
double DiffractionFormula(double lpmm, double fNumber) {
    return reference::DiffractionFormula(lpmm, fNumber, kDLineMm);
}

// The transform of a uniform disc of radius r at frequency ν: 2·J1(x)/x, x = 2πνr.
double DiscTransform(double lpmm, double radius) {
    const double x = 2.0 * kPi * lpmm * radius;
    return x < 1e-9 ? 1.0 : 2.0 * std::cyl_bessel_j(1.0, x) / x;
}

// The hyperboloidal plano-convex lens stopped down to f/8 (a stop 12.5 mm across, 100 mm
// focus), an object far enough (1e9 mm) that its axial point is imaged as a point at infinity's
// would be, and the film at that image, or shifted from it by `shift` mm.
struct PerfectLens {
    LensSystem lens;
    std::vector<reference::Surface> surfaces;
    double focusZ = 0.0;  // the reference's paraxial image, which the hyperboloid makes exact
    double workingFStop = 0.0;
};

PerfectLens Perfect(const std::string& fixture = "hyperbolic_plano_convex.lens") {
    PerfectLens p;
    const std::string path = FixturePath(fixture);
    EXPECT_TRUE(p.lens.Load(path.c_str()));
    p.lens.ApertureStop()->aperture = 12.5f;
    p.lens.objectDistance = 1e9f;
    p.surfaces = reference::HeldRows(path, p.lens);
    p.focusZ = reference::ParaxialConjugateOf(p.surfaces, p.lens.objectDistance).imageZ;
    p.lens.imageZ = static_cast<float>(p.focusZ);
    const reference::PupilImage exit = reference::ParaxialExitPupil(p.surfaces);
    p.workingFStop = std::fabs(exit.z - p.lens.imageZ) / std::fabs(exit.diameter);
    return p;
}

FieldAnalysis Analyze(const LensSystem& lens, std::array<double, 2> lpmm, int grid = kFieldGrid,
                      const ColourLenses* colour = nullptr) {
    FieldSettings settings;
    settings.field = false;
    settings.lpmm = lpmm;
    settings.gridSize = grid;
    settings.format = FormatOfSize(4.0f, 3.0f, "small");
    settings.colour = colour;
    FieldScratch scratch;
    FieldAnalysis result;
    AnalyzeField(lens, settings, scratch, result);
    return result;
}

// How far the marginal ray (through the stop's rim) lands from the axis on the plane z: the
// radius of the blur disc there.
double BlurRadius(const PerfectLens& p, double z) {
    const std::size_t stop = reference::StopIndex(p.surfaces);
    const reference::FilmHit hit =
        reference::TraceToFilm(p.surfaces, 0.0, p.lens.objectDistance,
                               p.surfaces[stop].aperture / 2, p.surfaces[stop].vertexZ, z);
    EXPECT_TRUE(hit.passed);
    return std::fabs(hit.filmY);
}

TEST(Mtf, APerfectImageHasTheDiffractionMtfAlone) {
    const PerfectLens p = Perfect();
    ASSERT_LT(BlurRadius(p, p.focusZ), 1e-6);  // the reference's rays meet at one point
    for (const std::array<double, 2> pair : {std::array<double, 2>{10, 30}, {40, 80}}) {
        const FieldAnalysis a = Analyze(p.lens, pair);
        ASSERT_TRUE(a.valid) << a.failure;
        EXPECT_NEAR(a.workingFStop, p.workingFStop, 1e-9 * p.workingFStop);
        const FieldSample& axis = a.samples[0];
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(std::to_string(pair[k]) + " lp/mm");
            EXPECT_NEAR(axis.sagittal[k], 1.0, 1e-6);
            EXPECT_NEAR(axis.meridional[k], 1.0, 1e-6);
            const double diffraction = DiffractionFormula(pair[k], p.workingFStop);
            EXPECT_NEAR(a.diffraction[k], diffraction, 1e-9);
            EXPECT_NEAR(axis.sagittal[k] * a.diffraction[k], diffraction, 1e-6);
        }
    }
    // The formula's own ends: 1 at no frequency, 0 from the cut-off 1/(λN) on.
    EXPECT_DOUBLE_EQ(DiffractionMtf(0.0, 8.0, kDLineMm), 1.0);
    EXPECT_EQ(DiffractionMtf(1.0 / (kDLineMm * 8.0), 8.0, kDLineMm), 0.0);
    EXPECT_TRUE(std::isnan(DiffractionMtf(10.0, 0.0, kDLineMm)));
}

TEST(Mtf, ADefocusedPerfectImageIsAUniformDiscWithTheBesselTransform) {
    for (const double shift : {-0.2, -0.1, 0.1, 0.2}) {
        PerfectLens p = Perfect();
        p.lens.imageZ = static_cast<float>(p.focusZ + shift);
        // The disc's edge falls inside the grid's cells of the stop's rim, and the lens, free of
        // spherical aberration but not of coma, spreads the light over the disc uniformly only to
        // about (h/f)² = 0.4 %: the transform holds to about 2e-3.
        const double radius = BlurRadius(p, p.lens.imageZ);
        for (const std::array<double, 2> pair : {std::array<double, 2>{10, 30}, {40, 80}}) {
            const FieldAnalysis a = Analyze(p.lens, pair);
            ASSERT_TRUE(a.valid) << a.failure;
            for (int k = 0; k < 2; ++k) {
                SCOPED_TRACE("shift " + std::to_string(shift) + " mm, " + std::to_string(pair[k]) +
                             " lp/mm");
                const double expected = std::fabs(DiscTransform(pair[k], radius));
                EXPECT_NEAR(a.samples[0].sagittal[k], expected, 2.5e-3);
                EXPECT_NEAR(a.samples[0].meridional[k], expected, 2.5e-3);
            }
        }
    }
}

TEST(ThroughFocus, APerfectImageFollowsTheBlurDiscAndPeaksAtTheFocus) {
    const PerfectLens p = Perfect();
    const FieldAnalysis a = Analyze(p.lens, {40, 80});
    const ThroughFocus& t = a.throughFocus;
    ASSERT_TRUE(t.valid);
    EXPECT_EQ(t.lpmm, 80.0);
    EXPECT_EQ(t.imageHeightMm, 0.0);
    EXPECT_NEAR(t.shiftMm.front(), -0.2, 1e-12);
    EXPECT_NEAR(t.shiftMm.back(), 0.2, 1e-12);
    int passingZero = 0;
    for (int k = 0; k < kThroughFocusSteps; ++k) {
        SCOPED_TRACE("shift " + std::to_string(t.shiftMm[k]));
        const double expected =
            std::fabs(DiscTransform(80.0, BlurRadius(p, p.lens.imageZ + t.shiftMm[k])));
        EXPECT_NEAR(t.sagittal[k], expected, 2.5e-3);
        EXPECT_NEAR(t.meridional[k], expected, 2.5e-3);
        if (expected < 0.05) ++passingZero;
    }
    EXPECT_GT(passingZero, 0);  // the range runs past the transform's first zero
    EXPECT_NEAR(t.bestFocusShiftMm, 0.0, 1e-3);
}

// The film 0.5 mm behind the focus: at 10 lp/mm the blur's transform rises all the way to the
// range's end nearest the focus.
TEST(ThroughFocus, ABestFocusBeyondTheRangeIsNone) {
    PerfectLens p = Perfect();
    p.lens.imageZ = static_cast<float>(p.focusZ - 0.5);
    const FieldAnalysis a = Analyze(p.lens, {5, 10});
    ASSERT_TRUE(a.throughFocus.valid);
    EXPECT_TRUE(std::isnan(a.throughFocus.bestFocusShiftMm));
    EXPECT_GT(a.throughFocus.sagittal.back(), a.throughFocus.sagittal.front());
}

// With colour, each wavelength's OTF of the axial image is the transform of its own blur disc,
// a real number of either sign about the common axial point; the chart shows the modulus of
// their mean. The hyperboloid is exact at the d-line only, and its F and C images lie before and
// behind it: at the d-line's focus their discs' transforms at 30 lp/mm are negative, which a
// mean of moduli would not show.
TEST(Mtf, ColourSumsTheWavelengthsOtfsBeforeTheModulus) {
    PerfectLens p = Perfect("hyperbolic_plano_convex_abbe.lens");
    ColourLenses colour;
    ASSERT_TRUE(colour.Update(p.lens));
    for (const double shift : {0.0, 0.15}) {
        SCOPED_TRACE("shift " + std::to_string(shift));
        p.lens.imageZ = static_cast<float>(p.focusZ + shift);
        ASSERT_TRUE(colour.Update(p.lens));
        const FieldAnalysis a = Analyze(p.lens, {10, 30}, kFieldGrid, &colour);
        ASSERT_TRUE(a.colour);
        const std::string path = FixturePath("hyperbolic_plano_convex_abbe.lens");
        double sum[2] = {0.0, 0.0};
        double moduli[2] = {0.0, 0.0};
        for (const double nm : {reference::kF, reference::kD, reference::kC}) {
            std::vector<reference::Surface> at = reference::ReadLayoutAtWavelength(path, {}, nm);
            for (std::size_t i = 0; i < at.size(); ++i) at[i].vertexZ = p.surfaces[i].vertexZ;
            at[reference::StopIndex(at)].aperture = p.surfaces[reference::StopIndex(at)].aperture;
            const std::size_t stop = reference::StopIndex(at);
            const reference::FilmHit hit =
                reference::TraceToFilm(at, 0.0, p.lens.objectDistance, at[stop].aperture / 2,
                                       at[stop].vertexZ, p.lens.imageZ);
            ASSERT_TRUE(hit.passed);
            for (int k = 0; k < 2; ++k) {
                const double otf = DiscTransform(a.lpmm[k], std::fabs(hit.filmY));
                sum[k] += otf / 3.0;
                moduli[k] += std::fabs(otf) / 3.0;
            }
        }
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(std::to_string(a.lpmm[k]) + " lp/mm");
            // The F and C images carry a little spherical aberration besides their defocus.
            EXPECT_NEAR(a.samples[0].sagittal[k], std::fabs(sum[k]), 5e-3);
            EXPECT_NEAR(a.samples[0].meridional[k], std::fabs(sum[k]), 5e-3);
        }
        // At the d-line's focus the F and C discs' transforms at 30 lp/mm are negative.
        if (shift == 0.0) {
            EXPECT_GT(moduli[1] - std::fabs(sum[1]), 0.05);
        }
    }
}

}  // namespace
