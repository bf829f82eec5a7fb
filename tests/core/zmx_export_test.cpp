// Every bundled lens written as .zmx and imported again: the same rows as the loader reads
// them, and the same lens after the start-up computations.
#include "zmx/zmx_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lens/lens_system.h"
#include "paraxial/lens_preparation.h"
#include "tests/support/lens_state.h"
#include "tests/support/temp_file.h"
#include "tests/support/test_paths.h"
#include "tests/support/zmx_fixtures.h"
#include "zmx/zmx_file.h"
#include "zmx/zmx_import.h"

namespace {

LensSystem Loaded(const std::string& path) {
    LensSystem lens;
    EXPECT_TRUE(lens.Load(path.c_str())) << path;
    return lens;
}

TEST(ZmxExport, EveryBundledLensComesBackWithTheSameRowsAndNumbers) {
    const auto lenses = BundledLensPaths();
    ASSERT_GE(lenses.size(), 10u);
    for (const std::string& path : lenses) {
        SCOPED_TRACE(path);
        std::string zmx, why, text;
        ASSERT_TRUE(ExportLensFile(path, zmx, why)) << why;
        ASSERT_TRUE(ConvertZmxBytes(zmx, "exported.zmx", {}, text, why)) << why;
        const TempFile back(text);

        LensSystem original = Loaded(path);
        LensSystem again = Loaded(back.path());
        ASSERT_EQ(again.elements.size(), original.elements.size());
        for (std::size_t i = 0; i < original.elements.size(); ++i) {
            SCOPED_TRACE("element " + std::to_string(i));
            const LensElement& a = original.elements[i];
            const LensElement& b = again.elements[i];
            EXPECT_EQ(b.isStop, a.isStop);
            EXPECT_EQ(b.radius, a.radius);
            EXPECT_EQ(b.vertexZ, a.vertexZ);
            EXPECT_EQ(b.refractiveIndex, a.refractiveIndex);
            EXPECT_EQ(b.aperture, a.aperture);
            EXPECT_EQ(b.asphere.conic, a.asphere.conic);
            EXPECT_EQ(b.asphere.terms, a.asphere.terms);
        }
        ASSERT_EQ(PrepareLens(original, 2000.0f), PreparationResult::Ready);
        ASSERT_EQ(PrepareLens(again, 2000.0f), PreparationResult::Ready);
        EXPECT_EQ(again.rearFocalZ, original.rearFocalZ);
        EXPECT_EQ(again.rearPrincipalZ, original.rearPrincipalZ);
        EXPECT_EQ(again.minFStop, original.minFStop);
        EXPECT_EQ(again.imageZ, original.imageZ);
    }
}

TEST(ZmxExport, WritesOnlyStandardKeywordsWithSemiDiametersAndOneStop) {
    std::string zmx, why;
    ASSERT_TRUE(ExportLensFile(BundledLensPath(), zmx, why)) << why;
    ZmxFile file;
    ASSERT_TRUE(ParseZmx(zmx, file, why)) << why;
    EXPECT_EQ(file.unit, "MM");
    EXPECT_TRUE(file.floatByStop);
    LensSystem lens = Loaded(BundledLensPath());
    // Object, one surface per row, image.
    ASSERT_EQ(file.surfaces.size(), lens.elements.size() + 2);
    EXPECT_TRUE(file.surfaces.front().infiniteThickness);
    int stops = 0;
    for (std::size_t k = 1; k + 1 < file.surfaces.size(); ++k) {
        const ZmxSurface& s = file.surfaces[k];
        const LensElement& e = lens.elements[lens.elements.size() - k];  // list runs backwards
        SCOPED_TRACE("surface " + std::to_string(k));
        EXPECT_EQ(s.type, "STANDARD");
        EXPECT_FLOAT_EQ(static_cast<float>(s.semiDiameter * 2), e.aperture);
        if (!s.glass.empty()) {
            // Its abbe line's Abbe number, in a model glass with its index.
            EXPECT_TRUE(s.modelGlass);
            EXPECT_TRUE(s.glassHasIndex);
            const std::size_t row = k - 1;  // the file row, 0 at the front
            ASSERT_LT(row, lens.rowDispersion.size());
            EXPECT_EQ(lens.rowDispersion[row].source, MediumDispersion::Source::Abbe);
            EXPECT_FLOAT_EQ(static_cast<float>(s.glassAbbe),
                            static_cast<float>(lens.rowDispersion[row].model.vd));
        }
        stops += s.isStop ? 1 : 0;
    }
    EXPECT_EQ(stops, 1);
}

TEST(ZmxExport, AnAsphericRowIsWrittenAsAnEvenAsphereWithItsConicAndEightTerms) {
    // Row 2: k -1.5, A2 0.001, A4 2e-5, A16 1e-30; row 4: k 0.25 only; the rest spheres.
    const TempFile lensFile(
        "# asphere: 2 -1.5 2e-5 0 0 0 0 0 1e-30\n# asphere A2: 2 0.001\n# asphere: 4 0.25\n"
        "0 0 0 20\n50 5 1.6 20\n-40 2 1 18\n100 4 1.7 18\n-50 40 1 20\n");
    std::string zmx, why;
    ASSERT_TRUE(ExportLensFile(lensFile.path(), zmx, why)) << why;
    ZmxFile file;
    ASSERT_TRUE(ParseZmx(zmx, file, why)) << why;
    ASSERT_EQ(file.surfaces.size(), 7u);
    struct Expected {
        const char* type;
        double conic;
        std::vector<double> parameters;  // PARM 1 .. 8 when aspheric
    };
    const Expected expected[] = {
        {"STANDARD", 0, {}}, {"EVENASPH", -1.5, {0.001, 2e-5, 0, 0, 0, 0, 0, 1e-30}},
        {"STANDARD", 0, {}}, {"EVENASPH", 0.25, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"STANDARD", 0, {}},
    };
    for (std::size_t k = 1; k <= 5; ++k) {
        SCOPED_TRACE("surface " + std::to_string(k));
        const ZmxSurface& s = file.surfaces[k];
        const Expected& e = expected[k - 1];
        EXPECT_EQ(s.type, e.type);
        EXPECT_EQ(static_cast<float>(s.conic), static_cast<float>(e.conic));
        ASSERT_EQ(s.parameters.size(), e.parameters.size());
        for (std::size_t i = 0; i < e.parameters.size(); ++i) {
            EXPECT_EQ(static_cast<float>(s.parameters.at(static_cast<int>(i + 1))),
                      static_cast<float>(e.parameters[i]))
                << "PARM " << i + 1;
        }
    }

    // And the import gives the lens file's aspheres back.
    std::string text;
    ASSERT_TRUE(ConvertZmxBytes(zmx, "exported.zmx", {}, text, why)) << why;
    const TempFile back(text);
    LensSystem original = Loaded(lensFile.path());
    LensSystem again = Loaded(back.path());
    ASSERT_EQ(again.elements.size(), original.elements.size());
    for (std::size_t i = 0; i < original.elements.size(); ++i) {
        SCOPED_TRACE("element " + std::to_string(i));
        EXPECT_EQ(again.elements[i].asphere.conic, original.elements[i].asphere.conic);
        EXPECT_EQ(again.elements[i].asphere.terms, original.elements[i].asphere.terms);
    }
}

TEST(ZmxExport, AMalformedAsphereLineIsRefusedWithTheLoadersReason) {
    const TempFile lensFile(
        "# asphere: 1 -1\n0 0 0 20\n50 5 1.6 20\n-40 2 1 18\n"
        "100 4 1.7 18\n-50 40 1 20\n");
    std::string zmx, why;
    EXPECT_FALSE(ExportLensFile(lensFile.path(), zmx, why));
    LensSystem lens;
    EXPECT_FALSE(lens.Load(lensFile.c_str()));
    EXPECT_EQ(why, lens.loadError);
    EXPECT_NE(why.find("aperture stop"), std::string::npos) << why;
}

// The export reads a lens file with the loader's own reader: what the loader cannot read whole
// is not exported either.
TEST(ZmxExport, WhatTheLoaderCannotReadIsNotExported) {
    const std::string rows = "0 0 0 20\n50 5 1.6 20\n-40 2 1 18\n100 4 1.7 18\n-50 40 1 20\n";
    const std::pair<const char*, std::string> cases[] = {
        {"a row of four zeros", rows + "0 0 0 0\n"},
        {"a token longer than any number", rows + std::string(1500, '1') + " 1 1 1\n"},
        {"an asphere line beyond the last row", "# asphere: 9 -1\n" + rows},
        {"an overlong asphere line", "# asphere: 2 -1" + std::string(1100, ' ') + "\n" + rows},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        const TempFile lensFile(text);
        LensSystem lens;
        EXPECT_FALSE(lens.Load(lensFile.c_str()));
        std::string zmx, why;
        EXPECT_FALSE(ExportLensFile(lensFile.path(), zmx, why));
        EXPECT_FALSE(why.empty());
        if (!lens.loadError.empty()) {
            EXPECT_EQ(why, lens.loadError);
        }
    }
}

TEST(ZmxExport, ALensWithoutOneStopIsRefused) {
    const TempFile noStop("50 5 1.6 20\n-40 2 1 18\n100 3 1 16\n100 4 1.7 18\n-50 40 1 20\n");
    const TempFile twoStops("0 1 0 10\n50 5 1.6 20\n-40 2 1 18\n0 3 0 16\n100 4 1.7 18\n");
    std::string zmx, why;
    EXPECT_FALSE(ExportLensFile(noStop.path(), zmx, why));
    EXPECT_EQ(why, "the lens has no stop row; a .zmx file needs its STOP");
    EXPECT_FALSE(ExportLensFile(twoStops.path(), zmx, why));
    EXPECT_EQ(why, "the lens has 2 stop rows; a .zmx file has one STOP");
}

// What cannot be written as a .zmx file that the import reads back as the same lens is refused,
// naming the row and why.
TEST(ZmxExport, WhatTheImportWouldNotReadBackIsRefusedNamingTheRow) {
    const std::pair<const char*, const char*> cases[] = {
        {"index_above_four", "row 4: the index 5 is not one the import takes (1 to 4)"},
        {"index_below_one", "row 1: the index 0.99 is not one the import takes (1 to 4)"},
        {"aperture_not_a_number",
         "row 2: the aperture nan is not a clear diameter (a .zmx DIAM must be positive; 0 would "
         "be sized anew)"},
        {"aperture_zero",
         "row 4: the aperture 0 is not a clear diameter (a .zmx DIAM must be positive; 0 would be "
         "sized anew)"},
        {"aperture_negative",
         "row 5: the aperture -20 is not a clear diameter (a .zmx DIAM must be positive; 0 would "
         "be sized anew)"},
        {"radius_zero",
         "row 2: a radius of 0 on a surface that is not the stop, which a .zmx file cannot hold "
         "(its plane, CURV 0, reads back as the radius 1e8)"},
        {"radius_beyond_plane",
         "row 4: the radius 2e+09 is beyond 1e8, which the import reads as a plane (the radius "
         "1e8)"},
        {"aperture_wider_than_sphere",
         "row 4: the aperture 196 is wider than 190, 0.95 of its surface's widest diameter, to "
         "which the import reduces it"},
        {"plane_in_front",
         "row 1: a plane in air in front of the lens, which the import leaves out with the air "
         "before the lens"},
    };
    for (const auto& [fixture, reason] : cases) {
        SCOPED_TRACE(fixture);
        const std::string path = FixturePath("export_refused/" + std::string(fixture) + ".lens");
        LensSystem lens;
        ASSERT_TRUE(lens.Load(path.c_str()));  // a lens the viewer opens
        std::string zmx, why;
        EXPECT_FALSE(ExportLensFile(path, zmx, why));
        EXPECT_EQ(why, reason);
    }
    // An afocal lens: the import takes none.
    std::string zmx, why;
    EXPECT_FALSE(ExportLensFile(FixturePath("afocal_relay.lens"), zmx, why));
    EXPECT_EQ(why.rfind("the lens is afocal (a paraxial focal length of ", 0), 0u) << why;
}

// The loader puts air behind the last surface whatever its index column says; the export writes
// air there too, so that the import does not find the image in glass.
TEST(ZmxExport, TheMediumBehindTheLastSurfaceIsWrittenAsAir) {
    const std::string path = FixturePath("last_row_index_ignored.lens");
    std::string zmx, why, text;
    ASSERT_TRUE(ExportLensFile(path, zmx, why)) << why;
    ZmxFile file;
    ASSERT_TRUE(ParseZmx(zmx, file, why)) << why;
    ASSERT_EQ(file.surfaces.size(), 7u);
    EXPECT_EQ(file.surfaces[5].glass, "");
    EXPECT_EQ(file.surfaces[6].glass, "");
    ASSERT_TRUE(ConvertZmxBytes(zmx, "exported.zmx", {}, text, why)) << why;
    const TempFile back(text);
    EXPECT_TRUE(lens_state::SameElements(Loaded(path), Loaded(back.path())));
}

// The design's aperture and a finite object, as the import keeps them in the header, go back
// into the .zmx file and come through a second import unchanged: ENPD 10 stays ENPD 10 (not FLOA
// and the stop's DIAM, which another program would read as another f-number).
TEST(ZmxExport, TheDesignApertureAndObjectDistanceGoThroughExportAndImport) {
    struct Case {
        const char* fixture;  // the two elements with that aperture and the object 500 mm away
        const char* headerLine;
        bool (*check)(const ZmxFile&);
    };
    const Case cases[] = {
        {"enpd_near_object.zmx", "# aperture: ENPD 10\n",
         [](const ZmxFile& f) { return f.hasEntrancePupil && f.entrancePupilDiameter == 10.0; }},
        {"fnum_near_object.zmx", "# aperture: FNUM 6.5\n",
         [](const ZmxFile& f) { return f.hasFNumber && f.fNumber == 6.5; }},
        {"obna_near_object.zmx", "# aperture: OBNA 0.01\n",
         [](const ZmxFile& f) { return f.hasObjectNA && f.objectNA == 0.01; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string zmx = zmx_fixtures::ReadBytes(zmx_fixtures::ZmxFixturePath(c.fixture));
        std::string text, why;
        ASSERT_TRUE(ConvertZmxBytes(zmx, c.fixture, {}, text, why)) << why;
        EXPECT_NE(text.find(c.headerLine), std::string::npos) << text;
        EXPECT_NE(text.find("\n# object distance: 500\n"), std::string::npos) << text;

        const TempFile lensFile(text);
        std::string exported;
        ASSERT_TRUE(ExportLensFile(lensFile.path(), exported, why)) << why;
        ZmxFile file;
        ASSERT_TRUE(ParseZmx(exported, file, why)) << why;
        EXPECT_TRUE(c.check(file)) << exported;
        EXPECT_FALSE(file.floatByStop);
        EXPECT_FALSE(file.surfaces.front().infiniteThickness);
        EXPECT_EQ(file.surfaces.front().thickness, 500.0);

        std::string again;
        ASSERT_TRUE(ConvertZmxBytes(exported, "design.zmx", {}, again, why)) << why;
        EXPECT_NE(again.find(c.headerLine), std::string::npos) << again;
        EXPECT_NE(again.find("\n# object distance: 500\n"), std::string::npos) << again;
        const TempFile back(again);
        EXPECT_TRUE(lens_state::SameElements(Loaded(lensFile.path()), Loaded(back.path())));
    }
    // A file without those lines is written with FLOA and its object at infinity, as before.
    std::string zmx, why;
    ASSERT_TRUE(ExportLensFile(BundledLensPath(), zmx, why)) << why;
    ZmxFile file;
    ASSERT_TRUE(ParseZmx(zmx, file, why)) << why;
    EXPECT_TRUE(file.floatByStop);
    EXPECT_FALSE(file.hasEntrancePupil || file.hasFNumber || file.hasObjectNA);
    EXPECT_TRUE(file.surfaces.front().infiniteThickness);
}

// The converter's padding rows are left out of the .zmx file, whose format needs no five rows;
// the import adds them again, in the same places, still marked as padding.
TEST(ZmxExport, PaddingRowsAreLeftOutAndComeBackFromTheImport) {
    const auto conversion = zmx_fixtures::Convert("singlet_padded.zmx");
    ASSERT_TRUE(conversion.converted) << conversion.why;
    const TempFile lensFile(conversion.text);
    std::string zmx, why, text;
    ASSERT_TRUE(ExportLensFile(lensFile.path(), zmx, why)) << why;
    ZmxFile file;
    ASSERT_TRUE(ParseZmx(zmx, file, why)) << why;
    EXPECT_EQ(file.surfaces.size(), 5u);  // object, stop, two surfaces, image
    EXPECT_EQ(file.surfaces[3].thickness, 48.0);
    ASSERT_TRUE(ConvertZmxBytes(zmx, "exported.zmx", {}, text, why)) << why;
    const TempFile back(text);
    const LensSystem original = Loaded(lensFile.path());
    const LensSystem again = Loaded(back.path());
    EXPECT_TRUE(lens_state::SameElements(original, again));
    ASSERT_EQ(again.elements.size(), 5u);
    EXPECT_TRUE(again.elements[0].padding && again.elements[1].padding);
}

// A lens file's glass and abbe lines are read by the export's reader as the loader reads them:
// good ones are written (the glass by name, its catalogue listed; the Abbe number in a model
// glass), where without them each glass is a model glass with the Vd of the table glass nearest
// in nd, as before; a bad one is refused with the loader's own reason.
TEST(ZmxExport, GlassAndAbbeLinesAreCheckedAsTheLoaderChecksThem) {
    const std::string rows =
        "50 5 1.5168 20\n-40 2 1 18\n0 3 0 14\n100 4 1.62004 18\n-50 40 1 20\n";
    const TempFile plain(rows);
    const TempFile withLines("# glass: 1 N-BK7 SCHOTT\n" + rows + "# abbe: 4 36.37\n");
    std::string expected, zmx, why;
    ASSERT_TRUE(ExportLensFile(plain.path(), expected, why)) << why;
    ASSERT_TRUE(ExportLensFile(withLines.path(), zmx, why)) << why;
    EXPECT_EQ(expected.find("GCAT"), std::string::npos);
    EXPECT_NE(expected.find("  GLAS ___BLANK 1 0 1.5168 "), std::string::npos) << expected;
    EXPECT_NE(zmx.find("\nGCAT SCHOTT\n"), std::string::npos) << zmx;
    EXPECT_NE(zmx.find("  GLAS N-BK7 0 0 1.5168 64.17 0 0 0 0 0 0\n"), std::string::npos);
    EXPECT_NE(zmx.find("  GLAS ___BLANK 1 0 1.62004 36.37 0 0 0 0 0 0\n"), std::string::npos);

    const std::pair<const char*, std::string> refused[] = {
        {"a glass line on an air row", "# glass: 2 N-BK7\n" + rows},
        {"an unknown glass", "# glass: 1 N-BK77\n" + rows},
        {"a glass far from the row's index", "# glass: 4 N-BK7\n" + rows},
        {"an abbe line out of range", rows + "# abbe: 1 200\n"},
        {"an abbe line beyond the last row", rows + "# abbe: 9 50\n"},
        {"two lines for one row", "# glass: 1 N-BK7\n# abbe: 1 64\n" + rows},
    };
    for (const auto& [name, text] : refused) {
        SCOPED_TRACE(name);
        const TempFile lensFile(text);
        LensSystem lens;
        EXPECT_FALSE(lens.Load(lensFile.c_str()));
        EXPECT_FALSE(lens.loadError.empty());
        std::string out;
        EXPECT_FALSE(ExportLensFile(lensFile.path(), out, why));
        EXPECT_EQ(why, lens.loadError);
    }
}

}  // namespace
