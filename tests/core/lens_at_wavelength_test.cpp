// The lens at other wavelengths than its index column's d-line: exactly itself at d; every
// bundled lens's cardinal points and image at F, C, 400 and 700 nm against the real-ray
// constructions in double with the test's own dispersion; the axial colour of a singlet and of
// an achromat, with its secondary spectrum; lenses whose glasses are not all known; and the
// lenses at F, d and C kept up to date as the lens changes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dispersion/colour_lenses.h"
#include "dispersion/wavelengths.h"
#include "lens/lens_system.h"
#include "paraxial/lens_preparation.h"
#include "tests/support/lens_builders.h"
#include "tests/support/lens_state.h"
#include "tests/support/reference_dispersion.h"
#include "tests/support/test_paths.h"

namespace {

const std::vector<reference::TableGlass>& Table() {
    static const std::vector<reference::TableGlass> table =
        reference::ReadGlassTable(SourcePath("glass/optical_glass.tsv"));
    return table;
}

// The lens at `path` readied as start-up readies it, focused at `distance`.
LensSystem Ready(const std::string& path, float distance = 2000.0f) {
    LensSystem lens;
    EXPECT_TRUE(lens.Load(path.c_str())) << lens.loadError;
    EXPECT_EQ(PrepareLens(lens, 2000.0f), PreparationResult::Ready);
    if (distance != 2000.0f) {
        EXPECT_TRUE(lens.Focus(distance));
    }
    return lens;
}

LensSystem At(const LensSystem& lens, double nm) {
    LensSystem at;
    EXPECT_TRUE(lens.PrepareAtWavelength(nm, at)) << nm << " nm";
    return at;
}

// The image of the lens's focused object at `nm` by the test's own construction: the lens file's
// rows at that wavelength, the cardinal points and then the image found with real rays at the
// program's test height, an eighth of the smallest aperture of the lens as it stands (its stop
// as the f-number sized it).
struct ReferenceImage {
    reference::CardinalPoints cp{};
    double imageZ = 0.0;
};

ReferenceImage Reference(const std::string& path, const LensSystem& lens, double nm,
                         double distance) {
    std::vector<reference::Surface> layout = reference::ReadLayoutAtWavelength(path, Table(), nm);
    for (std::size_t i = 0; i < layout.size(); ++i) {
        if (layout[i].isStop) layout[i].aperture = lens.ApertureStop()->aperture;
    }
    const double h = reference::TestRayHeight(layout);
    ReferenceImage r;
    EXPECT_TRUE(reference::ExactCardinalPoints(layout, h, r.cp));
    r.imageZ = reference::TwoRayImageZ(layout, h, distance, r.cp.front);
    return r;
}

}  // namespace

// At the d-line every index is the file's column, bit for bit: the lens at d is the lens, and
// readied it gives the numbers a frame recomputes for the lens itself.
TEST(LensAtWavelength, AtTheDLineIsTheLensItself) {
    std::vector<std::string> paths = BundledLensPaths();
    paths.push_back(FixturePath("missing_dispersion.lens"));
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        LensSystem lens = Ready(path);
        LensSystem at;
        ASSERT_TRUE(lens.AtWavelength(kDLineNm, at));
        lens_state::ExpectSameLens(lens, at);

        ASSERT_TRUE(lens.PrepareAtWavelength(kDLineNm, at));
        ASSERT_TRUE(lens.ComputeExitPupil());
        RayPath scratch = RayPath::Discarding();
        ASSERT_TRUE(lens.ComputeCardinalPoints(scratch, scratch));
        ASSERT_TRUE(lens.Focus(lens.objectDistance));
        lens_state::ExpectSameLens(lens, at);
    }
}

