// The lens description file: how tokens, comments and line breaks make rows, how rows become the
// element list, and when a load fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <ios>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "lens/lens_system.h"
#include "tests/support/lens_state.h"
#include "tests/support/temp_file.h"
#include "tests/support/test_paths.h"

using namespace std::string_literals;

namespace {

// The rows of tests/fixtures/five_rows.lens, one per line, without its comments.
const std::string kFiveRows =
    "50 2.5 1.5 20\n"
    "-80 1.0 1.0 20\n"
    "0 3.0 0 12\n"
    "-40 4.0 1.6 18\n"
    "60 40.0 1.0 18\n";

struct Loaded {
    bool ok = false;
    LensSystem lens;
};

Loaded LoadFile(const std::string& path) {
    Loaded result;
    result.ok = result.lens.Load(path.c_str());
    return result;
}

Loaded LoadContents(const std::string& contents) {
    const TempFile file(contents);
    return LoadFile(file.path());
}

// An element as the list should hold it.
struct Expected {
    bool isStop;
    float radius;
    float vertexZ;
    float refractiveIndex;
    float aperture;
};

void ExpectElement(const LensElement& e, const Expected& expected) {
    EXPECT_EQ(e.isStop, expected.isStop);
    EXPECT_EQ(e.radius, expected.radius);
    EXPECT_EQ(e.vertexZ, expected.vertexZ);
    EXPECT_EQ(e.refractiveIndex, expected.refractiveIndex);
    EXPECT_EQ(e.aperture, expected.aperture);
}

void ExpectElements(const LensSystem& lens, const std::vector<Expected>& expected) {
    SCOPED_TRACE(::testing::PrintToString(lens));
    ASSERT_EQ(lens.elements.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("element " + std::to_string(i));
        ExpectElement(lens.elements[i], expected[i]);
    }
}

}  // namespace

// Rows 5, 4, 3, 2, 1 in that order: each surface carries the index of the medium toward the
// object, the rearmost surface's own index is dropped, the front surface faces air.
TEST(LensFile, PlacesRowsByAccumulatedThicknessAndStoresThemImageSideFirst) {
    const Loaded loaded = LoadFile(FixturePath("five_rows.lens"));
    ASSERT_TRUE(loaded.ok);
    ExpectElements(loaded.lens, {
                                    {false, 60.0f, -10.5f, 1.6f, 18.0f},
                                    {false, -40.0f, -6.5f, 1.0f, 18.0f},
                                    {true, 0.0f, -3.5f, 0.0f, 12.0f},
                                    {false, -80.0f, -2.5f, 1.5f, 20.0f},
                                    {false, 50.0f, 0.0f, 1.0f, 20.0f},
                                });
}

// Each file reads exactly as its plain counterpart: rows come from the token stream, not from
// lines, and a lone "#" where a row would begin hides the rest of its line and nothing else.
struct EquivalentFiles {
    const char* name;
    std::string contents;
    std::string plain;
};

void PrintTo(const EquivalentFiles& files, std::ostream* os) { *os << files.name; }

class LensFileLayout : public ::testing::TestWithParam<EquivalentFiles> {};

