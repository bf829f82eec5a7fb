// Clear apertures sized where a .zmx file gives none: at each surface the paraxial marginal
// ray's height plus the full-field chief ray's height, the stop from the marginal ray alone,
// checked against paraxial rays traced here from the two elements' own numbers; and a lens of
// fewer than five rows padded with flat air rows that change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lens/lens_system.h"
#include "paraxial/lens_preparation.h"
#include "tests/support/reference_optics.h"
#include "tests/support/temp_file.h"
#include "tests/support/test_paths.h"
#include "tests/support/zmx_fixtures.h"

namespace {

using reference::Row;
using zmx_fixtures::Convert;
using zmx_fixtures::RowsOf;

constexpr double kPi = 3.14159265358979323846;

// The two elements of the fixtures, apertures still open.
std::vector<reference::Surface> TwoElements() {
    const std::vector<Row> rows = {
        {50, 5, 1.6, 1}, {-40, 2, 1, 1}, {0, 3, 0, 1}, {100, 4, 1.7, 1}, {-50, 40, 1, 1}};
    return reference::Layout(rows);
}

constexpr std::size_t kStop = 2;

// Heights of the marginal ray (m) and the chief ray (c) at each row, and the apertures they give.
std::vector<double> Apertures(const std::vector<double>& m, const std::vector<double>& c) {
    std::vector<double> apertures;
    for (std::size_t i = 0; i < m.size(); ++i) {
        apertures.push_back(2 * (std::fabs(m[i]) + (i == kStop ? 0.0 : std::fabs(c[i]))));
    }
    return apertures;
}

// The chief ray of slope u in front of the lens through the stop's centre: two rays of that
// slope at heights 0 and 1 on the first surface, mixed so that the stop's height is 0.
std::vector<double> ChiefHeights(const std::vector<reference::Surface>& lens, double u) {
    const auto low = reference::ParaxialFromObjectSide(lens, 0.0, u).heights;
    const auto high = reference::ParaxialFromObjectSide(lens, 1.0, u).heights;
    const double y0 = -low[kStop] / (high[kStop] - low[kStop]);
    std::vector<double> h;
    for (std::size_t i = 0; i < low.size(); ++i) h.push_back(low[i] + y0 * (high[i] - low[i]));
    return h;
}

std::vector<double> Scaled(std::vector<double> v, double k) {
    for (double& x : v) x *= k;
    return v;
}

void ExpectApertures(const std::string& fixture, const std::vector<double>& expected) {
    SCOPED_TRACE(fixture);
    const auto conversion = Convert(fixture);
    ASSERT_TRUE(conversion.converted) << conversion.why;
    const std::vector<Row> rows = RowsOf(conversion.text);
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_NEAR(rows[i].aperture, expected[i], 1e-6 * expected[i]) << "row " << i + 1;
    }
}

TEST(ZmxApertureSizing, EntrancePupilAndFieldAngle) {
    // ENPD 10 and a largest field of 10 degrees.
    const auto lens = TwoElements();
    const auto marginal = reference::ParaxialFromObjectSide(lens, 5.0, 0.0).heights;
    const auto chief = ChiefHeights(lens, std::tan(10 * kPi / 180));
    ExpectApertures("no_apertures_enpd_angle.zmx", Apertures(marginal, chief));
}

TEST(ZmxApertureSizing, FNumberAndParaxialImageHeight) {
    // FNUM 6: the entrance pupil is f/6; an image height of 8 mm is a slope of 8/f in front.
    const auto lens = TwoElements();
    const reference::CardinalPoints cp = reference::ParaxialCardinalPoints(lens);
    const double f = cp.rearPrincipal - cp.rear;
    const auto marginal = reference::ParaxialFromObjectSide(lens, f / 6 / 2, 0.0).heights;
    const auto chief = ChiefHeights(lens, 8.0 / f);
    ExpectApertures("no_apertures_fnum_image_height.zmx", Apertures(marginal, chief));
    const auto conversion = Convert("no_apertures_fnum_image_height.zmx");
    EXPECT_NEAR(zmx_fixtures::HeaderNumber(conversion.text, "focal length"), f, 1e-5 * f);
    EXPECT_EQ(zmx_fixtures::HeaderNumber(conversion.text, "f-number"), 6.0);
}

TEST(ZmxApertureSizing, TheStopsOwnSemiDiameterAndAnOffAxisField) {
    // FLOA with the stop's DIAM 4: the marginal ray is scaled to height 4 at the stop; the field
    // is 3 degrees in x and 4 in y, 5 degrees off the axis.
    const auto lens = TwoElements();
    const auto unit = reference::ParaxialFromObjectSide(lens, 1.0, 0.0).heights;
    const auto marginal = Scaled(unit, 4.0 / unit[kStop]);
    const auto chief = ChiefHeights(lens, std::tan(5 * kPi / 180));
    ExpectApertures("no_apertures_float_stop.zmx", Apertures(marginal, chief));
}

