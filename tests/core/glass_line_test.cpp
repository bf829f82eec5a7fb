// The lens file's glass and abbe lines: which row's medium they give which dispersion, the lines
// that stay free text, the one-line reasons a bad one is refused with, the writer the loader
// reads back, and that the lines change nothing a lens computes at the d-line.
#include "lens/glass_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "lens/lens_system.h"
#include "paraxial/lens_preparation.h"
#include "tests/support/lens_state.h"
#include "tests/support/reference_optics.h"
#include "tests/support/temp_file.h"
#include "tests/support/test_paths.h"

namespace {

// Five rows: an N-BK7 element in front of the stop (row 3), an F2 element behind it.
const char* const kRows = "40 6 1.5168 30\n-200 8 1 30\n0 8 0 18\n200 6 1.62004 30\n-40 40 1 30\n";

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(GlassLensFile, LinesGiveTheirRowsTheGlassOrTheAbbeNumber) {
    const TempFile file("# glass: 1 N-BK7 SCHOTT\n" + std::string(kRows) +
                        "#  abbe:   4  36.37 \n");
    LensSystem lens;
    ASSERT_TRUE(lens.Load(file.c_str())) << lens.loadError;
    EXPECT_EQ(lens.loadError, "");
    ASSERT_EQ(lens.rowDispersion.size(), 5u);
    const MediumDispersion& crown = lens.rowDispersion[0];
    ASSERT_EQ(crown.source, MediumDispersion::Source::Glass);
    EXPECT_EQ(crown.glass->name, "N-BK7");
    EXPECT_EQ(crown.glass->catalogue, "SCHOTT");
    EXPECT_EQ(crown.nd, static_cast<double>(1.5168f));
    EXPECT_EQ(crown.Vd(), 64.17);
    const MediumDispersion& flint = lens.rowDispersion[3];
    ASSERT_EQ(flint.source, MediumDispersion::Source::Abbe);
    EXPECT_EQ(flint.glass, nullptr);
    EXPECT_EQ(flint.Vd(), 36.37);
    for (const std::size_t row : {1u, 2u, 4u}) {
        EXPECT_EQ(lens.rowDispersion[row].source, MediumDispersion::Source::Unknown) << row;
    }
    // The rows themselves are read as before.
    EXPECT_EQ(lens.elements.size(), 5u);
    EXPECT_EQ(lens.elements[4].radius, 40.0f);

    // A file without any line has none.
    const TempFile plain(kRows);
    ASSERT_TRUE(lens.Load(plain.c_str()));
    EXPECT_TRUE(lens.rowDispersion.empty());
}

// Names and catalogues are matched whatever their case; a name alone takes, of the catalogues
// that have it, the glass whose nd is nearest the row's index (SF11: Schott 1.784720, Hikari
// 1.784721); a table nd within 0.002 of the column is taken, the column staying the index.
TEST(GlassLensFile, NamesAreFoundAsTheRowsIndexSuggests) {
    const struct Case {
        const char* line;
        const char* index;  // of row 1
        const char* catalogue;
        const char* name;
    } cases[] = {
        {"# glass: 1 n-bk7 schott", "1.5168", "SCHOTT", "N-BK7"},
        {"# glass: 1 N-BK7", "1.5168", "SCHOTT", "N-BK7"},
        {"# glass: 1 SF11", "1.78472", "SCHOTT", "SF11"},
        {"# glass: 1 SF11", "1.784721", "HIKARI", "SF11"},
        {"# glass: 1 SF11 HIKARI", "1.78472", "HIKARI", "SF11"},
        {"# glass: 1 N-BK7 SCHOTT", "1.5187", "SCHOTT", "N-BK7"},
        {"# glass: 1 N-BK7 SCHOTT", "1.5149", "SCHOTT", "N-BK7"},
        {"# glass: 1 BK10 LZOS", "1.568891", "LZOS", "BK10"},  // no formula: its table Vd
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " on " + c.index);
        const TempFile file(std::string(c.line) + "\n40 6 " + c.index +
                            " 30\n-200 8 1 30\n0 8 0 18\n200 6 1.6 30\n-40 40 1 30\n");
        LensSystem lens;
        ASSERT_TRUE(lens.Load(file.c_str())) << lens.loadError;
        const MediumDispersion& d = lens.rowDispersion.at(0);
        ASSERT_EQ(d.source, MediumDispersion::Source::Glass);
        EXPECT_EQ(d.glass->catalogue, c.catalogue);
        EXPECT_EQ(d.glass->name, c.name);
        EXPECT_EQ(d.nd, static_cast<double>(std::stof(c.index)));
    }
}