TEST_P(LensFileLayout, LoadsAsItsPlainCounterpart) {
    const Loaded expected = LoadContents(GetParam().plain);
    ASSERT_TRUE(expected.ok);
    const Loaded actual = LoadContents(GetParam().contents);
    EXPECT_TRUE(actual.ok);
    EXPECT_TRUE(lens_state::SameElements(expected.lens, actual.lens));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LensFileLayout,
    ::testing::Values(
        EquivalentFiles{"AllOnOneLine",
                        "50 2.5 1.5 20 -80 1.0 1.0 20 0 3.0 0 12 -40 4.0 1.6 18 60 40.0 1.0 18\n",
                        kFiveRows},
        EquivalentFiles{"BrokenAcrossLines",
                        "50\n2.5 1.5\n20 -80 1.0\n1.0 20 0\n3.0\n\n0 12 -40 4.0 1.6\n18 60\n40.0 "
                        "1.0 18\n",
                        kFiveRows},
        EquivalentFiles{"EveryKindOfWhitespace",
                        "\t50\t2.5  1.5\v20\r\n\r\n   \n-80 1.0 1.0 20\f0 3.0 0 12\r\n-40 4.0 "
                        "1.6 18\r\n60 40.0 1.0 18\r\n",
                        kFiveRows},
        EquivalentFiles{"LoneHashHeader", "# radius thickness index aperture\n" + kFiveRows,
                        kFiveRows},
        EquivalentFiles{"HashAfterTheFourthValue",
                        "50 2.5 1.5 20 # front surface 1 2 3 4\n-80 1.0 1.0 20\n0 3.0 0 12 # "
                        "stop\n-40 4.0 1.6 18\n60 40.0 1.0 18 #\n",
                        kFiveRows},
        // Skipping more than the line end would lose the row that follows.
        EquivalentFiles{"HashAtTheVeryEndOfALine",
                        "50 2.5 1.5 20 #\n-80 1.0 1.0 20 #\n0 3.0 0 12\n#\n-40 4.0 1.6 18\n60 "
                        "40.0 1.0 18\n",
                        kFiveRows},
        // The "#" is the index 0; the next word is the aperture, and the words after it begin
        // the next row rather than being hidden.
        EquivalentFiles{"HashInTheThirdColumn",
                        "50 2.5 # 20 -80 1.0 1.0 20\n0 3.0 0 12\n-40 4.0 1.6 18\n60 40.0 1.0 18\n",
                        "50 2.5 0 20\n-80 1.0 1.0 20\n0 3.0 0 12\n-40 4.0 1.6 18\n60 40.0 1.0 "
                        "18\n"},
        EquivalentFiles{"HashInTheThirdColumnThenAWord",
                        "50 2.5 # front -80 1.0 1.0 20\n0 3.0 0 12\n-40 4.0 1.6 18\n60 40.0 1.0 "
                        "18\n",
                        "50 2.5 0 0\n-80 1.0 1.0 20\n0 3.0 0 12\n-40 4.0 1.6 18\n60 40.0 1.0 "
                        "18\n"},
        EquivalentFiles{"HashInTheSecondColumn",
                        "50 # 1.5 20\n-80 1.0 1.0 20\n0 3.0 0 12\n-40 4.0 1.6 18\n60 40.0 1.0 "
                        "18\n",
                        "50 0 1.5 20\n-80 1.0 1.0 20\n0 3.0 0 12\n-40 4.0 1.6 18\n60 40.0 1.0 "
                        "18\n"},
        EquivalentFiles{"FinalRowWithoutALineBreak",
                        "50 2.5 1.5 20\n-80 1.0 1.0 20\n0 3.0 0 12\n-40 4.0 1.6 18\n60 40.0 1.0 18",
                        kFiveRows},
        EquivalentFiles{"CommentWithoutALineBreakAtTheEnd", kFiveRows + "# the end", kFiveRows},
        EquivalentFiles{"TrailingCharactersAfterANumber",
                        "50mm 2.5mm 1.5nd 20mm\n-80 1.0 1.0 20\n0 3.0 0 12\n-40 4.0 1.6 18\n60 "
                        "40.0 1.0 18\n",
                        kFiveRows},
        EquivalentFiles{"SignsAndExponents",
                        "5e1 +2.5 15e-1 2.0E1\n-80 1.0 1.0 20\n0 3.0 0 12\n-40 4.0 1.6 18\n60 "
                        "40.0 1.0 18\n",
                        kFiveRows},
        EquivalentFiles{"WordReadsAsZero",
                        "50 2.5 1.5 20\n-80 1.0 air 20\n0 3.0 0 12\n-40 4.0 1.6 18\n60 40.0 1.0 "
                        "18\n",
                        "50 2.5 1.5 20\n-80 1.0 0 20\n0 3.0 0 12\n-40 4.0 1.6 18\n60 40.0 1.0 "
                        "18\n"},
        // A NUL byte belongs to the token but ends its number, as for the C conversion.
        EquivalentFiles{"NulInsideAToken",
                        "50\0xyz 2.5 1.5 20\n-80 1.0 1.0 20\n0 3.0 0 12\n-40 4.0 1.6 18\n60 "
                        "40.0 1.0 18\n"s,
                        kFiveRows},
        // Nothing lies behind the last surface to place, and the space there is air.
        EquivalentFiles{
            "LastRowThicknessAndIndexHaveNoEffect",
            "50 2.5 1.5 20\n-80 1.0 1.0 20\n0 3.0 0 12\n-40 4.0 1.6 18\n60 999 1.7 18\n",
            kFiveRows}),
    [](const ::testing::TestParamInfo<EquivalentFiles>& info) { return info.param.name; });

