// The glasses of a .zmx file carried through the import and the export: catalogue glasses become
// glass lines and model glasses abbe lines from the Vd they store, whose indices at other
// wavelengths are those the tests compute from the table's formulas and the Abbe-number model;
// --glass rows and unusable stored Abbe numbers have no dispersion and the header says so; the
// export writes glasses by name (with GCAT) or as model glasses with their Vd, and a .zmx with
// catalogue and model glasses comes back through import, export and import with the same rows
// and the same dispersion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dispersion/wavelengths.h"
#include "lens/lens_system.h"
#include "tests/support/lens_state.h"
#include "tests/support/reference_dispersion.h"
#include "tests/support/temp_file.h"
#include "tests/support/test_paths.h"
#include "tests/support/zmx_fixtures.h"
#include "zmx/zmx_export.h"
#include "zmx/zmx_file.h"

namespace {

using zmx_fixtures::Convert;

const std::vector<reference::TableGlass>& Table() { return reference::ShippedGlassTable(); }

// The lines of a text that begin with prefix, in order.
std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? end : end - at);
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

std::vector<std::string> GlassAndAbbeLines(const std::string& lensText) {
    std::vector<std::string> lines = LinesStarting(lensText, "# glass: ");
    for (const std::string& line : LinesStarting(lensText, "# abbe: ")) lines.push_back(line);
    return lines;
}

LensSystem Loaded(const std::string& lensText) {
    const TempFile file(lensText);
    LensSystem lens;
    EXPECT_TRUE(lens.Load(file.c_str())) << lens.loadError << "\n" << lensText;
    return lens;
}

// The index of the medium behind file row `row` (1 at the front) of the lens at nm.
double IndexBehindRow(const LensSystem& lens, int row, double nm) {
    LensSystem at;
    EXPECT_TRUE(lens.AtWavelength(nm, at)) << nm;
    // Stored from the film side, each surface with the medium in front of it: the medium behind
    // row k is recorded by the next surface behind it.
    const std::size_t n = at.elements.size();
    for (std::size_t r = static_cast<std::size_t>(row) + 1; r <= n; ++r) {
        const LensElement& e = at.elements[n - r];
        if (!e.isStop) return e.refractiveIndex;
    }
    return 1.0;
}

// The tests' own index of a table glass at nm, its formula shifted to nd at the d-line.
double TableGlassIndex(const std::string& name, const std::string& catalogue, double nd,
                       double nm) {
    const reference::TableGlass* g = reference::FindGlass(Table(), name, catalogue, nd);
    EXPECT_NE(g, nullptr) << name;
    if (g == nullptr) return 0.0;
    return nd + reference::FormulaIndex(g->formula, g->coefficients, nm / 1000) -
           reference::FormulaIndex(g->formula, g->coefficients, reference::kD / 1000);
}

const char kFixture[] = "catalogue_and_model_glasses.zmx";

}  // namespace

// N-BK7 (SCHOTT) and S-LAH66 (OHARA, listed in GCAT) by name become glass lines, the model glass
// N-SF2 an abbe line from the Vd it stores; the lens loaded from the converted text has at F, C
// and the ends of the visible the indices the tests compute from the table's formulas and the
// Abbe-number model, and the header says where each row's dispersion came from.
TEST(ZmxGlasses, CatalogueGlassesBecomeGlassLinesAndModelGlassesAbbeLines) {
    const zmx_fixtures::Conversion c = Convert(kFixture);
    ASSERT_TRUE(c.converted) << c.why;
    EXPECT_EQ(GlassAndAbbeLines(c.text),
              (std::vector<std::string>{"# glass: 1 N-BK7 SCHOTT", "# glass: 6 S-LAH66 OHARA",
                                        "# abbe: 4 33.82"}));
    EXPECT_NE(
        c.text.find("#   row 1 (surface 1): N-BK7 (SCHOTT), from the glass table's formula\n"
                    "#   row 4 (surface 4): N-SF2, a model glass, from the Abbe number 33.82 "
                    "the file stores\n"
                    "#   row 6 (surface 6): S-LAH66 (OHARA), from the glass table's formula\n"),
        std::string::npos)
        << c.text;
    EXPECT_EQ(c.text.find("# dispersion missing:"), std::string::npos);

    const LensSystem lens = Loaded(c.text);
    std::vector<int> missing = {99};
    lens.RowsWithoutDispersion(missing);
    EXPECT_TRUE(missing.empty());
    for (const double nm : {400.0, reference::kF, reference::kC, 700.0}) {
        SCOPED_TRACE(std::to_string(nm) + " nm");
        EXPECT_NEAR(IndexBehindRow(lens, 1, nm), TableGlassIndex("N-BK7", "SCHOTT", 1.5168, nm),
                    2e-7);
        EXPECT_NEAR(IndexBehindRow(lens, 4, nm), reference::AbbeIndex(1.64769, 33.82, nm), 2e-7);
        EXPECT_NEAR(IndexBehindRow(lens, 6, nm), TableGlassIndex("S-LAH66", "OHARA", 1.772499, nm),
                    2e-7);
    }
}