// The object 500 mm in front, ENPD 8, an object height of 20 mm. The marginal ray leaves the
// axial object point for the rim of the entrance pupil; the chief ray leaves the object's top for
// the centre of the stop.
std::vector<double> NearObjectApertures() {
    const auto lens = TwoElements();
    auto trace = [&](double yObject, double u) {
        return reference::ParaxialFromObjectSide(lens, yObject + 500.0 * u, u).heights;
    };
    // The entrance pupil: where a ray through the stop's centre crosses the axis in front.
    const auto a = trace(0.0, 0.001);
    const auto b = trace(1.0, 0.001);
    const double t = -a[kStop] / (b[kStop] - a[kStop]);  // the object height of that ray
    const double yAtFront = t + 500.0 * 0.001;
    const double objectToPupil = 500.0 - yAtFront / 0.001;
    const auto marginal = trace(0.0, 4.0 / objectToPupil);
    // The chief ray from height 20: its slope found by the stop's height being 0.
    const auto c0 = trace(20.0, 0.0);
    const auto c1 = trace(20.0, 0.001);
    const double u = -c0[kStop] / (c1[kStop] - c0[kStop]) * 0.001;
    return Apertures(marginal, trace(20.0, u));
}

TEST(ZmxApertureSizing, ANearObjectAndAnObjectHeight) {
    ExpectApertures("no_apertures_near_object.zmx", NearObjectApertures());
}

TEST(ZmxApertureSizing, ANearObjectInAFileInCentimetres) {
    // The same lens in cm: the object distance is a length like any other.
    ExpectApertures("no_apertures_near_object_cm.zmx", NearObjectApertures());
}

// The bundled 85 mm written as .zmx with its stop's DIAM left out, and no ENPD or FNUM: the stop
// gets the widest opening that a paraxial axial beam fills through the other surfaces' clear
// apertures, which the paraxial trace here finds from the lens file's own rows. The program's
// start-up f-number search (which leaves the stop out) then finds the lens file's f/1.43.
TEST(ZmxApertureSizing, AStopWithoutDiamOpensAsFarAsTheOtherAperturesLetTheAxialBeam) {
    const auto conversion = Convert("stop_without_diam_85mm.zmx");
    ASSERT_TRUE(conversion.converted) << conversion.why;
    const std::string lensFile = SourcePath("lenses/nikkor_85mm_f1.4_US4396256.lens");
    const auto original = reference::ReadLayout(lensFile);
    const auto heights = reference::ParaxialFromObjectSide(original, 1.0, 0.0).heights;
    const std::size_t stop = reference::StopIndex(original);
    double fill = 1e300;
    for (std::size_t i = 0; i < original.size(); ++i) {
        if (i == stop) continue;
        fill = std::min(fill, original[i].aperture / 2 / std::fabs(heights[i]));
    }
    const double expected = 2 * fill * std::fabs(heights[stop]);
    const std::vector<Row> rows = RowsOf(conversion.text);
    ASSERT_EQ(rows.size(), original.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double aperture = i == stop ? expected : original[i].aperture;
        EXPECT_NEAR(rows[i].aperture, aperture, 1e-6 * aperture) << "row " << i + 1;
    }
    EXPECT_NE(conversion.text.find("# approximation: stop: the file gives it no DIAM and the lens "
                                   "no ENPD or FNUM; its diameter, "),
              std::string::npos)
        << conversion.text;
    const auto cp = reference::ParaxialCardinalPoints(original);
    const double f = cp.rearPrincipal - cp.rear;
    EXPECT_NEAR(zmx_fixtures::HeaderNumber(conversion.text, "focal length"), f, 1e-5 * f);
    // The entrance pupil of that beam: the ray of unit height scaled by fill.
    EXPECT_NEAR(zmx_fixtures::HeaderNumber(conversion.text, "f-number"), f / (2 * fill), 1e-5);

    const TempFile file(conversion.text);
    LensSystem converted, bundled;
    ASSERT_TRUE(converted.Load(file.c_str()));
    ASSERT_TRUE(bundled.Load(lensFile.c_str()));
    ASSERT_EQ(PrepareLens(converted, 2000.0f), PreparationResult::Ready);
    ASSERT_EQ(PrepareLens(bundled, 2000.0f), PreparationResult::Ready);
    EXPECT_EQ(converted.minFStop, bundled.minFStop);
    EXPECT_NEAR(converted.minFStop, 1.43, 0.005);
}

