// Every bundled lens written as .zmx and imported again: the same rows as the loader reads
// them, and the same lens after the start-up computations.
#include "zmx/zmx_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lens/lens_system.h"
#include "paraxial/lens_preparation.h"
#include "tests/support/temp_file.h"
#include "tests/support/test_paths.h"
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
            EXPECT_TRUE(s.modelGlass);
            EXPECT_TRUE(s.glassHasIndex);
            EXPECT_GT(s.glassAbbe, 15.0);  // the Vd of the table glass nearest in nd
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

}  // namespace