TEST(LensFile, GluedHashHeaderIsARowOfFourZerosAndFails) {
    const Loaded loaded = LoadFile(FixturePath("glued_header.lens"));
    EXPECT_FALSE(loaded.ok);
    EXPECT_TRUE(loaded.lens.elements.empty());
}

// A row of four zeros ends the load at once: the rows before it stay in file order, with the
// indices the file gave them, because the list is never reversed.
TEST(LensFile, RowOfFourZerosFailsAtThatRow) {
    for (const char* zeros : {"0 0 0 0", "-0 0.0 0e7 .0", "radius thickness index aperture"}) {
        SCOPED_TRACE(zeros);
        const Loaded loaded = LoadContents("50 2.5 1.5 20\n-80 1.0 1.0 20\n"s + zeros +
                                           "\n0 3.0 0 12\n-40 4.0 1.6 18\n60 40.0 1.0 18\n");
        EXPECT_FALSE(loaded.ok);
        ExpectElements(loaded.lens, {
                                        {false, 50.0f, 0.0f, 1.5f, 20.0f},
                                        {false, -80.0f, -2.5f, 1.0f, 20.0f},
                                    });
    }
}

TEST(LensFile, StopIsTheRowWithRadiusAndIndexZero) {
    // Radius 0, thickness 5, index 0, aperture 20: a 20 mm opening 5 mm in front of the next
    // surface.
    const Loaded stop = LoadContents("50 2 1.5 20\n0 5 0 20\n-80 3 1.6 18\n60 4 1 18\n70 1 1 18\n");
    ASSERT_TRUE(stop.ok);
    const LensElement* found = stop.lens.ApertureStop();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, &stop.lens.elements[3]);
    EXPECT_EQ(found->aperture, 20.0f);
    EXPECT_EQ(found->vertexZ, -2.0f);
    EXPECT_EQ(found->refractiveIndex, 0.0f);
    EXPECT_EQ(stop.lens.elements[2].vertexZ, found->vertexZ - 5.0f);

    // Radius 0 with an index is a flat-looking surface, not the stop.
    const Loaded surface =
        LoadContents("50 2 1.5 20\n0 5 1.5 20\n-80 3 1.6 18\n60 4 1 18\n70 1 1 18\n");
    ASSERT_TRUE(surface.ok);
    EXPECT_EQ(surface.lens.ApertureStop(), nullptr);
}

