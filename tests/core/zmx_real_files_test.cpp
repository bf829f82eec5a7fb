// The real .zmx files that other optics programs wrote (tests/fixtures/zmx, sources in its
// README): converted or refused as the import promises, and the focal lengths of the converted
// ones against a paraxial computation here from the files' own numbers, typed in below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lens/lens_system.h"
#include "paraxial/lens_preparation.h"
#include "tests/support/reference_asphere.h"
#include "tests/support/reference_optics.h"
#include "tests/support/temp_file.h"
#include "tests/support/zmx_fixtures.h"

namespace {

using reference::Row;
using zmx_fixtures::Convert;

// An even asphere as the file gives it (CONI and PARM 2, 3, ...), on a row of the conversion.
struct FileAsphere {
    std::size_t row;  // 1 at the front
    double conic;
    std::vector<long double> even;  // r^4, r^6, ...
};

struct RealFile {
    const char* fixture;
    std::vector<GlassOverride> glasses;
    // The refracting surfaces as the file gives them (1/CURV, DISZ, nd behind), the stop where
    // it stands; apertures do not matter paraxially.
    std::vector<Row> rows;
    std::vector<const char*> headerLines;
    std::vector<FileAsphere> aspheres = {};
};

// The real-ray focal length (rear principal plane to rear focal point) of the converted surfaces
// with the file's aspheres on them, from a ray parallel to the axis at height h.
bool AsphericRealFocalLength(const std::vector<reference::Surface>& layout,
                             const std::vector<FileAsphere>& aspheres, double h, double& f) {
    std::vector<reference::LensSurface> lens;
    for (const reference::Surface& s : layout) {
        reference::LensSurface l;
        l.shape.radius = s.isStop ? 0 : s.radius;
        l.shape.vertexZ = s.vertexZ;
        l.shape.aperture = s.aperture;
        l.indexInFront = s.indexInFront;
        l.indexBehind = s.indexBehind;
        lens.push_back(l);
    }
    for (const FileAsphere& a : aspheres) {
        lens[a.row - 1].shape.conic = a.conic;
        lens[a.row - 1].shape.even = a.even;
    }
    reference::V3 p{0, h, 10};
    reference::V3 d{0, 0, -1};
    if (!reference::TraceLens(lens, p, d)) return false;
    const long double rear = p.z - p.y / d.y * d.z;
    const long double rearPrincipal = p.z + (h - p.y) / d.y * d.z;
    f = static_cast<double>(rearPrincipal - rear);
    return true;
}

const RealFile kConverted[] = {
    {"cooke_triplet_model_glass.zmx",
     {},
     {{1 / 0.08038721978664398, 5.514017105102539, 1.6207046508789062, 1},
      {1 / -0.0055170138366520405, 2.6377501487731934, 1, 1},
      {1 / -0.08089042454957962, 1.017357349395752, 1.6476432085037231, 1},
      {1 / 0.09821353852748871, 0.7544687986373901, 1, 1},
      {0, 1.6761058568954468, 0, 1},
      {1 / 0.03927339240908623, 1.6096280813217163, 1.6906219720840454, 1},
      {1 / -0.08959288895130157, 18.660079956054688, 1, 1}},
     {"#   surface 1: N-SK16, a model glass, nd 1.6207047 as the file stores it",
      "# clear apertures: the file has no DIAM values; sized from ENPD 8.33333 and the largest "
      "field angle, 12 degrees"}},
    {"singlet_rear_stop_no_apertures.zmx",
     {},
     {{20, 5, 1.5168, 1}, {-20, 10, 1, 1}, {0, 20, 0, 1}},
     {"# clear apertures: where the file has no DIAM (or 0); sized from the stop's "
      "semi-diameter and an axial field only",
      "# approximation: padding: 2 flat air rows added at the film side"}},
    {"aspheric_condenser_utf16.zmx",
     {},
     // B270 from the glass table (SCHOTT); the leading flat dummy and its 5 mm are left out.
     {{0, 0, 0, 1}, {1 / 7.3794747289887913e-2, 11.9, 1.523, 1}, {1e8, 18.09209481007, 1, 1}},
     {"# converted by kavoptic-convert from aspheric_condenser_utf16.zmx (UTF-16 little-endian",
      "# NAME: Aspheric Condenser Lens, Uncoated, \u00d830 mm, f=26.5 mm",
      "#   surface 2: B270, nd 1.523 from the glass table (SCHOTT)",
      "# aspheric surface: row 2: surface 2, an even asphere (conic -0.6301, r^4 5.513e-06), "
      "kept exactly in its asphere line\n",
      "\n# asphere: 2 -0.630100012 5.51299991e-06\n",
      "# stop: on surface 2 (curved or glass): a stop row of thickness 0 at its vertex, in front "
      "of it"},
     {{2, -0.6301, {5.513e-6L}}}},
    {"aspheric_camera_lens_US8427765.zmx",
     {{"L-TIM28_MOLD", 1.68948}},
     // J-LAK14 (HIKARI), TAF3 and TAFD30 (HOYA), SF11 from SCHOTT (listed before HIKARI).
     {{1 / 7.7669902912621352e-2, 3.34, 1.6968, 1},
      {1 / 2.8248587570621469e-2, 0.29, 1, 1},
      {1 / 7.230657989877079e-2, 1.85, 1.68948, 1},
      {1 / 1.11781801922647e-1, 4.25, 1, 1},
      {0, 5.4, 0, 1},
      {1 / -1.2048192771084336e-1, 0.65, 1.78472, 1},
      {1 / -1.8660197798096658e-2, 0.22, 1, 1},
      {1 / -2.6688017080330931e-2, 3.62, 1.8042, 1},
      {1 / -8.5012326787384171e-2, 0.12, 1, 1},
      {1 / 4.8473097430925833e-3, 3.5, 1.883, 1},
      {1 / -3.7707390648567117e-2, 21.25417782777, 1, 1}},
     {"#   surface 6: SF11, nd 1.78472 from the glass table (SCHOTT)",
      "#   surface 3: L-TIM28_MOLD, nd 1.68948 given with --glass",
      "# aspheric surface: row 4: surface 4, an even asphere (conic 0.02, r^4 1.10721e-05, r^6 "
      "1.837e-07), kept exactly in its asphere line\n",
      "\n# asphere: 4 0.0199999996 1.10721003e-05 1.83699996e-07\n", "# f-number: 2.1"},
     {{4, 0.02, {1.10721e-5L, 1.837e-7L}}}},
};

TEST(ZmxRealFiles, ConvertedFilesHaveTheFocalLengthOfTheirOwnNumbers) {
    for (const RealFile& r : kConverted) {
        SCOPED_TRACE(r.fixture);
        const auto conversion = Convert(r.fixture, r.glasses);
        ASSERT_TRUE(conversion.converted) << conversion.why;
        for (const char* line : r.headerLines) {
            EXPECT_NE(conversion.text.find(line), std::string::npos) << line << "\n"
                                                                     << conversion.text;
        }
        const auto cp = reference::ParaxialCardinalPoints(reference::Layout(r.rows));
        const double f = cp.rearPrincipal - cp.rear;
        // The header's paraxial focal length.
        EXPECT_NEAR(zmx_fixtures::HeaderNumber(conversion.text, "focal length"), f, 1e-5 * f);

        // The program's own, from real rays at an eighth of the smallest aperture, against the
        // same construction on the converted rows with the file's aspheres (these fast lenses
        // show their spherical aberration: up to a few per cent from the paraxial value).
        const TempFile file(conversion.text);
        LensSystem lens;
        ASSERT_TRUE(lens.Load(file.c_str()));
        ASSERT_GE(lens.elements.size(), 5u);
        ASSERT_EQ(PrepareLens(lens, 2000.0f), PreparationResult::Ready);
        const auto converted = reference::ReadLayout(file.path());
        double smallest = converted.front().aperture;
        for (const auto& surface : converted) smallest = std::min(smallest, surface.aperture);
        double realF = 0;
        if (r.aspheres.empty()) {
            reference::CardinalPoints real{};
            ASSERT_TRUE(reference::RealRayCardinalPoints(converted, smallest / 8, real));
            realF = real.rearPrincipal - real.rear;
        } else {
            ASSERT_TRUE(AsphericRealFocalLength(converted, r.aspheres, smallest / 8, realF));
        }
        EXPECT_NEAR(lens.rearPrincipalZ - lens.rearFocalZ, realF, 1e-4 * realF);
        EXPECT_NEAR(realF, f, 0.03 * f);
    }
}

TEST(ZmxRealFiles, TheCameraLensNeedsTheIndexOfItsMouldedGlass) {
    // L-TIM28_MOLD is a moulded variant of L-TIM28: moulding shifts the index, so the base glass
    // is offered, not taken.
    const auto conversion = Convert("aspheric_camera_lens_US8427765.zmx");
    EXPECT_FALSE(conversion.converted);
    EXPECT_EQ(conversion.why.rfind("surface 3: glass L-TIM28_MOLD is not in the glass table and "
                                   "the file stores no index for it (nearest: L-TIM28 (OHARA), ",
                                   0),
              0u)
        << conversion.why;
    EXPECT_NE(conversion.why.find("; give its index with --glass L-TIM28_MOLD=INDEX"),
              std::string::npos);
}

TEST(ZmxRealFiles, TheMirrorLensIsRefusedAtItsFirstMirror) {
    const auto conversion = Convert("catadioptric_US5331467.zmx");
    EXPECT_FALSE(conversion.converted);
    EXPECT_EQ(conversion.why, "surface 4: a mirror (GLAS MIRROR): mirrors are not supported");
}

}  // namespace