TEST(ZmxApertureSizing, SizedAperturesFitTheirSpheresAndKeepEdgesApart) {
    // The real singlet has no DIAM but the stop's, 10 mm behind the lens: its beam is wider than
    // its spheres allow, so the sized apertures are reduced, and the header says so.
    const auto conversion = Convert("singlet_rear_stop_no_apertures.zmx");
    ASSERT_TRUE(conversion.converted) << conversion.why;
    const auto surfaces = reference::Layout(RowsOf(conversion.text));
    for (std::size_t i = 0; i < surfaces.size(); ++i) {
        const auto& s = surfaces[i];
        if (s.isStop || reference::IsFlat(s.radius)) continue;
        EXPECT_LE(s.aperture, 2 * std::fabs(s.radius)) << "row " << i + 1;
    }
    // Edge thickness of the glass at the rim: the axial 5 mm less the two sags.
    auto sag = [](double r, double h) { return r - std::copysign(std::sqrt(r * r - h * h), r); };
    const double h = std::min(surfaces[0].aperture, surfaces[1].aperture) / 2;
    const double edge = 5.0 - sag(surfaces[0].radius, h) + sag(surfaces[1].radius, h);
    EXPECT_GE(edge, 0.5 - 1e-6);
    EXPECT_NE(conversion.text.find("# approximation: sized clear apertures were reduced"),
              std::string::npos);
}

// Four rows (a cemented doublet behind its stop) are one too few: one padding row is added.
TEST(ZmxApertureSizing, FourRowsArePaddedToFive) {
    const auto conversion = Convert("four_rows_padded.zmx");
    ASSERT_TRUE(conversion.converted) << conversion.why;
    const std::vector<Row> rows = RowsOf(conversion.text);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[4].radius, 1e8);
    EXPECT_EQ(rows[4].index, 1.0);
    EXPECT_EQ(rows[4].aperture, 22.0);
    EXPECT_NE(conversion.text.find("\n# padding: 5\n"), std::string::npos) << conversion.text;
    const std::vector<Row> doublet = {
        {0, 2, 0, 10}, {62.5, 6, 1.5168, 22}, {-1 / 0.023, 2.5, 1.6727, 22}, {-200, 95, 1, 22}};
    const reference::CardinalPoints cp =
        reference::ParaxialCardinalPoints(reference::Layout(doublet));
    const auto padded = reference::Layout(rows);
    EXPECT_LT(padded[4].vertexZ, padded[3].vertexZ);
    EXPECT_GT(padded[4].vertexZ, cp.rear);
    EXPECT_NEAR(rows[3].thickness + rows[4].thickness, 95.0, 1e-5);
    const TempFile file(conversion.text);
    LensSystem lens;
    ASSERT_TRUE(lens.Load(file.c_str()));
    ASSERT_EQ(lens.elements.size(), 5u);
    EXPECT_TRUE(lens.elements.front().padding);  // the list runs from the film side
    for (std::size_t i = 1; i < 5; ++i) EXPECT_FALSE(lens.elements[i].padding) << i;
}

TEST(ZmxApertureSizing, FewerThanFiveRowsArePaddedWithRowsThatChangeNothing) {
    const auto conversion = Convert("singlet_padded.zmx");
    ASSERT_TRUE(conversion.converted) << conversion.why;
    const std::vector<Row> rows = RowsOf(conversion.text);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_TRUE(rows[0].IsStop());
    EXPECT_EQ(rows[1].radius, 50.0);
    EXPECT_EQ(rows[2].radius, -50.0);
    // The two added rows: flat, air, as wide as the widest row, between the rear surface's rim
    // and the rear focal point; the lens keeps its length to the file's image surface.
    const std::vector<Row> singlet = {{0, 2, 0, 10}, {50, 4, 1.5, 20}, {-50, 48, 1, 20}};
    const auto bare = reference::Layout(singlet);
    const reference::CardinalPoints cp = reference::ParaxialCardinalPoints(bare);
    const auto padded = reference::Layout(rows);
    for (std::size_t i = 3; i < 5; ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        EXPECT_EQ(rows[i].radius, 1e8);
        EXPECT_EQ(rows[i].index, 1.0);
        EXPECT_EQ(rows[i].aperture, 20.0);
        EXPECT_LT(padded[i].vertexZ, padded[2].vertexZ);
        EXPECT_GT(padded[i].vertexZ, cp.rear);
    }
    EXPECT_NEAR(rows[2].thickness + rows[3].thickness + rows[4].thickness, 48.0, 1e-5);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(conversion.lens.rows[i].padding, i >= 3) << i;
    EXPECT_NE(conversion.text.find("# approximation: padding: 2 flat air rows added at the film "
                                   "side"),
              std::string::npos);

    // The program finds the same lens in both: the focal length of the three rows.
    const TempFile file(conversion.text);
    LensSystem lens;
    ASSERT_TRUE(lens.Load(file.c_str()));
    ASSERT_EQ(PrepareLens(lens, 2000.0f), PreparationResult::Ready);
    const double f = cp.rearPrincipal - cp.rear;
    EXPECT_NEAR(lens.rearPrincipalZ - lens.rearFocalZ, f, 0.01 * f);
    EXPECT_NEAR(lens.rearFocalZ, cp.rear, 0.01 * f);
}

}  // namespace
