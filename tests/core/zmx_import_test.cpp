// The .zmx import, one small fixture per case (tests/fixtures/zmx): each converted and its lens
// text read back row by row against the rows it must give; the refused ones with the surface
// and the reason in their message.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lens/lens_system.h"
#include "tests/support/reference_optics.h"
#include "tests/support/temp_file.h"
#include "tests/support/zmx_fixtures.h"

namespace {

using reference::Row;
using zmx_fixtures::Convert;
using zmx_fixtures::RowsOf;

// A lens file carries single-precision values: rows agree when they print alike.
void ExpectRows(const std::vector<Row>& actual, const std::vector<Row>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    auto near = [](double a, double b) { return std::fabs(a - b) <= 2e-7 * std::fabs(b) + 1e-9; };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        EXPECT_TRUE(near(actual[i].radius, expected[i].radius)) << actual[i].radius;
        EXPECT_TRUE(near(actual[i].thickness, expected[i].thickness)) << actual[i].thickness;
        EXPECT_TRUE(near(actual[i].index, expected[i].index)) << actual[i].index;
        EXPECT_TRUE(near(actual[i].aperture, expected[i].aperture)) << actual[i].aperture;
    }
}

// The two air-spaced elements of the reference fixture with a flat stop between them.
const std::vector<Row> kTwoElements = {
    {50, 5, 1.6, 20}, {-40, 2, 1, 18}, {0, 3, 0, 16}, {100, 4, 1.7, 18}, {-50, 40, 1, 20}};

std::vector<Row> WithIndices(double first, double second) {
    std::vector<Row> rows = kTwoElements;
    rows[0].index = first;
    rows[3].index = second;
    return rows;
}

struct Case {
    const char* fixture;
    std::vector<Row> rows;
    const char* headerText;  // a line the header must hold
    std::vector<GlassOverride> glasses = {};
};

const std::vector<Row> kStopInFront = {
    {0, 0, 0, 20}, {50, 5, 1.6, 20}, {-40, 5, 1, 18}, {100, 4, 1.7, 18}, {-50, 40, 1, 20}};

