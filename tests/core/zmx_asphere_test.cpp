// Even aspheres in a .zmx file: the import writes them as the lens file's asphere lines, in mm
// and on the converted file's own rows, and the lens it gives traces like an independent
// asphere computation with the file's numbers typed in below (a coefficient of r^(2n) in
// inches is one of 25.4^(1 - 2n) per mm^(2n - 1)).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lens/lens_system.h"
#include "tests/support/reference_asphere.h"
#include "tests/support/reference_optics.h"
#include "tests/support/temp_file.h"
#include "tests/support/zmx_fixtures.h"

namespace {

using zmx_fixtures::Convert;

constexpr const char* kFixture = "even_asphere_r2_term_inch.zmx";
constexpr long double kInch = 25.4L;

// The fixture's rows in mm, object side first: the stop row in front of surface 2 (its STOP),
// surfaces 2, 3, 5 and 6; the flat dummies 1 and 4 are left out.
std::vector<reference::LensSurface> FixtureInMillimetres(bool termsReversed = false) {
    const long double sign = termsReversed ? -1 : 1;
    std::vector<reference::LensSurface> lens(5);
    lens[0].shape.aperture = 0.8L * kInch;  // the stop: a plane at the front vertex
    reference::Asphere& s2 = lens[1].shape;
    s2.radius = kInch / 0.8L;
    s2.conic = -1.2L;
    s2.a2 = sign * 0.01L / kInch;
    s2.even = {sign * -0.2L / std::pow(kInch, 3.0L), sign * 0.05L / std::pow(kInch, 5.0L)};
    s2.aperture = 0.8L * kInch;
    lens[1].indexBehind = 1.6L;
    reference::Asphere& s3 = lens[2].shape;
    s3.radius = kInch / -0.3L;
    s3.vertexZ = -0.3L * kInch;
    s3.aperture = 0.8L * kInch;
    lens[2].indexInFront = 1.6L;
    reference::Asphere& s5 = lens[3].shape;
    s5.radius = kInch / 0.1L;
    s5.vertexZ = -0.5L * kInch;  // the 0.1 of surface 3 and the 0.1 of the dummy behind it
    s5.even = {sign * 0.3L / std::pow(kInch, 3.0L)};
    s5.aperture = 0.8L * kInch;
    lens[3].indexBehind = 1.7L;
    reference::Asphere& s6 = lens[4].shape;
    s6.radius = kInch / -0.5L;
    s6.vertexZ = -0.7L * kInch;
    s6.aperture = 0.8L * kInch;
    lens[4].indexInFront = 1.7L;
    return lens;
}

constexpr double kFilmZ = -2.7 * 25.4;  // the image surface, 2 in behind surface 6

struct FilmPoint {
    double x, y;
};

FilmPoint ReferenceFilmPoint(const std::vector<reference::LensSurface>& lens, double x, double y,
                             bool& traced) {
    reference::V3 p{x, y, 5};
    reference::V3 d{0, 0, -1};
    traced = reference::TraceLens(lens, p, d);
    const long double t = (kFilmZ - p.z) / d.z;
    return {static_cast<double>(p.x + t * d.x), static_cast<double>(p.y + t * d.y)};
}

// The file row `row` (1 at the front) of a loaded lens, whose list runs from the film.
const LensElement& Row(const LensSystem& lens, std::size_t row) {
    return lens.elements[lens.elements.size() - row];
}

TEST(ZmxAsphere, TheImportWritesTheAsphereLinesOnTheConvertedRowsInMillimetres) {
    const auto conversion = Convert(kFixture);
    ASSERT_TRUE(conversion.converted) << conversion.why;
    const std::string& text = conversion.text;
    EXPECT_EQ(text.find("dropped"), std::string::npos) << text;
    EXPECT_NE(text.find("# aspheric surface: row 2: surface 2, an even asphere (conic -1.2, r^2 "
                        "0.01, r^4 -0.2, r^6 0.05"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("# aspheric surface: row 4: surface 5, an even asphere (r^4 0.3"),
              std::string::npos)
        << text;
    // Surface 6 (CONI 0, every PARM 0) is a sphere: no line, no note.
    EXPECT_EQ(text.find("surface 6, an even asphere"), std::string::npos) << text;
    EXPECT_EQ(text.find("# asphere: 5 "), std::string::npos) << text;

    const TempFile file(text);
    LensSystem lens;
    ASSERT_TRUE(lens.Load(file.c_str())) << lens.loadError;
    ASSERT_EQ(lens.elements.size(), 5u);
    EXPECT_TRUE(Row(lens, 1).isStop);
    const Asphere& a2 = Row(lens, 2).asphere;
    EXPECT_EQ(Row(lens, 2).radius, static_cast<float>(25.4 / 0.8));
    EXPECT_EQ(a2.conic, -1.2f);
    EXPECT_EQ(a2.terms[0], static_cast<float>(0.01 / 25.4));
    EXPECT_EQ(a2.terms[1], static_cast<float>(-0.2 / std::pow(25.4, 3)));
    EXPECT_EQ(a2.terms[2], static_cast<float>(0.05 / std::pow(25.4, 5)));
    for (int t = 3; t < Asphere::kTermCount; ++t) EXPECT_EQ(a2.terms[t], 0.0f) << t;
    EXPECT_TRUE(Row(lens, 3).asphere.IsSphere());
    EXPECT_EQ(Row(lens, 4).asphere.conic, 0.0f);
    EXPECT_EQ(Row(lens, 4).asphere.terms[1], static_cast<float>(0.3 / std::pow(25.4, 3)));
    EXPECT_TRUE(Row(lens, 5).asphere.IsSphere());

    // The header's focal length is paraxial, and paraxial rays see the r^2 term: a curvature of
    // 1/R + 2·A2 at row 2.
    std::vector<reference::Row> rows = reference::ReadRows(file.path());
    ASSERT_EQ(rows.size(), 5u);
    rows[1].radius = 1.0 / (0.8 / 25.4 + 2.0 * 0.01 / 25.4);
    const auto cp = reference::ParaxialCardinalPoints(reference::Layout(rows));
    const double f = cp.rearPrincipal - cp.rear;
    EXPECT_NEAR(zmx_fixtures::HeaderNumber(text, "focal length"), f, 1e-5 * f);
}

TEST(ZmxAsphere, TheImportedLensTracesLikeAnIndependentAsphereComputation) {
    const auto conversion = Convert(kFixture);
    ASSERT_TRUE(conversion.converted) << conversion.why;
    const TempFile file(conversion.text);
    LensSystem lens;
    ASSERT_TRUE(lens.Load(file.c_str())) << lens.loadError;
    lens.Reverse();  // the list then runs from the object side, as a trace from the front needs

    const auto reference = FixtureInMillimetres();
    // The terms with the opposite sign: what a sag measured against the light would give.
    const auto reversed = FixtureInMillimetres(true);
    struct Case {
        double x, y;
    };
    const Case rays[] = {{0, 1}, {0, 4}, {0, 7}, {0, 9.5}, {3, 5}, {-6, 6}, {7, -2}};
    for (const Case& c : rays) {
        SCOPED_TRACE("ray at (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
        bool traced = false;
        const FilmPoint want = ReferenceFilmPoint(reference, c.x, c.y, traced);
        ASSERT_TRUE(traced);
        Ray out;
        RayPath path;
        ASSERT_TRUE(lens.Trace(
            Ray(Point(static_cast<float>(c.x), static_cast<float>(c.y), 5.0f), Vector(0, 0, -1)),
            out, path));
        const double t = (kFilmZ - out.origin.z) / out.direction.z;
        const double x = out.origin.x + t * out.direction.x;
        const double y = out.origin.y + t * out.direction.y;
        EXPECT_NEAR(x, want.x, 2e-5);
        EXPECT_NEAR(y, want.y, 2e-5);

        // The sign matters far beyond that tolerance once the terms do.
        const FilmPoint wrong = ReferenceFilmPoint(reversed, c.x, c.y, traced);
        if (traced && std::hypot(c.x, c.y) >= 4) {
            EXPECT_GT(std::hypot(wrong.x - want.x, wrong.y - want.y), 0.05);
        }
    }
    lens.Reverse();
}

}  // namespace