// Comment lines that are not glass or abbe lines stay comments: a first word after the colon
// that is no number makes the line free text, as such header lines always were.
TEST(GlassLensFile, OtherCommentsAreNotGlassLines) {
    const char* const comments[] = {
        "# glass: BK7 and SF1, as the book prints them\n",
        "# glass: none\n",
        "# abbe: see the patent's table\n",
        "# Glass: 1 N-BK7\n",
        "# glass 1 N-BK7\n",
        "# glasses: 1 N-BK7\n",
        "# abbe numbers: 1 64.17\n",
        "# glass of zero thickness\n",
    };
    for (const char* comment : comments) {
        SCOPED_TRACE(comment);
        const TempFile file(comment + std::string(kRows));
        LensSystem lens;
        ASSERT_TRUE(lens.Load(file.c_str())) << lens.loadError;
        EXPECT_TRUE(lens.rowDispersion.empty());
        EXPECT_EQ(lens.elements.size(), 5u);
    }
}

// Every refused line gives its reason, on the line the programs print after "Cannot open the
// lens file: PATH."; the message quotes the line with single blanks.
TEST(GlassLensFile, BadLinesAreRefusedWithTheirReason) {
    struct Case {
        const char* lines;
        const char* reason;
        const char* rows = kRows;
    };
    const Case cases[] = {
        {"# glass:", "Glass line \"# glass:\": no row number."},
        {"# abbe:", "Abbe line \"# abbe:\": no row number."},
        {"# glass: 1", "Glass line \"# glass: 1\": no glass name after the row."},
        {"# glass: 1 N-BK7 SCHOTT melt",
         "Glass line \"# glass: 1 N-BK7 SCHOTT melt\": more than a glass name and its catalogue "
         "after the row."},
        {"# glass: 0 N-BK7",
         "Glass line \"# glass: 0 N-BK7\": \"0\" is not a row number (rows count from 1, the "
         "front row)."},
        {"# abbe: 1.5 60",
         "Abbe line \"# abbe: 1.5 60\": \"1.5\" is not a row number (rows count from 1, the "
         "front row)."},
        {"# glass: 6 N-BK7",
         "Glass line \"# glass: 6 N-BK7\": row 6 does not exist (the file has 5 rows)."},
        {"# abbe: 99999999999999999999 60",
         "Abbe line \"# abbe: 99999999999999999999 60\": row 99999999999999999999 does not exist "
         "(the file has 5 rows)."},
        {"# glass: 3 N-BK7",
         "Glass line \"# glass: 3 N-BK7\": row 3 is the aperture stop, which is not a medium."},
        {"# abbe: 3 60",
         "Abbe line \"# abbe: 3 60\": row 3 is the aperture stop, which is not a medium."},
        {"# glass: 2 N-BK7",
         "Glass line \"# glass: 2 N-BK7\": row 2 is air (index 1), which has no glass."},
        {"# abbe: 5 60",
         "Abbe line \"# abbe: 5 60\": row 5 is air (index 1), which has no Abbe number."},
        {"# glass: 1 N-BK8",
         "Glass line \"# glass: 1 N-BK8\": glass N-BK8 is not in the glass table (nearest: "
         "BK8 (LZOS), K8 (LZOS), N-BK7 (SCHOTT), E-BK7 (HIKARI), H-BAK8 (CDGM))."},
        {"# glass: 1 N-BK7 OHARA",
         "Glass line \"# glass: 1 N-BK7 OHARA\": glass N-BK7 is not in catalogue OHARA (it is in: "
         "N-BK7 (SCHOTT))."},
        {"# glass: 1 N-BK7 SCHOT",
         "Glass line \"# glass: 1 N-BK7 SCHOT\": catalogue SCHOT is not in the glass table, which "
         "has AMI, CDGM, HIKARI, HOYA, LZOS, MISC, OHARA, SCHOTT, SUMITA, VITRON."},
        {"# glass: 1 F2 SCHOTT",
         "Glass line \"# glass: 1 F2 SCHOTT\": row 1's index 1.5168 differs from the nd 1.62004 "
         "of F2 (SCHOTT) by 0.1032, more than 0.002."},
        {"# glass: 1 N-BK7 SCHOTT",
         "Glass line \"# glass: 1 N-BK7 SCHOTT\": row 1's index 1.5189 differs from the nd "
         "1.5168 of N-BK7 (SCHOTT) by 0.0021, more than 0.002.",
         "40 6 1.5189 30\n-200 8 1 30\n0 8 0 18\n200 6 1.62004 30\n-40 40 1 30\n"},
        {"# glass: 1 N-BK7\n# abbe: 1 64",
         "Abbe line \"# abbe: 1 64\": row 1 already has a \"glass:\" line."},
        {"# abbe: 4 36\n# glass: 4 F2",
         "Glass line \"# glass: 4 F2\": row 4 already has an \"abbe:\" line."},
        {"# glass: 4 F2\n# glass: 4 F2",
         "Glass line \"# glass: 4 F2\": row 4 already has a \"glass:\" line."},
        {"# abbe: 1",
         "Abbe line \"# abbe: 1\": one value expected after the row, the Abbe number vd."},
        {"# abbe: 1 64 0.5349",
         "Abbe line \"# abbe: 1 64 0.5349\": one value expected after the row, the Abbe number "
         "vd."},
        {"# abbe: 1 64,2",
         "Abbe line \"# abbe: 1 64,2\": the Abbe number \"64,2\" is not a number."},
        {"# abbe: 1 inf", "Abbe line \"# abbe: 1 inf\": the Abbe number \"inf\" is not a number."},
        {"# abbe: 1 9.9",
         "Abbe line \"# abbe: 1 9.9\": the Abbe number 9.9 is out of range (10 to 120, those of "
         "optical glasses)."},
        {"# abbe: 1 -64",
         "Abbe line \"# abbe: 1 -64\": the Abbe number -64 is out of range (10 to 120, those of "
         "optical glasses)."},
        {"# abbe: 1 120.5",
         "Abbe line \"# abbe: 1 120.5\": the Abbe number 120.5 is out of range (10 to 120, those "
         "of optical glasses)."},
        {"# abbe: 1 60",
         "Abbe line \"# abbe: 1 60\": row 1's index 0.9 is no glass's: a glass has a finite "
         "index above 1.",
         "40 6 0.9 30\n-200 8 1 30\n0 8 0 18\n200 6 1.62004 30\n-40 40 1 30\n"},
        {"# abbe: 1 60",
         "Abbe line \"# abbe: 1 60\": row 1's index inf is no glass's: a glass has a finite "
         "index above 1.",
         "40 6 inf 30\n-200 8 1 30\n0 8 0 18\n200 6 1.62004 30\n-40 40 1 30\n"},
        {"# glass: 1 N-BK7",
         "Glass line \"# glass: 1 N-BK7\": row 1's index nan is no glass's: a glass has a "
         "finite index above 1.",
         "40 6 nan 30\n-200 8 1 30\n0 8 0 18\n200 6 1.62004 30\n-40 40 1 30\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        const TempFile file(c.rows + std::string(c.lines) + "\n");
        LensSystem lens;
        EXPECT_FALSE(lens.Load(file.c_str()));
        EXPECT_EQ(lens.loadError, c.reason);
        EXPECT_TRUE(lens.rowDispersion.empty());
        // The next load of a good file clears the reason.
        const TempFile good(kRows);
        EXPECT_TRUE(lens.Load(good.c_str()));
        EXPECT_EQ(lens.loadError, "");
    }
    // A line too long to be looked at whole.
    const TempFile longLine(std::string(kRows) + "# glass: 1 " + std::string(1100, 'A') + "\n");
    LensSystem lens;
    EXPECT_FALSE(lens.Load(longLine.c_str()));
    EXPECT_EQ(lens.loadError, "A glass or abbe line is longer than 1024 characters.");
}

// Without the glass table a glass line cannot be taken; abbe lines need none.
TEST(GlassLensFile, GlassLinesNeedTheTableAndAbbeLinesDoNot) {
    std::vector<LensElement> rows(5);
    rows[0].refractiveIndex = 1.5168f;
    rows[1].refractiveIndex = 1.0f;
    GlassLine glass;
    std::string error;
    ASSERT_EQ(ParseGlassLine(" glass: 1 N-BK7", glass, error), GlassLineParse::Glass);
    std::vector<MediumDispersion> dispersion;
    EXPECT_FALSE(ApplyGlassLines({glass}, rows, nullptr, dispersion, error));
    EXPECT_EQ(error,
              "Glass line \"# glass: 1 N-BK7\": the glass table (glass/optical_glass.tsv) was not "
              "found.");
    GlassLine abbe;
    ASSERT_EQ(ParseGlassLine(" abbe: 1 64.17", abbe, error), GlassLineParse::Glass);
    ASSERT_TRUE(ApplyGlassLines({abbe}, rows, nullptr, dispersion, error));
    ASSERT_EQ(dispersion.size(), 5u);
    EXPECT_EQ(dispersion[0].source, MediumDispersion::Source::Abbe);
}

// The writer's lines, read back by the loader, name the same glass and Abbe number.
TEST(GlassLensFile, WrittenLinesReadBackTheSameDispersion) {
    GlassTable table;
    ASSERT_TRUE(table.Load(SourcePath("glass/optical_glass.tsv")));
    const Glass* f2 = table.FindIn("F2", "SCHOTT");
    ASSERT_NE(f2, nullptr);
    EXPECT_EQ(FormatGlassLine(4, *f2), "# glass: 4 F2 SCHOTT\n");
    EXPECT_EQ(FormatAbbeLine(1, 64.17), "# abbe: 1 64.17\n");
    const TempFile file(FormatAbbeLine(1, 64.17) + kRows + FormatGlassLine(4, *f2));
    LensSystem lens;
    ASSERT_TRUE(lens.Load(file.c_str())) << lens.loadError;
    EXPECT_EQ(lens.rowDispersion.at(0).Vd(), 64.17);
    ASSERT_NE(lens.rowDispersion.at(3).glass, nullptr);
    EXPECT_EQ(lens.rowDispersion.at(3).glass->catalogue, "SCHOTT");
    EXPECT_EQ(lens.rowDispersion.at(3).glass->name, "F2");
}

// Every bundled lens, with its glass and abbe lines and without them: the same elements and,
// readied as at start-up, the same numbers bit for bit; and the rows a four-column reader sees
// are the same.
TEST(GlassLensFile, TheLinesChangeNothingALensComputesAtTheDLine) {
    for (const std::string& path : BundledLensPaths()) {
        SCOPED_TRACE(path);
        std::istringstream in(ReadText(path));
        std::string stripped;
        int lines = 0;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("# glass: ", 0) == 0 || line.rfind("# abbe: ", 0) == 0) {
                ++lines;
                continue;
            }
            stripped += line + "\n";
        }
        EXPECT_GT(lines, 0) << "a bundled lens without glass or abbe lines";
        const TempFile without(stripped);
        LensSystem with, plain;
        ASSERT_TRUE(with.Load(path.c_str())) << with.loadError;
        ASSERT_TRUE(plain.Load(without.c_str()));
        EXPECT_FALSE(with.rowDispersion.empty());
        ASSERT_EQ(PrepareLens(with, 2000.0f), PreparationResult::Ready);
        ASSERT_EQ(PrepareLens(plain, 2000.0f), PreparationResult::Ready);
        lens_state::ExpectSameLens(plain, with);

        const std::vector<reference::Row> a = reference::ReadRows(path);
        const std::vector<reference::Row> b = reference::ReadRows(without.path());
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].index, b[i].index) << i;
    }
}