// A row cut short by the end of the file repeats its last value read for each missing one, with
// or without a line break after it. The repeated values of the rearmost row show in its
// aperture and in whether it becomes the stop; its thickness and index have no effect.
TEST(LensFile, RowCutShortByTheEndOfTheFileRepeatsItsLastValue) {
    const std::string firstFourRows = "50 2.5 1.5 20\n-80 1.0 1.0 20\n0 3.0 0 12\n-40 4.0 1.6 18\n";
    struct Case {
        const char* lastRow;
        bool loads;
        Expected rearmost;
    };
    const Case cases[] = {
        {"35 2", true, {false, 35.0f, -10.5f, 1.6f, 2.0f}},
        {"35 2\n", true, {false, 35.0f, -10.5f, 1.6f, 2.0f}},
        {"35", true, {false, 35.0f, -10.5f, 1.6f, 35.0f}},
        // Radius 0 and then 7, 7, 7: not the stop, which missing zeros would have made it.
        {"0 7", true, {false, 0.0f, -10.5f, 1.6f, 7.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastRow);
        const Loaded loaded = LoadContents(firstFourRows + c.lastRow);
        EXPECT_EQ(loaded.ok, c.loads);
        ASSERT_EQ(loaded.lens.elements.size(), 5u);
        ExpectElement(loaded.lens.elements.front(), c.rearmost);
        EXPECT_EQ(loaded.lens.ApertureStop(), &loaded.lens.elements[2]);
    }

    // "0 0" repeats its zero into a row of four zeros.
    const Loaded zeros = LoadContents(firstFourRows + "0 0");
    EXPECT_FALSE(zeros.ok);
    EXPECT_EQ(zeros.lens.elements.size(), 4u);
}

// Four rows are read and reversed, then refused; five make a lens.
TEST(LensFile, NeedsFiveRows) {
    const Loaded four = LoadFile(FixturePath("four_rows.lens"));
    EXPECT_FALSE(four.ok);
    ExpectElements(four.lens, {
                                  {false, -40.0f, -6.5f, 1.0f, 18.0f},
                                  {true, 0.0f, -3.5f, 0.0f, 12.0f},
                                  {false, -80.0f, -2.5f, 1.5f, 20.0f},
                                  {false, 50.0f, 0.0f, 1.0f, 20.0f},
                              });

    EXPECT_TRUE(LoadFile(FixturePath("five_rows.lens")).ok);

    for (const char* contents : {"", "\n\n", "# only a comment\n#\n# and another"}) {
        SCOPED_TRACE(::testing::PrintToString(contents));
        const Loaded loaded = LoadContents(contents);
        EXPECT_FALSE(loaded.ok);
        EXPECT_TRUE(loaded.lens.elements.empty());
    }
}

TEST(LensFile, LensWithoutAStopLoads) {
    const Loaded loaded =
        LoadContents("50 2.5 1.5 20\n-80 1 1 20\n40 3 1.6 18\n-40 4 1 18\n60 40 1 18\n");
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.lens.elements.size(), 5u);
    EXPECT_EQ(loaded.lens.ApertureStop(), nullptr);
}

TEST(LensFile, SecondLoadReplacesTheFirst) {
    const TempFile seven(
        "90 1 1.5 30\n-90 1 1 30\n0 1 0 10\n30 1 1.6 30\n-30 1 1 30\n20 1 1.7 "
        "30\n-20 1 1 30\n");
    const std::string five = FixturePath("five_rows.lens");
    const Loaded fiveAlone = LoadFile(five);
    const Loaded sevenAlone = LoadFile(seven.path());
    ASSERT_TRUE(fiveAlone.ok);
    ASSERT_TRUE(sevenAlone.ok);

    LensSystem lens;
    ASSERT_TRUE(lens.Load(seven.c_str()));
    ASSERT_TRUE(lens.Load(five.c_str()));
    EXPECT_TRUE(lens_state::SameElements(fiveAlone.lens, lens));
    ASSERT_TRUE(lens.Load(seven.c_str()));
    EXPECT_TRUE(lens_state::SameElements(sevenAlone.lens, lens));
}

TEST(LensFile, FileThatCannotBeOpenedLeavesTheListAsItWas) {
    Loaded loaded = LoadFile(FixturePath("five_rows.lens"));
    ASSERT_TRUE(loaded.ok);
    const LensSystem before = loaded.lens;
    EXPECT_FALSE(loaded.lens.Load(FixturePath("no_such_file.lens").c_str()));
    EXPECT_TRUE(lens_state::SameElements(before, loaded.lens));
}

// A directory opens but cannot be read; the file buffer reports that by throwing, which once
// escaped the loader and ended the program.
TEST(LensFile, DirectoryFailsWithoutThrowing) {
    const TempFile file(kFiveRows);
    const std::string directory = std::filesystem::path(file.path()).parent_path().string();
    LensSystem lens;
    bool ok = true;
    EXPECT_NO_THROW(ok = lens.Load(directory.c_str()));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(lens.elements.empty());
}

// Each token is converted to double as the C library does and only then rounded to float. The
// token lies just above the midpoint between 1 and the next float: the double rounds to that
// midpoint, which then rounds to even, 1; a direct conversion to float would give 1 + 2^-23.
TEST(LensFile, ConvertsToDoubleThenRoundsToFloat) {
    const Loaded loaded = LoadContents(
        "1.0000000596046447753906251 2.5 1.5 20\n-80 1 1 20\n0 3 0 12\n-40 4 1.6 "
        "18\n60 40 1 18\n");
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.lens.elements.back().radius, 1.0f);
}

