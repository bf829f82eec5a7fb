// One way in for both forms of lens file: a lens description file loads exactly as the loader
// loads it, a .zmx file (known by its content, whatever its name) is converted and loaded.
#include "zmx/lens_opening.h"

#include <gtest/gtest.h>

#include <string>

#include "lens/lens_system.h"
#include "tests/support/temp_file.h"
#include "tests/support/test_paths.h"
#include "tests/support/zmx_fixtures.h"

namespace {

// Exercises the path from command line to loaded lens: glass options are pulled out of the
// arguments as name and index pairs, pairs of that kind go to LoadLensFile, and the file's bytes,
// judged by LooksLikeZmx, decide whether conversion comes first. Failures return false, and the
// reason string is filled for a refused conversion or a bad option but left empty when a plain
// lens file fails. Each test builds its own lens and strings, so the tests can run in any order.
TEST(LensOpening, TellsAZmxFileByItsContent) {
    struct Case {
        const char* name;
        std::string bytes;
        bool zmx;
    };
    // The keyword must stand as a whole word: VERSION starts with VERS and is still refused, while
    // UNIT counts although the input ends right after it. Entries holding NUL bytes pass an
    // explicit length, since a string built from the bare literal would stop at the first NUL;
    // VERS in two-byte units is 8 bytes.
    const Case cases[] = {
        {"a lens file", "# radius thickness index aperture\n50 5 1.6 20\n", false},
        {"rows only", "50 5 1.6 20\n", false},
        {"empty", "", false},
        {"a word", "hello world\n", false},
        {"a keyword glued to more", "VERSION 1\n", false},
        {"NUL bytes", std::string("\0\0\0\0", 4), false},
        {"VERS", "VERS 140730 73 26155\nMODE SEQ\n", true},
        {"SURF first", "SURF 0\n  DISZ INFINITY\n", true},
        {"UTF-8 mark and blanks", "\xEF\xBB\xBF\r\n  MODE SEQ\n", true},
        {"UTF-16 mark",
         std::string("\xFF\xFE"
                     "V\0E\0",
                     6),
         true},
        {"UTF-16 without mark", std::string("V\0E\0R\0S\0", 8), true},
        {"a keyword alone", "UNIT", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LooksLikeZmx(c.bytes), c.zmx);
    }
}

TEST(LensOpening, ALensFileLoadsAsTheLoaderLoadsIt) {
    LensSystem direct, opened;
    ASSERT_TRUE(direct.Load(BundledLensPath().c_str()));
    // Starts non-empty so that the check below proves a successful load clears an old reason.
    std::string why = "untouched?";
    ASSERT_TRUE(LoadLensFile(opened, BundledLensPath().c_str(), {}, why));
    EXPECT_TRUE(why.empty());
    // Has to be an ASSERT: the loop indexes both lists by the direct lens's size and would run
    // past a shorter one.
    ASSERT_EQ(opened.elements.size(), direct.elements.size());
    for (std::size_t i = 0; i < direct.elements.size(); ++i) {
        EXPECT_EQ(opened.elements[i].radius, direct.elements[i].radius);
        EXPECT_EQ(opened.elements[i].vertexZ, direct.elements[i].vertexZ);
    }
    // And a lens file that fails, fails the same way, with no reason of its own.
    EXPECT_FALSE(LoadLensFile(opened, FixturePath("four_rows.lens").c_str(), {}, why));
    EXPECT_TRUE(why.empty());
    EXPECT_FALSE(LoadLensFile(opened, "/nonexistent/lens", {}, why));
    EXPECT_TRUE(why.empty());
}

TEST(LensOpening, AZmxFileUnderAnyNameIsConvertedAndLoaded) {
    const std::string bytes =
        zmx_fixtures::ReadBytes(zmx_fixtures::ZmxFixturePath("two_elements_mm.zmx"));
    // The name ends in .lens, so only the bytes can send this file to the converter.
    const TempFile file(bytes, "named_like_a.lens");
    LensSystem lens;
    std::string why;
    ASSERT_TRUE(LoadLensFile(lens, file.c_str(), {}, why)) << why;
    // The checks below index up to element 2 and the last one, so a wrong count must end the test
    // here.
    ASSERT_EQ(lens.elements.size(), 5u);
    EXPECT_EQ(lens.elements.back().radius, 50.0f);  // the front surface, last in list order
    EXPECT_TRUE(lens.elements[2].isStop);
    EXPECT_EQ(lens.elements[2].vertexZ, -7.0f);
}

TEST(LensOpening, AZmxFileThatCannotBeConvertedSaysWhyAndLeavesTheLens) {
    LensSystem lens;
    ASSERT_TRUE(lens.Load(BundledLensPath().c_str()));
    const std::size_t before = lens.elements.size();
    std::string why;
    EXPECT_FALSE(
        LoadLensFile(lens, zmx_fixtures::ZmxFixturePath("refused_mirror.zmx").c_str(), {}, why));
    EXPECT_EQ(why, "surface 4: a mirror (GLAS MIRROR): mirrors are not supported");
    EXPECT_EQ(lens.elements.size(), before);
    // With the glass it lacks, the one that needs an index opens.
    EXPECT_FALSE(
        LoadLensFile(lens, zmx_fixtures::ZmxFixturePath("unknown_glass.zmx").c_str(), {}, why));
    EXPECT_TRUE(LoadLensFile(lens, zmx_fixtures::ZmxFixturePath("unknown_glass.zmx").c_str(),
                             {{"BK7", 1.5168}}, why))
        << why;
}

TEST(LensOpening, GlassOptionsAreTakenOutOfTheArguments) {
    std::string a0 = "kavoptic", a1 = "--glass", a2 = "BK7=1.5168", a3 = "lens.zmx",
                a4 = "--glass=F2=1.62", a5 = "-display";
    // The arguments point into the strings above, which must outlive the array.
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), a5.data(), nullptr};
    int argc = 6;
    std::vector<GlassOverride> glasses;
    std::string why;
    ASSERT_TRUE(TakeGlassOptions(argc, argv, glasses, why)) << why;
    // Six arguments lose three: the two-word form takes two, the one-word form one.
    ASSERT_EQ(argc, 3);
    EXPECT_EQ(std::string(argv[1]), "lens.zmx");
    EXPECT_EQ(std::string(argv[2]), "-display");
    // The terminating null moves up with the arguments that stay.
    EXPECT_EQ(argv[3], nullptr);
    ASSERT_EQ(glasses.size(), 2u);
    EXPECT_EQ(glasses[0].name, "BK7");
    EXPECT_EQ(glasses[1].name, "F2");  // the one-word form: the name after "--glass="
    EXPECT_EQ(glasses[1].index, 1.62);

    // The option comes last, so no word follows to supply its value.
    std::string b0 = "kavoptic", b1 = "lens.zmx", b2 = "--glass";
    char* bad[] = {b0.data(), b1.data(), b2.data(), nullptr};
    int badCount = 3;
    EXPECT_FALSE(TakeGlassOptions(badCount, bad, glasses, why));
    EXPECT_EQ(why, "--glass needs NAME=INDEX");
}

}  // namespace