// Import, export, import: the rows and the glass and abbe lines come back as they were, and so
// does every index at other wavelengths; the .zmx lists the catalogues, writes the table glasses
// by name with the table's nd and Vd, and the model glass with its nd and Vd.
TEST(ZmxGlasses, ACatalogueAndModelGlassLensComesBackThroughImportExportAndImport) {
    const zmx_fixtures::Conversion first = Convert(kFixture);
    ASSERT_TRUE(first.converted) << first.why;
    const TempFile lensFile(first.text);
    std::string zmx, why;
    ASSERT_TRUE(ExportLensFile(lensFile.path(), zmx, why)) << why;
    EXPECT_NE(zmx.find("\nGCAT SCHOTT OHARA\n"), std::string::npos) << zmx;
    EXPECT_NE(zmx.find("  GLAS N-BK7 0 0 1.5168 64.17 "), std::string::npos) << zmx;
    EXPECT_NE(zmx.find("  GLAS ___BLANK 1 0 1.64769 33.82 "), std::string::npos) << zmx;
    EXPECT_NE(zmx.find("  GLAS S-LAH66 0 0 1.772499 49.5984 "), std::string::npos) << zmx;

    std::string again;
    ASSERT_TRUE(ConvertZmxBytes(zmx, "exported.zmx", {}, again, why)) << why;
    EXPECT_EQ(GlassAndAbbeLines(again), GlassAndAbbeLines(first.text));
    const LensSystem a = Loaded(first.text);
    const LensSystem b = Loaded(again);
    EXPECT_TRUE(lens_state::SameElements(a, b));
    for (const double nm : {400.0, kFLineNm, kCLineNm, 700.0}) {
        SCOPED_TRACE(nm);
        LensSystem atA, atB;
        ASSERT_TRUE(a.AtWavelength(nm, atA));
        ASSERT_TRUE(b.AtWavelength(nm, atB));
        EXPECT_TRUE(lens_state::SameElements(atA, atB));
    }
}

// A glass given with --glass has no dispersion: its row has no line, the header names it and
// lists it as missing, and the loaded lens lists it as a row without dispersion.
TEST(ZmxGlasses, AGlassGivenWithTheGlassOptionHasNoDispersionAndTheHeaderSaysSo) {
    const zmx_fixtures::Conversion c = Convert("unknown_glass.zmx", {{"bk7", 1.5168}});
    ASSERT_TRUE(c.converted) << c.why;
    EXPECT_EQ(GlassAndAbbeLines(c.text), (std::vector<std::string>{"# glass: 4 S-BSL7 OHARA"}));
    EXPECT_NE(c.text.find("#   row 1 (surface 1): none: BK7's index is given with --glass\n"),
              std::string::npos)
        << c.text;
    EXPECT_NE(c.text.find("# dispersion missing: 1; no dispersion is known for it (see above)\n"),
              std::string::npos);
    const LensSystem lens = Loaded(c.text);
    std::vector<int> missing;
    lens.RowsWithoutDispersion(missing);
    EXPECT_EQ(missing, (std::vector<int>{1}));
}