// The running position is a float and each subtraction is rounded: ten thicknesses of 0.1 put
// the eleventh surface at the float sum -1.0000001, not at -1.
TEST(LensFile, PositionsAccumulateInFloat) {
    std::string contents;
    for (int row = 0; row < 11; ++row) contents += row == 5 ? "0 0.1 0 10\n" : "50 0.1 1.5 20\n";
    const Loaded loaded = LoadContents(contents);
    ASSERT_TRUE(loaded.ok);
    ASSERT_EQ(loaded.lens.elements.size(), 11u);
    EXPECT_EQ(loaded.lens.elements.front().vertexZ, -1.00000011920928955f);
    EXPECT_EQ(loaded.lens.elements[9].vertexZ, -0.1f);
    EXPECT_EQ(loaded.lens.elements.back().vertexZ, 0.0f);
}

TEST(LensFile, HundredThousandRowsLoad) {
    std::string contents;
    for (int row = 0; row < 100000; ++row)
        contents += row == 50000 ? "0 1 0 10\n" : "50 1 1.5 20\n";
    const Loaded loaded = LoadContents(contents);
    ASSERT_TRUE(loaded.ok);
    ASSERT_EQ(loaded.lens.elements.size(), 100000u);
    EXPECT_EQ(loaded.lens.elements.front().vertexZ, -99999.0f);
    EXPECT_EQ(loaded.lens.elements.back().vertexZ, 0.0f);
    EXPECT_EQ(loaded.lens.ApertureStop(), &loaded.lens.elements[49999]);
}

// The loader writes only the element list; every element starts enabled with its rim unset.
TEST(LensFile, LoadedElementsStartEnabledAndDerivedFieldsKeepTheirValues) {
    LensSystem lens;
    lens.frontFocalZ = 11.0f;
    lens.rearFocalZ = -12.0f;
    lens.frontPrincipalZ = 13.0f;
    lens.rearPrincipalZ = -14.0f;
    lens.exitPupil = Point(0.0f, 4.0f, -5.0f);
    lens.fStop = 2.8f;
    lens.maxFStop = 22.0f;
    lens.minFStop = 1.4f;
    lens.imageZ = -50.0f;
    lens.objectDistance = 2000.0f;
    ASSERT_TRUE(lens.Load(FixturePath("five_rows.lens").c_str()));

    for (const LensElement& e : lens.elements) {
        EXPECT_TRUE(e.enabled);
        EXPECT_EQ(e.rimZ, 0.0f);
        EXPECT_EQ(e.rimY, 0.0f);
    }
    EXPECT_EQ(lens.frontFocalZ, 11.0f);
    EXPECT_EQ(lens.rearFocalZ, -12.0f);
    EXPECT_EQ(lens.frontPrincipalZ, 13.0f);
    EXPECT_EQ(lens.rearPrincipalZ, -14.0f);
    EXPECT_EQ(lens.exitPupil.y, 4.0f);
    EXPECT_EQ(lens.exitPupil.z, -5.0f);
    EXPECT_EQ(lens.fStop, 2.8f);
    EXPECT_EQ(lens.maxFStop, 22.0f);
    EXPECT_EQ(lens.minFStop, 1.4f);
    EXPECT_EQ(lens.imageZ, -50.0f);
    EXPECT_EQ(lens.objectDistance, 2000.0f);
}

TEST(LensModel, ConstructionDefaults) {
    const LensElement e;
    EXPECT_FALSE(e.isStop);
    EXPECT_EQ(e.radius, 0.0f);
    EXPECT_EQ(e.vertexZ, 0.0f);
    EXPECT_EQ(e.refractiveIndex, 0.0f);
    EXPECT_EQ(e.aperture, 0.0f);
    EXPECT_TRUE(e.enabled);
    EXPECT_EQ(e.rimZ, 0.0f);
    EXPECT_EQ(e.rimY, 0.0f);

    const LensSystem lens;
    EXPECT_TRUE(lens.elements.empty());
    EXPECT_EQ(lens.frontFocalZ, 0.0f);
    EXPECT_EQ(lens.rearFocalZ, 0.0f);
    EXPECT_EQ(lens.frontPrincipalZ, 0.0f);
    EXPECT_EQ(lens.rearPrincipalZ, 0.0f);
    EXPECT_EQ(lens.exitPupil.x, 0.0f);
    EXPECT_EQ(lens.exitPupil.y, 0.0f);
    EXPECT_EQ(lens.exitPupil.z, 0.0f);
    EXPECT_EQ(lens.fStop, 1.0f);
    EXPECT_EQ(lens.maxFStop, 0.0f);
    EXPECT_EQ(lens.minFStop, 0.0f);
    EXPECT_EQ(lens.imageZ, 0.0f);
    EXPECT_EQ(lens.objectDistance, 100000.0f);
}