// A control character in a bad glass or abbe line is shown escaped (\xHH) in the reason, which
// stays one plain line.
TEST(GlassLensFile, ControlCharactersInABadLineAreShownEscaped) {
    const struct Case {
        const char* line;
        const char* reasonStart;
    } cases[] = {
        {"# abbe: 1 64\x01",
         "Abbe line \"# abbe: 1 64\\x01\": the Abbe number \"64\\x01\" is not a "
         "number."},
        {"# glass: 1 N-BK7\x1b",
         "Glass line \"# glass: 1 N-BK7\\x1B\": glass N-BK7\\x1B is not in the glass table "
         "(nearest: "},
        {"# glass: 1 N-BK7 SCH\x7fOTT",
         "Glass line \"# glass: 1 N-BK7 SCH\\x7FOTT\": catalogue SCH\\x7FOTT is not in the glass "
         "table, which has "},
        {"# glass: 1 N-BK8\x02 SCHOTT",
         "Glass line \"# glass: 1 N-BK8\\x02 SCHOTT\": glass N-BK8\\x02 is not in catalogue "
         "SCHOTT (nearest: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reasonStart);
        const TempFile file(std::string(kRows) + c.line + "\n");
        LensSystem lens;
        EXPECT_FALSE(lens.Load(file.c_str()));
        EXPECT_EQ(lens.loadError.substr(0, std::string(c.reasonStart).size()), c.reasonStart);
        for (const char ch : lens.loadError) {
            const unsigned char u = static_cast<unsigned char>(ch);
            EXPECT_FALSE(u < 0x20 || u == 0x7F) << static_cast<int>(u);
        }
    }
}

// The loader's stream entry reads glass and abbe lines as a file: the same dispersion, the same
// reason for a bad line.
TEST(GlassLensFile, AStreamGivesTheSameDispersionAsAFile) {
    const std::string texts[] = {
        "# glass: 1 N-BK7 SCHOTT\n" + std::string(kRows) + "# abbe: 4 36.37\n",
        std::string(kRows) + "# glass: 2 N-BK7\n",
        std::string(kRows) + "# abbe: 4 9\n",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const TempFile file(text);
        LensSystem fromFile, fromStream;
        const bool fileOk = fromFile.Load(file.c_str());
        std::istringstream in(text);
        EXPECT_EQ(fromStream.Load(in), fileOk);
        EXPECT_EQ(fromStream.loadError, fromFile.loadError);
        EXPECT_TRUE(lens_state::SameElements(fromFile, fromStream));
        ASSERT_EQ(fromStream.rowDispersion.size(), fromFile.rowDispersion.size());
        for (std::size_t i = 0; i < fromFile.rowDispersion.size(); ++i) {
            EXPECT_EQ(fromStream.rowDispersion[i].source, fromFile.rowDispersion[i].source) << i;
            EXPECT_EQ(fromStream.rowDispersion[i].glass, fromFile.rowDispersion[i].glass) << i;
            EXPECT_EQ(fromStream.rowDispersion[i].Vd(), fromFile.rowDispersion[i].Vd()) << i;
        }
    }
}