// Every bundled lens at F, C and the ends of the visible: its cardinal points and the image of
// the object at 2 m as the double-precision real-ray constructions at the program's test height
// give them with the test's own reading of the glass and abbe lines; and the shifts from the
// d-line's, which are what colour is, to what the single-precision trace holds: a few parts in
// 1e5 of the focal length (0.004 mm on the slow achromat, whose nearly parallel test rays cross
// the axis far behind it), and on the 600 mm telephoto, whose float trace puts F' only to
// ±0.02 mm even at the d-line, to twice that.
TEST(LensAtWavelength, BundledLensesAgreeWithTheRealRayConstructionInDouble) {
    for (const std::string& path : BundledLensPaths()) {
        SCOPED_TRACE(path);
        const LensSystem lens = Ready(path);
        const LensSystem d = At(lens, kDLineNm);
        const ReferenceImage dRef = Reference(path, lens, reference::kD, 2000.0);
        const double f = d.rearPrincipalZ - d.rearFocalZ;
        for (const double nm : {400.0, reference::kF, reference::kC, 700.0}) {
            SCOPED_TRACE(std::to_string(nm) + " nm");
            const LensSystem at = At(lens, nm);
            const ReferenceImage ref = Reference(path, lens, nm, 2000.0);
            const double tolerance = 1e-4 * f;
            EXPECT_NEAR(at.frontFocalZ, ref.cp.front, tolerance) << "F";
            EXPECT_NEAR(at.rearFocalZ, ref.cp.rear, tolerance) << "F'";
            EXPECT_NEAR(at.frontPrincipalZ, ref.cp.frontPrincipal, tolerance) << "P";
            EXPECT_NEAR(at.rearPrincipalZ, ref.cp.rearPrincipal, tolerance) << "P'";
            EXPECT_NEAR(at.imageZ, ref.imageZ, tolerance) << "image";
            // A shift is the difference of two single-precision traces, each as far from the
            // double one as the d-line's is.
            const double focalNoise = std::fabs(d.rearFocalZ - dRef.cp.rear);
            const double imageNoise = std::fabs(d.imageZ - dRef.imageZ);
            EXPECT_NEAR(at.rearFocalZ - d.rearFocalZ, ref.cp.rear - dRef.cp.rear,
                        6e-5 * f + 2 * focalNoise)
                << "shift of F'";
            EXPECT_NEAR(at.imageZ - d.imageZ, ref.imageZ - dRef.imageZ, 6e-5 * f + 2 * imageNoise)
                << "shift of the image";
            // Each surface carries the index of the medium in front of it at that wavelength,
            // as the test reads the file's lines, rounded to a float.
            const std::vector<reference::Surface> layout =
                reference::ReadLayoutAtWavelength(path, Table(), nm);
            for (std::size_t row = 1; row <= layout.size(); ++row) {
                const LensElement& e = at.elements[at.elements.size() - row];
                if (e.isStop) continue;
                EXPECT_NEAR(e.refractiveIndex, layout[row - 1].indexInFront, 2e-7) << "row " << row;
            }
        }
    }
}

// A singlet's axial colour is f/νd to first order (the F image nearer the lens), the same for
// its glass named and for its glass given by the Abbe number alone; both as the test's own
// construction finds it.
TEST(LensAtWavelength, ASingletsAxialColourIsItsFocalLengthOverItsAbbeNumber) {
    for (const char* name : {"singlet_n_bk7_f100.lens", "singlet_abbe_f100.lens"}) {
        SCOPED_TRACE(name);
        const std::string path = FixturePath(name);
        const LensSystem lens = Ready(path, 100000.0f);
        const LensSystem f = At(lens, kFLineNm);
        const LensSystem c = At(lens, kCLineNm);
        const double axial = f.imageZ - c.imageZ;
        const LensSystem d = At(lens, kDLineNm);
        const double focalLength = d.rearPrincipalZ - d.rearFocalZ;
        EXPECT_NEAR(axial, focalLength / 64.17, 0.02 * focalLength / 64.17);
        EXPECT_GT(axial, 1.5);
        const double reference = Reference(path, lens, reference::kF, 100000).imageZ -
                                 Reference(path, lens, reference::kC, 100000).imageZ;
        EXPECT_NEAR(axial, reference, 1e-3);
    }
}

// The cemented N-BK7/F2 achromat: F and C focus together (within a hundredth of a millimetre),
// and the secondary spectrum of two normal glasses remains: the d-line's focus nearer the lens
// than F's and C's, 400 and 700 nm farther still, by half and a tenth of a millimetre; as the
// test's own construction finds them, to 2 %.
TEST(LensAtWavelength, AnAchromatFocusesFAndCTogetherAndKeepsItsSecondarySpectrum) {
    const std::string path = FixturePath("achromat_n_bk7_f2.lens");
    const LensSystem lens = Ready(path, 100000.0f);
    const double dZ = At(lens, kDLineNm).imageZ;
    const double fZ = At(lens, kFLineNm).imageZ;
    const double cZ = At(lens, kCLineNm).imageZ;
    EXPECT_LT(std::fabs(fZ - cZ), 0.01);
    const double dRef = Reference(path, lens, reference::kD, 100000).imageZ;
    EXPECT_NEAR(fZ - cZ,
                Reference(path, lens, reference::kF, 100000).imageZ -
                    Reference(path, lens, reference::kC, 100000).imageZ,
                1e-3);
    EXPECT_LT(fZ - dZ, -0.03);  // behind the d-line's focus, toward the film
    EXPECT_LT(cZ - dZ, -0.03);
    const struct { double nm, size; } ends[] = {{400.0, 0.5}, {700.0, 0.1}};
    for (const auto& end : ends) {
        SCOPED_TRACE(end.nm);
        const double shift = At(lens, end.nm).imageZ - dZ;
        const double expected = Reference(path, lens, end.nm, 100000).imageZ - dRef;
        EXPECT_LT(shift, 0.0);
        EXPECT_NEAR(-shift, end.size, 0.25 * end.size);
        EXPECT_NEAR(shift, expected, 0.02 * std::fabs(expected));
    }
    // A singlet of the same focal length has thirty times the axial colour.
    const LensSystem singlet = Ready(FixturePath("singlet_n_bk7_f100.lens"), 100000.0f);
    EXPECT_GT(At(singlet, kFLineNm).imageZ - At(singlet, kCLineNm).imageZ, 30 * std::fabs(fZ - cZ));
}