// Every lens shipped in lenses/ loads into a list that runs from the rear surface to the front
// surface at 0, with its stop.
TEST(BundledLenses, EveryLensLoadsWithItsStop) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SourcePath("lenses"))) {
        if (entry.path().extension() != ".lens") continue;
        ++count;
        SCOPED_TRACE(entry.path().filename().string());
        const Loaded loaded = LoadFile(entry.path().string());
        ASSERT_TRUE(loaded.ok);
        const std::vector<LensElement>& elements = loaded.lens.elements;
        EXPECT_GE(elements.size(), 5u);
        EXPECT_NE(loaded.lens.ApertureStop(), nullptr);
        EXPECT_EQ(elements.back().vertexZ, 0.0f);
        for (std::size_t i = 1; i < elements.size(); ++i) {
            EXPECT_LE(elements[i - 1].vertexZ, elements[i].vertexZ) << "element " << i;
        }
    }
    EXPECT_GT(count, 0);

    const Loaded standard = LoadFile(BundledLensPath());
    ASSERT_TRUE(standard.ok);
    EXPECT_EQ(standard.lens.elements.size(), 13u);
}

namespace {

// A stream that gives its text and then fails, as a device that breaks part-way does.
class FailingAfterText : public std::streambuf {
public:
    explicit FailingAfterText(std::string text) : text_(std::move(text)) {
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

protected:
    int_type underflow() override { throw std::ios_base::failure("the device broke"); }

private:
    std::string text_;
};

// The stream entry of the loader: a text read from memory loads exactly as the same text in a
// file, whatever the outcome, with the same reason; a stream that breaks part-way fails as a
// file that cannot be read whole does.
TEST(LensFile, AStreamLoadsAsTheSameTextInAFile) {
    const std::string longToken(2000, '7');
    const std::pair<const char*, std::string> cases[] = {
        {"five rows", kFiveRows},
        {"four rows", "50 2.5 1.5 20\n-80 1.0 1.0 20\n0 3.0 0 12\n-40 4.0 1.6 18\n"},
        {"a row of four zeros", "50 2.5 1.5 20\n0 0 0 0\n" + kFiveRows},
        {"comments and one line",
         "# radius ...\n50 2.5 1.5 20 -80 1 1 20 # rest\n0 3 0 12\n"
         "-40 4 1.6 18 60 40 1 18"},
        {"an asphere line", "# asphere: 4 -1 1e-5\n" + kFiveRows},
        {"an asphere line on the stop", "# asphere: 3 -1\n" + kFiveRows},
        {"a malformed asphere line", kFiveRows + "# asphere: 2 k\n50 1 1 1\n"},
        {"a token too long", "50 2.5 1.5 20\n" + longToken + "\n" + kFiveRows},
        {"a row cut short", kFiveRows + "35 2"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        const Loaded fromFile = LoadContents(text);
        Loaded fromStream;
        std::istringstream in(text);
        fromStream.ok = fromStream.lens.Load(in);
        EXPECT_EQ(fromStream.ok, fromFile.ok);
        EXPECT_TRUE(lens_state::SameElements(fromFile.lens, fromStream.lens));
        EXPECT_EQ(fromStream.lens.loadError, fromFile.lens.loadError);
    }

    FailingAfterText broken("50 2.5 1.5 20\n-80 1.0 1.0 20\n");
    std::istream in(&broken);
    LensSystem lens;
    bool ok = true;
    EXPECT_NO_THROW(ok = lens.Load(in));
    EXPECT_FALSE(ok);
    ExpectElements(lens, {
                             {false, -80.0f, -2.5f, 1.5f, 20.0f},
                             {false, 50.0f, 0.0f, 1.0f, 20.0f},
                         });
}

}  // namespace