const Case kCases[] = {
    {"two_elements_mm.zmx", kTwoElements, "# unit: MM, lengths as in the file"},
    {"two_elements_cm.zmx", kTwoElements, "# unit: CM, every length multiplied by 10 to mm"},
    {"two_elements_inch.zmx", kTwoElements, "# unit: IN, every length multiplied by 25.4 to mm"},
    {"two_elements_meter.zmx", kTwoElements,
     "# unit: METER, every length multiplied by 1000 to mm"},
    {"utf16_big_endian_crlf.zmx", kTwoElements, "(UTF-16 big-endian, a sequential"},
    {"utf8_bom_crlf.zmx", kTwoElements, "# NAME: two elements \u00d825, UTF-8"},
    {"latin1_name.zmx", kTwoElements, "# NAME: two elements \u00d825, ISO-8859-1"},
    {"flat_dummy_surfaces.zmx", kTwoElements,
     "# approximation: surface 4: a flat dummy surface (the same medium on both sides, no DIAM) "
     "left out"},
    {"several_configurations.zmx", kTwoElements,
     "# approximation: configurations: the file has 3; configuration 1, whose values its "
     "surfaces hold, is taken"},
    {"stop_on_convex_glass_surface.zmx", kStopInFront,
     "# stop: on surface 1 (curved or glass): a stop row of thickness 0 at its vertex, in front "
     "of it"},
    {"stop_on_concave_surface.zmx",
     {{50, 5, 1.6, 20}, {-40, 0, 1, 18}, {0, 5, 0, 18}, {100, 4, 1.7, 18}, {-50, 40, 1, 20}},
     "# stop: on surface 2 (curved): a stop row of thickness 0 at its vertex, behind it"},
    {"no_stop.zmx", kStopInFront,
     "# approximation: stop: the file marks none (no STOP); surface 1 is taken as the stop"},
    {"catalogue_glasses_gcat_order.zmx", WithIndices(1.784721, 1.5168),
     "#   surface 1: SF11, nd 1.784721 from the glass table (HIKARI)"},
    {"lead_era_glass_name.zmx", WithIndices(1.5168, 1.64769),
     "#   surface 1: BK7 is not in the glass table; taken as N-BK7 (SCHOTT)"},
    {"unknown_glass.zmx",
     WithIndices(1.5168, 1.51633),
     "#   surface 1: BK7, nd 1.5168 given with --glass",
     {{"bk7", 1.5168}}},
    {"uncatalogued_glass_with_index.zmx", WithIndices(1.62, 1.7),
     "#   surface 1: MYGLASS is not in the glass table; nd 1.62 as the file stores it"},
    {"even_asphere.zmx", kTwoElements,
     "# aspheric surface: row 1: surface 1, an even asphere (conic -0.5, r^4 1.5e-05, r^6 "
     "-2e-08), kept exactly in its asphere line\n"},
    {"unit_m.zmx", kTwoElements, "# unit: M, every length multiplied by 1000 to mm"},
    // SCBD's first value is the order of the decentres and tilts, not one of them.
    {"scbd_first_value_on_centred_surface.zmx", kTwoElements, "# stop: surface 3"},
    // The stop row goes on the side the surface bulges away from near the axis, where its r^2
    // term counts as much as CURV: CURV 0.01 with PARM 1 -0.01 curves as a radius of -100.
    {"stop_on_asphere_bulging_back.zmx",
     {{100, 0, 1.6, 20}, {0, 5, 0, 20}, {-40, 2, 1, 18}, {100, 4, 1.7, 18}, {-50, 40, 1, 20}},
     "# stop: on surface 1 (curved): a stop row of thickness 0 at its vertex, behind it"},
    {"stop_on_asphere_bulging_forward.zmx",
     {{0, 0, 0, 20}, {-100, 5, 1.6, 20}, {-40, 2, 1, 18}, {100, 4, 1.7, 18}, {-50, 40, 1, 20}},
     "# stop: on surface 1 (curved or glass): a stop row of thickness 0 at its vertex, in front "
     "of it"},
    {"glass_on_image_surface.zmx", kTwoElements,
     "#   surface 6, the image surface: GLAS N-BK7 ignored (no light goes on past the image)\n"},
    {"glass_name_spellings.zmx", WithIndices(1.458464, 1.433849),
     "#   surface 1: F_SILICA, fused silica, taken as SILICA, nd 1.458464 from the glass table "
     "(MISC)\n#   surface 4: CALCIUM_FLUORIDE, calcium fluoride, taken as CAF2, nd 1.433849 from "
     "the glass table (MISC)\n"},
    // Schott's F2 (1.62004), not CDGM's (1.612929), which comes first in the table.
    {"f2_without_gcat.zmx", WithIndices(1.62004, 1.7),
     "#   surface 1: F2, nd 1.62004 from the glass table (SCHOTT)\n"},
    {"refused_f2_in_no_listed_catalogue.zmx",
     WithIndices(1.612929, 1.7),
     "#   surface 1: F2, nd 1.612929 given with --glass\n",
     {{"F2", 1.612929}}},
};

TEST(ZmxImport, EachFixtureGivesItsRowsAndSaysHowInTheHeader) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.fixture);
        const auto conversion = Convert(c.fixture, c.glasses);
        ASSERT_TRUE(conversion.converted) << conversion.why;
        ExpectRows(RowsOf(conversion.text), c.rows);
        EXPECT_NE(conversion.text.find(c.headerText), std::string::npos) << conversion.text;

        // The header's focal length is that of the rows, by the paraxial trace here (the r^2
        // term of an asphere, which bends paraxial rays too, aside).
        if (conversion.text.find("# asphere A2:") == std::string::npos) {
            const auto cp = reference::ParaxialCardinalPoints(reference::Layout(c.rows));
            const double f = cp.rearPrincipal - cp.rear;
            EXPECT_NEAR(zmx_fixtures::HeaderNumber(conversion.text, "focal length"), f,
                        1e-5 * std::fabs(f));
        }

        // And the loader takes the text as it is.
        const TempFile file(conversion.text);
        LensSystem lens;
        EXPECT_TRUE(lens.Load(file.c_str()));
        EXPECT_EQ(lens.elements.size(), c.rows.size());
    }
}