// Rows of unknown dispersion: listed, file rows counted from 1 with the stop; the lens has no
// other wavelength than d, and a refused wavelength leaves the lens it was to be written to as
// it was.
TEST(LensAtWavelength, RowsOfUnknownDispersionAreListedAndRefuseOtherWavelengths) {
    const LensSystem lens = Ready(FixturePath("missing_dispersion.lens"));
    std::vector<int> rows = {99};
    lens.RowsWithoutDispersion(rows);
    EXPECT_EQ(rows, (std::vector<int>{3, 5}));

    LensSystem out = Ready(BundledLensPath());
    const LensSystem before = out;
    for (const double nm : {400.0, kFLineNm, kCLineNm}) {
        EXPECT_FALSE(lens.AtWavelength(nm, out));
        EXPECT_FALSE(lens.PrepareAtWavelength(nm, out));
        lens_state::ExpectSameLens(before, out);
    }
    EXPECT_TRUE(lens.AtWavelength(kDLineNm, out));

    // A lens made in memory has no lines at all: every glass is of unknown dispersion, air and
    // the stop are not, nor the last surface, behind which lies air.
    LensSystem built;
    // Stored from the film side, each surface with the medium in front of it: rows 1 (glass
    // 1.6), 2 (air), the stop, 4 (glass 1.5) and 5.
    built.elements = {Surface(-50, -10, 1.5f, 20), Surface(50, -6, 1.0f, 20), Stop(-3, 10),
                      Surface(-80, -2, 1.6f, 20), Surface(80, 0, 1.0f, 20)};
    built.RowsWithoutDispersion(rows);
    EXPECT_EQ(rows, (std::vector<int>{1, 4}));
    // The bundled lenses have every glass's.
    for (const std::string& path : BundledLensPaths()) {
        LensSystem bundled;
        ASSERT_TRUE(bundled.Load(path.c_str()));
        bundled.RowsWithoutDispersion(rows);
        EXPECT_TRUE(rows.empty()) << path;
    }
}

// The lenses at F, d and C follow the lens: readied as PrepareAtWavelength readies them, again
// after an f-number step and a refocus, and not at all for a lens of unknown dispersion.
TEST(ColourLenses, FollowTheLensAsItChanges) {
    LensSystem lens = Ready(BundledLensPath());
    ColourLenses colour;
    ASSERT_TRUE(colour.Update(lens));
    EXPECT_TRUE(colour.Ready());
    EXPECT_TRUE(colour.MissingRows().empty());
    const auto expectPrepared = [&] {
        for (std::size_t i = 0; i < ColourLenses::kCount; ++i) {
            SCOPED_TRACE(colour.wavelengthsNm[i]);
            lens_state::ExpectSameLens(At(lens, colour.wavelengthsNm[i]), colour.At(i));
        }
    };
    expectPrepared();
    const float imageAtF = colour.At(0).imageZ;
    EXPECT_GT(imageAtF, colour.At(2).imageZ);  // the 85 mm's axial colour: F nearer the lens

    ASSERT_TRUE(lens.SetFStop(lens.fStop + 0.1f));
    ASSERT_TRUE(lens.ComputeExitPupil());
    EXPECT_TRUE(colour.Update(lens));
    expectPrepared();
    ASSERT_TRUE(lens.Focus(1000.0f));
    EXPECT_TRUE(colour.Update(lens));
    expectPrepared();
    EXPECT_LT(colour.At(0).imageZ, imageAtF);

    const LensSystem missing = Ready(FixturePath("missing_dispersion.lens"));
    EXPECT_FALSE(colour.Update(missing));
    EXPECT_FALSE(colour.Ready());
    EXPECT_EQ(colour.MissingRows(), (std::vector<int>{3, 5}));
    EXPECT_EQ(colour.FailedWavelengthNm(), 0.0);
    EXPECT_TRUE(colour.Update(lens));  // back to a lens it can ready
}