// A stored Abbe number that is none (outside 10 to 120, or 0): the index is taken, the
// dispersion is not. A glass the table lacks, taken at its stored index, keeps its stored Vd.
TEST(ZmxGlasses, AStoredAbbeNumberIsTakenOnlyWhenItIsOne) {
    const std::string head =
        "VERS 1\nMODE SEQ\nUNIT MM\nSURF 0\n  CURV 0\n  DISZ INFINITY\nSURF 1\n  CURV 0.02\n"
        "  DISZ 5\n";
    const std::string tail =
        "  DIAM 10\nSURF 2\n  CURV -0.025\n  DISZ 2\n  DIAM 9\nSURF 3\n  STOP\n  CURV 0\n"
        "  DISZ 3\n  DIAM 8\nSURF 4\n  CURV 0.01\n  DISZ 4\n  DIAM 9\nSURF 5\n  CURV -0.02\n"
        "  DISZ 40\n  DIAM 10\nSURF 6\n  CURV 0\n  DISZ 0\n";
    struct Case {
        const char* name;
        const char* glas;
        const char* line;    // the row's line, or ""
        const char* header;  // the header's dispersion line for row 1
    };
    const Case cases[] = {
        {"a model glass with Vd 0", "  GLAS ___BLANK 1 0 1.6 0 0 0 0 0 0 0\n", "",
         "#   row 1 (surface 1): none: ___BLANK stores the Abbe number 0, not one from 10 to 120"},
        {"a model glass with Vd 150", "  GLAS MY 1 0 1.6 150 0 0 0 0 0 0\n", "",
         "#   row 1 (surface 1): none: MY stores the Abbe number 150, not one from 10 to 120"},
        {"a model glass with Vd 42.5", "  GLAS MY 1 0 1.6 42.5 0 0 0 0 0 0\n", "# abbe: 1 42.5",
         "#   row 1 (surface 1): MY, a model glass, from the Abbe number 42.5 the file stores"},
        {"a glass the table lacks, at its stored index", "  GLAS MYGLASS 0 0 1.62 36.5 0 0\n",
         "# abbe: 1 36.5",
         "#   row 1 (surface 1): MYGLASS, not in the glass table, from the Abbe number 36.5 the "
         "file stores"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text, why;
        ASSERT_TRUE(ConvertZmxBytes(head + c.glas + tail, "glass.zmx", {}, text, why)) << why;
        EXPECT_NE(text.find(c.header), std::string::npos) << text;
        const std::vector<std::string> lines = GlassAndAbbeLines(text);
        if (c.line[0] == '\0') {
            EXPECT_TRUE(lines.empty());
            EXPECT_NE(text.find("# dispersion missing: 1;"), std::string::npos);
        } else {
            EXPECT_EQ(lines, (std::vector<std::string>{c.line}));
        }
        Loaded(text);  // the loader takes every line written
    }
}

// The export writes a table glass by name only where the import finds that very glass again at
// the row's index: the achromat's rounded indices (1.517 for N-BK7's 1.5168) go out as model
// glasses with the glasses' Vd, said in a NOTE, and come back as abbe lines of that Vd; a glass
// that another listed catalogue's glass of the same name would take the place of is listed
// first instead.
TEST(ZmxGlasses, TheExportWritesAGlassByNameOnlyWhereTheImportFindsItAgain) {
    std::string zmx, why;
    ASSERT_TRUE(ExportLensFile(SourcePath("lenses/achromat_100mm_f7_fraunhofer.lens"), zmx, why))
        << why;
    EXPECT_EQ(zmx.find("GCAT"), std::string::npos);
    EXPECT_NE(zmx.find("  GLAS N-BK7 1 0 1.517 64.17 "), std::string::npos) << zmx;
    EXPECT_NE(zmx.find("  GLAS SF1 1 0 1.717 29.51 "), std::string::npos) << zmx;
    EXPECT_NE(zmx.find("NOTE 0 row 2: N-BK7 (SCHOTT) at the lens file's index 1.517, not the "
                       "catalogue's 1.5168: written as a model glass with its Vd\n"),
              std::string::npos);
    std::string back;
    ASSERT_TRUE(ConvertZmxBytes(zmx, "achromat.zmx", {}, back, why)) << why;
    EXPECT_EQ(GlassAndAbbeLines(back),
              (std::vector<std::string>{"# abbe: 2 64.17", "# abbe: 4 29.51"}));

    // N-BK7 of SCHOTT and F2 of HIKARI: with SCHOTT listed first the import would take
    // SCHOTT's F2, so HIKARI comes first.
    const TempFile two(
        "# glass: 1 N-BK7 SCHOTT\n# glass: 4 F2 HIKARI\n50 5 1.5168 20\n-40 2 1 18\n0 3 0 14\n"
        "100 4 1.62004 18\n-50 40 1 20\n");
    ASSERT_TRUE(ExportLensFile(two.path(), zmx, why)) << why;
    EXPECT_NE(zmx.find("\nGCAT HIKARI SCHOTT\n"), std::string::npos) << zmx;
    ASSERT_TRUE(ConvertZmxBytes(zmx, "two.zmx", {}, back, why)) << why;
    EXPECT_EQ(GlassAndAbbeLines(back),
              (std::vector<std::string>{"# glass: 1 N-BK7 SCHOTT", "# glass: 4 F2 HIKARI"}));
}

// Every bundled lens through export and import keeps each glass row's dispersion: the same
// glass, or the same Abbe number, or (for a glass at another index than the table's) the table
// glass's Abbe number.
TEST(ZmxGlasses, EveryBundledLensKeepsItsDispersionThroughExportAndImport) {
    for (const std::string& path : BundledLensPaths()) {
        SCOPED_TRACE(path);
        LensSystem lens;
        ASSERT_TRUE(lens.Load(path.c_str())) << lens.loadError;
        std::string zmx, text, why;
        ASSERT_TRUE(ExportLensFile(path, zmx, why)) << why;
        ASSERT_TRUE(ConvertZmxBytes(zmx, "bundled.zmx", {}, text, why)) << why;
        const LensSystem back = Loaded(text);
        ASSERT_EQ(back.rowDispersion.size(), lens.rowDispersion.size());
        for (std::size_t row = 0; row < lens.rowDispersion.size(); ++row) {
            const MediumDispersion& d = lens.rowDispersion[row];
            const MediumDispersion& b = back.rowDispersion[row];
            SCOPED_TRACE("row " + std::to_string(row + 1));
            EXPECT_EQ(d.source == MediumDispersion::Source::Unknown,
                      b.source == MediumDispersion::Source::Unknown);
            if (d.source == MediumDispersion::Source::Unknown) continue;
            if (b.source == MediumDispersion::Source::Glass) {
                ASSERT_EQ(d.source, MediumDispersion::Source::Glass);
                EXPECT_EQ(b.glass->name, d.glass->name);
                EXPECT_EQ(b.glass->catalogue, d.glass->catalogue);
            } else {
                EXPECT_NEAR(b.Vd(), d.Vd(), 1e-5 * d.Vd());
            }
        }
    }
}