namespace {

// Where rays parallel to the axis at these heights cross it behind the lens, through the
// program's exact trace: the spread is the longitudinal spherical aberration.
double AxialCrossingSpread(LensSystem& lens, const std::vector<float>& heights) {
    lens.Reverse();  // the list then runs from the object side
    double nearest = 1e30, farthest = -1e30;
    for (const float h : heights) {
        Ray out;
        RayPath path;
        EXPECT_TRUE(lens.Trace(Ray(Point(0, h, 10.0f), Vector(0, 0, -1)), out, path)) << h;
        const double z = out.origin.z - out.origin.y / out.direction.y * out.direction.z;
        nearest = std::min(nearest, z);
        farthest = std::max(farthest, z);
    }
    lens.Reverse();
    return farthest - nearest;
}

TEST(ZmxRealFiles, TheCondenserWithItsAsphereKeptIsCorrectedForSphericalAberration) {
    // A maker's aspheric condenser is made to focus a parallel beam without spherical
    // aberration. Its file's terms, taken with their signs (the sag along the light), do: the
    // rays from 0.5 to 14 mm cross the axis within a tenth of a millimetre. The same r^4 term
    // with the opposite sign, or the conic alone, leaves far more.
    const auto conversion = Convert("aspheric_condenser_utf16.zmx");
    ASSERT_TRUE(conversion.converted) << conversion.why;
    const TempFile file(conversion.text);
    LensSystem lens;
    ASSERT_TRUE(lens.Load(file.c_str()));
    const std::vector<float> heights = {0.5f, 3, 6, 9, 12, 14};
    EXPECT_LT(AxialCrossingSpread(lens, heights), 0.1);

    LensElement* asphere = nullptr;
    for (LensElement& e : lens.elements) {
        if (!e.asphere.IsSphere()) asphere = &e;
    }
    ASSERT_NE(asphere, nullptr);
    asphere->asphere.terms[1] = -asphere->asphere.terms[1];
    EXPECT_GT(AxialCrossingSpread(lens, heights), 1.0);
    asphere->asphere.terms[1] = 0;
    EXPECT_GT(AxialCrossingSpread(lens, heights), 0.5);
}

}  // namespace