// The Cooke triplet's SF10 stores 1.62004 where the table has 1.72825: the file's stored
// indices are stale, and those of the two glasses the table lacks are not taken (the refusal
// is in kRefusals). Given with --glass, they are; SF10 comes from the table. The focal length
// is that of the file's own numbers with those indices, by the paraxial trace here.
TEST(ZmxImport, GlassesWithStaleStoredIndicesAreTakenAsGivenWithGlass) {
    const auto conversion =
        Convert("refused_stale_indices_cooke.zmx", {{"LASFN30", 1.8033}, {"LASF32", 1.8034}});
    ASSERT_TRUE(conversion.converted) << conversion.why;
    const std::vector<Row> file = {{1 / 0.08038721978664398, 5.514017105102539, 1.8033, 1},
                                   {1 / -0.0055170138366520405, 2.6377501487731934, 1, 1},
                                   {1 / -0.08089042454957962, 1.017357349395752, 1.72825, 1},
                                   {1 / 0.09821353852748871, 0.7544687986373901, 1, 1},
                                   {0, 1.6761058568954468, 0, 1},
                                   {1 / 0.03927339240908623, 1.6096280813217163, 1.8034, 1},
                                   {1 / -0.08959288895130157, 18.660079956054688, 1, 1}};
    const std::vector<Row> rows = RowsOf(conversion.text);
    ASSERT_EQ(rows.size(), file.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        EXPECT_FLOAT_EQ(static_cast<float>(rows[i].radius), static_cast<float>(file[i].radius));
        EXPECT_FLOAT_EQ(static_cast<float>(rows[i].thickness),
                        static_cast<float>(file[i].thickness));
        EXPECT_FLOAT_EQ(static_cast<float>(rows[i].index), static_cast<float>(file[i].index));
    }
    const auto cp = reference::ParaxialCardinalPoints(reference::Layout(file));
    const double f = cp.rearPrincipal - cp.rear;
    EXPECT_NEAR(zmx_fixtures::HeaderNumber(conversion.text, "focal length"), f, 1e-5 * f);
    EXPECT_GT(f, 0.0);  // the stale indices gave a negative focal length of metres
}

// The afocal relay of the refusals is afocal by the paraxial trace here too: its focal length,
// from the file's numbers, lies far beyond the 10^6 mm at which the import calls a lens afocal.
TEST(ZmxImport, TheRefusedRelayIsAfocal) {
    const std::vector<Row> relay = {{25, 4, 1.5, 20},
                                    {1e8, 47.333333333333333, 1, 20},
                                    {0, 47.333333333333333, 0, 10},
                                    {1e8, 4, 1.5, 20},
                                    {-25, 50, 1, 20}};
    const auto cp = reference::ParaxialCardinalPoints(reference::Layout(relay));
    EXPECT_GT(std::fabs(cp.rearPrincipal - cp.rear), 1e6);
    // Two millimetres more between the lenses and it is a lens of about -1.2 m.
    std::vector<Row> apart = relay;
    apart[2].thickness += 2;
    const auto near = reference::ParaxialCardinalPoints(reference::Layout(apart));
    EXPECT_LT(std::fabs(near.rearPrincipal - near.rear), 1e4);
}

TEST(ZmxImport, AnEvenAsphereKeepsItsTermsInItsRowAndItsAsphereLine) {
    const auto conversion = Convert("even_asphere.zmx");
    ASSERT_TRUE(conversion.converted) << conversion.why;
    const LensRow& front = conversion.lens.rows[0];
    EXPECT_TRUE(front.aspheric);
    EXPECT_EQ(front.conic, -0.5);
    ASSERT_EQ(front.asphericTerms.count(2), 1u);
    EXPECT_DOUBLE_EQ(front.asphericTerms.at(2), 1.5e-5);
    EXPECT_DOUBLE_EQ(front.asphericTerms.at(3), -2.0e-8);
    EXPECT_EQ(front.asphericTerms.count(1), 0u);  // PARM 1 0 is no term
    for (std::size_t i = 1; i < conversion.lens.rows.size(); ++i) {
        EXPECT_FALSE(conversion.lens.rows[i].aspheric) << "row " << i + 1;
    }
    EXPECT_NE(conversion.text.find("\n# asphere: 1 -0.5 1.49999996e-05 -1.99999999e-08\n"),
              std::string::npos)
        << conversion.text;
    EXPECT_EQ(conversion.text.find("# asphere A2:"), std::string::npos);
}

TEST(ZmxImport, AsphereTermsAreScaledToMillimetres) {
    // In cm, a coefficient of r^4 is per cm^3: per mm^3 it is a thousandth.
    const std::string zmx =
        "UNIT CM\nSURF 0\n  DISZ INFINITY\nSURF 1\n  TYPE EVENASPH\n  CURV 0.2\n  PARM 2 0.5\n"
        "  CONI -1\n  DISZ 0.5\n  GLAS M 1 0 1.5 60\n  DIAM 1\nSURF 2\n  STOP\n  CURV -0.2\n"
        "  DISZ 5\n  DIAM 1\nSURF 3\n";
    ZmxFile file;
    std::string why;
    ASSERT_TRUE(ParseZmx(zmx, file, why)) << why;
    ConvertedLens lens;
    ASSERT_TRUE(ConvertZmx(file, {}, nullptr, {}, lens, why)) << why;
    EXPECT_DOUBLE_EQ(lens.rows[0].asphericTerms.at(2), 0.5e-3);
    EXPECT_EQ(lens.rows[0].conic, -1.0);
    EXPECT_DOUBLE_EQ(lens.rows[0].radius, 50.0);
}

TEST(ZmxImport, TheR2TermOfAnEvenAsphereIsKeptAndBendsTheParaxialRays) {
    // z = c r^2 / (1 + ...) + a1 r^2: paraxially a curvature of c + 2 a1. The row keeps CURV's
    // own sphere and the term goes to its "# asphere A2:" line; the header's paraxial numbers
    // see both.
    const std::string zmx =
        "SURF 0\n  DISZ INFINITY\nSURF 1\n  TYPE EVENASPH\n  CURV 0.01\n  PARM 1 0.005\n"
        "  DISZ 5\n  GLAS M 1 0 1.5 60\n  DIAM 5\nSURF 2\n  STOP\n  CURV -0.02\n  DISZ 50\n"
        "  DIAM 5\nSURF 3\n";
    ZmxFile file;
    std::string why;
    ASSERT_TRUE(ParseZmx(zmx, file, why)) << why;
    ConvertedLens lens;
    ASSERT_TRUE(ConvertZmx(file, {}, nullptr, {}, lens, why)) << why;
    EXPECT_DOUBLE_EQ(lens.rows[0].radius, 100.0);
    EXPECT_DOUBLE_EQ(lens.rows[0].asphericTerms.at(1), 0.005);
    const std::string text = LensText(lens);
    EXPECT_NE(text.find("\n# asphere A2: 1 0.00499999989\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("# asphere: 1"), std::string::npos) << text;  // k and A4.. all 0

    // A thick lens of curvatures 0.02 (0.01 + 2·0.005) and -0.02, 5 apart, n = 1.5.
    const double n = 1.5, c1 = 0.02, c2 = -0.02, t = 5;
    const double power = (n - 1) * (c1 - c2) + (n - 1) * (n - 1) * t * c1 * c2 / n;
    EXPECT_NEAR(zmx_fixtures::HeaderNumber(text, "focal length"), 1 / power, 1e-4);
}

TEST(ZmxImport, AsphereTermsThatRoundToZeroInMillimetresLeaveASphere) {
    // In metres, a coefficient of r^16 of 1e-10 is one of 1e-55 per mm^15: 0 as a float.
    const std::string zmx =
        "UNIT METER\nSURF 0\n  DISZ INFINITY\nSURF 1\n  TYPE EVENASPH\n  CURV 20\n"
        "  PARM 8 1e-10\n  DISZ 0.005\n  GLAS M 1 0 1.5 60\n  DIAM 0.01\nSURF 2\n  STOP\n"
        "  CURV -20\n  DISZ 0.05\n  DIAM 0.01\nSURF 3\n";
    ZmxFile file;
    std::string why;
    ASSERT_TRUE(ParseZmx(zmx, file, why)) << why;
    ConvertedLens lens;
    ASSERT_TRUE(ConvertZmx(file, {}, nullptr, {}, lens, why)) << why;
    EXPECT_FALSE(lens.rows[0].aspheric);
    const std::string text = LensText(lens);
    EXPECT_EQ(text.find("# asphere"), std::string::npos) << text;
    EXPECT_NE(text.find("# approximation: surface 1: its aspheric terms (r^16 1e-10) round to 0 "
                        "in a lens file's single precision: a sphere\n"),
              std::string::npos)
        << text;
}

struct Refusal {
    const char* fixture;
    const char* why;  // the whole message
};

const Refusal kRefusals[] = {
    {"refused_coordinate_break.zmx",
     "surface 3: a coordinate break (TYPE COORDBRK): tilted and decentred surfaces are not "
     "supported"},
    {"refused_toroidal.zmx",
     "surface 2: a toroidal surface (TYPE TOROIDAL) is not rotationally symmetric: not "
     "supported"},
    {"refused_mirror.zmx", "surface 4: a mirror (GLAS MIRROR): mirrors are not supported"},
    {"refused_tilted_surface.zmx", "surface 2: tilted or decentred (SCBD): not supported"},
    {"refused_non_sequential.zmx",
     "MODE NSC: only sequential files are supported, not non-sequential ones"},
    {"refused_unknown_surface_type.zmx",
     "surface 1: TYPE GRID_SAG is not supported (only STANDARD spheres and EVENASPH)"},
    {"refused_unknown_unit.zmx", "UNIT FT is not supported (MM, CM, IN or METER)"},
    {"refused_two_stops.zmx", "two STOP surfaces (1 and 3)"},
    {"refused_duplicate_keyword.zmx", "line 19: CURV given twice in SURF 2"},
    {"refused_no_surf_0.zmx", "no surfaces: the file has no SURF 0"},
    {"refused_surfaces_out_of_order.zmx", "line 5: SURF 1 where SURF 0 was expected"},
    {"refused_image_in_glass.zmx",
     "surface 5, the last in front of the image, has WATER (nd 1.333) behind it: the image would "
     "lie in that medium, and a lens file has air behind its last surface"},
    {"refused_afocal_relay.zmx",
     "the lens is afocal: light that enters it parallel to the axis leaves it parallel (a "
     "paraxial focal length of 4.72509e+14 mm, beyond 10^6 mm), so it forms no image to show"},
    {"refused_stale_indices_cooke.zmx",
     "the file's stored indices are out of date: SF10 (surface 3) stores nd 1.62004 where the "
     "glass table has 1.72825 (SCHOTT); so the stored indices of LASFN30 (surface 1) and LASF32 "
     "(surface 6), which the glass table lacks, cannot be trusted; give them with --glass "
     "LASFN30=INDEX --glass LASF32=INDEX"},
    {"refused_f2_in_no_listed_catalogue.zmx",
     "surface 1: glass F2 is in none of the catalogues the file lists (OHARA) but in several "
     "others, with indices more than 0.001 apart: F2 (CDGM) nd 1.612929, F2 (HIKARI) nd "
     "1.62004, F2 (SCHOTT) nd 1.62004; give its index with --glass F2=INDEX"},
    {"refused_stored_index_out_of_range.zmx",
     "surface 1: glass MYGLASS is not in the glass table and the index it stores, 5, is not an "
     "index from 1 to 4 (nearest: M-LAC8 (HOYA), D-LAK5 (CDGM), D-LAK6 (CDGM), E-LAF2 (HIKARI), "
     "E-LAF3 (HIKARI)); give its index with --glass MYGLASS=INDEX"},
    {"refused_huge_number.zmx", "line 11: CURV value '1e400' is not a finite number"},
    {"refused_malformed_number.zmx", "line 12: DISZ value '5.0.1' is not a finite number"},
    {"refused_radius_out_of_range.zmx", "surface 1: CURV 1e+300 is out of range"},
    {"refused_asphere_term_out_of_range.zmx", "surface 2: PARM 2 1e+39 is out of range"},
    {"refused_stop_rounds_to_zero.zmx", "row 3 (surface 3): the stop's diameter rounds to 0"},
    {"refused_object_height_at_infinity.zmx",
     "the clear apertures cannot be sized: FTYP gives object heights and the object is at "
     "infinity"},
    {"unknown_glass.zmx",
     "surface 1: glass BK7 is not in the glass table and the file stores no index for it "
     "(nearest: E-BK7 (HIKARI), J-BK7 (HIKARI), K-BK7 (SUMITA), N-BK7 (SCHOTT), P-BK7 (SCHOTT)); "
     "give its index with --glass BK7=INDEX"},
};

TEST(ZmxImport, WhatCannotBeConvertedIsRefusedNamingTheSurfaceAndWhy) {
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(r.fixture);
        const auto conversion = Convert(r.fixture);
        EXPECT_FALSE(conversion.converted);
        EXPECT_EQ(conversion.why, r.why);
    }
}

TEST(ZmxImport, ARefusalQuotesTheFileAsOnePlainLine) {
    // An escape character and a token of 100 bytes: escaped and cut in the message.
    const std::string zmx = "SURF 0\n  CURV \x1b[31m" + std::string(100, '7') + "x\n";
    ZmxFile file;
    std::string why;
    ASSERT_FALSE(ParseZmx(zmx, file, why));
    EXPECT_EQ(why, "line 2: CURV value '\\x1B[31m" + std::string(55, '7') +
                       "...' is not a finite number");

    // Control characters in what the conversion quotes are escaped too, so that the message
    // shows what the file holds (a 0x1D byte in a glass name, say) and stays one line.
    const std::string named =
        "SURF 0\n  DISZ INFINITY\nSURF 1\n  CURV 0.02\n  DISZ 5\n  GLAS AB\x1d\tCD 0 0 0 0\n"
        "  DIAM 5\nSURF 2\n  STOP\n  CURV -0.02\n  DISZ 40\n  DIAM 5\nSURF 3\n";
    ASSERT_TRUE(ParseZmx(named, file, why)) << why;
    ConvertedLens lens;
    EXPECT_FALSE(ConvertZmx(file, {}, &zmx_fixtures::ShippedGlassTable(), {}, lens, why));
    EXPECT_EQ(why.rfind("surface 1: glass AB\\x1D is not in the glass table", 0), 0u) << why;
    EXPECT_NE(why.find("--glass AB\\x1D=INDEX"), std::string::npos) << why;
}

TEST(ZmxImport, ACatalogueGlassWithoutTheTableIsRefusedSayingSo) {
    const std::string bytes =
        zmx_fixtures::ReadBytes(zmx_fixtures::ZmxFixturePath("catalogue_glasses_gcat_order.zmx"));
    ZmxFile file;
    std::string why;
    ASSERT_TRUE(ParseZmx(bytes, file, why));
    ConvertedLens lens;
    EXPECT_FALSE(ConvertZmx(file, {}, nullptr, {}, lens, why));
    EXPECT_EQ(why,
              "surface 1: glass SF11 needs the glass table, which was not found "
              "(glass/optical_glass.tsv); give its index with --glass SF11=INDEX");
    // Model glasses need no table.
    const auto models =
        zmx_fixtures::ReadBytes(zmx_fixtures::ZmxFixturePath("two_elements_mm.zmx"));
    ASSERT_TRUE(ParseZmx(models, file, why));
    EXPECT_TRUE(ConvertZmx(file, {}, nullptr, {}, lens, why)) << why;
}

struct OverrideCase {
    const char* text;
    bool valid;
    const char* name;
    double index;
};

TEST(ZmxImport, GlassOverridesAreNameEqualsIndex) {
    const OverrideCase cases[] = {
        {"BK7=1.5168", true, "BK7", 1.5168},
        {"L-TIM28_MOLD=1.68948", true, "L-TIM28_MOLD", 1.68948},
        {"BK7=+1.5e0", true, "BK7", 1.5},
        {"BK7=4", true, "BK7", 4.0},
        {"A=B=1.5", false, "", 0},
        {"A=1.68948=2", false, "", 0},
        {" BK7=1.5", false, "", 0},
        {"BK7 =1.5", false, "", 0},
        {"BK7=0x1.bp0", false, "", 0},
        {"BK7=1,5", false, "", 0},
        {"BK7=.", false, "", 0},
        {"BK7=1e", false, "", 0},
        {"BK7=4.01", false, "", 0},
        {"BK7", false, "", 0},
        {"=1.5", false, "", 0},
        {"BK7=", false, "", 0},
        {"BK7=abc", false, "", 0},
        {"BK7=1.5x", false, "", 0},
        {"BK7=0.9", false, "", 0},
        {"BK7=nan", false, "", 0},
        {"BK7=inf", false, "", 0},
    };
    for (const OverrideCase& c : cases) {
        SCOPED_TRACE(c.text);
        GlassOverride glass;
        std::string why;
        EXPECT_EQ(ParseGlassOverride(c.text, glass, why), c.valid) << why;
        if (c.valid) {
            EXPECT_EQ(glass.name, c.name);
            EXPECT_EQ(glass.index, c.index);
        } else {
            EXPECT_FALSE(why.empty());
        }
    }
}

}  // namespace
