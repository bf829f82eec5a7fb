// The three programs on .zmx files, run as a user runs them: kavoptic-convert both ways,
// kavoptic-report and the viewer opening a .zmx directly (known by its content), and each of
// them refusing a file it cannot convert with the usual message and one line saying why.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_file.h"
#include "tests/support/test_paths.h"
#include "tests/support/zmx_fixtures.h"

namespace {

using zmx_fixtures::ZmxFixturePath;

// Checks the converter, the report and the viewer as child processes, by exit status, standard
// output and standard error. RunProgram puts the executable in front of the arguments, because
// RunProcess takes the whole command line as one list. A refused file gives status 1 from the
// converter and the report and a faulty command line gives 2, while the viewer gives 255 for both
// and writes its message to standard output. A viewer that opens its lens keeps running, so those
// tests call RunProcessUntilOutput instead. Checks of the form rfind(text, 0) == 0 mean "starts
// with", since a search from position 0 can match nowhere else.
ProcessResult RunProgram(const char* program, std::vector<std::string> args) {
    args.insert(args.begin(), program);
    return RunProcess(args);
}

// A round trip: each lens is exported to .zmx, then the report on the export is compared with the
// report on the lens itself, both at f/8. The parsed JSON is compared, so layout does not matter,
// but numbers must be equal with no tolerance.
TEST(ZmxPrograms, EveryBundledLensExportedGivesTheSameReport) {
    for (const std::string& lens : BundledLensPaths()) {
        SCOPED_TRACE(lens);
        const TempFile zmx("", "exported.zmx");
        const ProcessResult exported =
            RunProgram(KAVOPTIC_CONVERT_EXE, {"--to", "zmx", lens, zmx.path()});
        // A failed export leaves nothing to compare. The assertion returns from the whole test, so
        // the lenses after a failing one are not tried.
        ASSERT_EQ(exported.exitStatus, 0) << exported.err;
        EXPECT_EQ(exported.out, "");

        const ProcessResult original = RunProgram(KAVOPTIC_REPORT_EXE, {"--fstop", "8", lens});
        const ProcessResult again = RunProgram(KAVOPTIC_REPORT_EXE, {"--fstop", "8", zmx.path()});
        ASSERT_EQ(original.exitStatus, 0) << original.err;
        ASSERT_EQ(again.exitStatus, 0) << again.err;
        EXPECT_EQ(nlohmann::json::parse(again.out), nlohmann::json::parse(original.out));
    }
}

TEST(ZmxPrograms, ConvertWritesTheLensToAFileOrToStandardOutput) {
    const std::string input = ZmxFixturePath("cooke_triplet_model_glass.zmx");
    // With no --to and no output path, the converter reads a .zmx and prints the lens text.
    const ProcessResult toStdout = RunProgram(KAVOPTIC_CONVERT_EXE, {input});
    ASSERT_EQ(toStdout.exitStatus, 0) << toStdout.err;
    EXPECT_EQ(toStdout.err, "");
    // The header names the input by its file name alone, without the directory that was passed in.
    EXPECT_EQ(toStdout.out.rfind("# converted by kavoptic-convert from "
                                 "cooke_triplet_model_glass.zmx (UTF-8, ",
                                 0),
              0u);
    EXPECT_EQ(zmx_fixtures::RowsOf(toStdout.out).size(), 7u);

    const TempFile output("", "triplet.lens");
    const ProcessResult toFile = RunProgram(KAVOPTIC_CONVERT_EXE, {input, output.path()});
    ASSERT_EQ(toFile.exitStatus, 0) << toFile.err;
    EXPECT_EQ(toFile.out, "");
    // Two separate runs must give the same bytes, so the text may depend neither on where it is
    // written nor on anything that changes from run to run.
    EXPECT_EQ(zmx_fixtures::ReadBytes(output.path()), toStdout.out);

    // The written lens opens in the report as the .zmx itself does.
    const ProcessResult fromLens = RunProgram(KAVOPTIC_REPORT_EXE, {output.path()});
    const ProcessResult fromZmx = RunProgram(KAVOPTIC_REPORT_EXE, {input});
    ASSERT_EQ(fromZmx.exitStatus, 0) << fromZmx.err;
    // The raw text is compared here, not the parsed JSON. The two inputs have different paths, so
    // a report that printed its input's path would fail.
    EXPECT_EQ(fromZmx.out, fromLens.out);
    EXPECT_EQ(nlohmann::json::parse(fromZmx.out)["elements"], 7);
}

TEST(ZmxPrograms, ConvertRefusesWithTheReasonAndItsStatus) {
    struct Case {
        std::vector<std::string> args;
        // 1 when the file itself cannot be converted, 2 when the command line is wrong.
        int status;
        // Only the start has to match, which lets the usage text follow the first line without
        // being spelled out here.
        std::string errStart;
    };
    const std::string mirror = ZmxFixturePath("catadioptric_US5331467.zmx");
    // The bundled lens is refused because the default direction expects a .zmx; its message points
    // to --to zmx. In the case with "a" and "b", the mirror file is the input and "a" the output,
    // so "b" is the first argument too many. The mirror file would be refused with status 1, so
    // the status 2 cases that pass it also show that a wrong command line is reported ahead of the
    // file's own fault.
    const Case cases[] = {
        {{mirror},
         1,
         "kavoptic-convert: cannot convert " + mirror +
             ": surface 4: a mirror (GLAS MIRROR): mirrors are not supported\n"},
        {{BundledLensPath()},
         1,
         "kavoptic-convert: cannot convert " + BundledLensPath() +
             ": not a .zmx lens file (for a lens file, use --to zmx)\n"},
        {{"/nonexistent.zmx"},
         1,
         "kavoptic-convert: cannot convert /nonexistent.zmx: the file cannot be read\n"},
        {{}, 2, "kavoptic-convert: no input file given\nUsage: kavoptic-convert"},
        {{"--frobnicate", mirror}, 2, "kavoptic-convert: unknown option '--frobnicate'\n"},
        {{"--to", "pdf", mirror}, 2, "kavoptic-convert: --to needs lens or zmx, not 'pdf'\n"},
        {{mirror, "a", "b"}, 2, "kavoptic-convert: unexpected argument 'b'\n"},
        {{"--glass", "BK7", mirror}, 2, "kavoptic-convert: --glass needs NAME=INDEX, not 'BK7'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errStart);
        const ProcessResult run = RunProgram(KAVOPTIC_CONVERT_EXE, c.args);
        EXPECT_EQ(run.exitStatus, c.status);
        EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u) << run.err;
        // Standard output may be piped into a lens file, so a refusal has to leave it empty.
        EXPECT_EQ(run.out, "");
    }
    // Help that was asked for goes to standard output with status 0, whereas a missing input puts
    // the usage on standard error after the complaint, with status 2.
    const ProcessResult help = RunProgram(KAVOPTIC_CONVERT_EXE, {"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.out.rfind("Usage: kavoptic-convert [--glass NAME=INDEX]... INPUT.zmx", 0), 0u);
}

TEST(ZmxPrograms, ReportSaysWhyAZmxCannotBeOpenedAndTakesTheMissingGlass) {
    const std::string camera = ZmxFixturePath("aspheric_camera_lens_US8427765.zmx");
    const ProcessResult refused = RunProgram(KAVOPTIC_REPORT_EXE, {camera});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.out, "");
    const std::string first = "Cannot open the lens file: " + camera + ".\n";
    // Must stop the test on failure: the substr below starts at first.size() and throws if the
    // message is shorter than that.
    ASSERT_EQ(refused.err.rfind(first, 0), 0u) << refused.err;
    const std::string why = refused.err.substr(first.size());
    EXPECT_EQ(why.rfind("surface 3: glass L-TIM28_MOLD is not in the glass table", 0), 0u) << why;
    // Exactly one newline, so the reason stays on a single line.
    EXPECT_EQ(std::count(why.begin(), why.end(), '\n'), 1);

    // The same file opens once the missing glass has an index, which shows that this glass was the
    // only obstacle.
    const ProcessResult opened =
        RunProgram(KAVOPTIC_REPORT_EXE, {"--glass", "L-TIM28_MOLD=1.68948", camera});
    ASSERT_EQ(opened.exitStatus, 0) << opened.err;
    const auto report = nlohmann::json::parse(opened.out);
    EXPECT_EQ(report["elements"], 11);
    // The tolerances are about 1% for the focal length (30.5 to 31.1) and 10% for the f-number
    // (1.89 to 2.31).
    EXPECT_NEAR(report["focalLength"].get<double>(), 30.8, 0.3);
    EXPECT_NEAR(report["minFStop"].get<double>(), 2.1, 0.21);

    // An empty name is malformed even with a valid index after it. The status is 2 and not the 1
    // of the missing glass, so the option is judged before the lens is.
    const ProcessResult malformed = RunProgram(KAVOPTIC_REPORT_EXE, {"--glass", "=1.5", camera});
    EXPECT_EQ(malformed.exitStatus, 2);
    EXPECT_EQ(malformed.err.rfind("kavoptic-report: --glass needs NAME=INDEX, not '=1.5'\n", 0),
              0u);
}

// The export refuses, with status 1 and the row and its reason, a lens it cannot write as a
// .zmx file that the import reads back, and writes no file.
TEST(ZmxPrograms, ConvertRefusesToWriteAZmxTheImportWouldNotReadBack) {
    const std::string lens = FixturePath("export_refused/index_above_four.lens");
    const TempFile output("", "never.zmx");
    // The path must be free before the run; otherwise the check at the end could not tell a file
    // the converter wrote from one that was there already.
    std::filesystem::remove(output.path());
    const ProcessResult run =
        RunProgram(KAVOPTIC_CONVERT_EXE, {"--to", "zmx", lens, output.path()});
    EXPECT_EQ(run.exitStatus, 1);
    // The whole of standard error is compared, so no second message may follow the reason.
    EXPECT_EQ(run.err, "kavoptic-convert: cannot convert " + lens +
                           ": row 4: the index 5 is not one the import takes (1 to 4)\n");
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(output.path()));
}

// Each case of the import opens, or is refused with its reason on the line after "Cannot open
// the lens file", alike in the report and in kavoptic-convert.
struct OpeningCase {
    const char* fixture;
    // Complete command-line arguments, option names included, placed ahead of the path.
    std::vector<std::string> glasses;
    const char* refusalStart;  // "" when it opens
};

// Some fixtures appear twice, refused on their own and opened with --glass, so the pair shows that
// the given index is what makes the difference. The stale-indices case passes its two glasses in
// both spellings, "--glass NAME=INDEX" and "--glass=NAME=INDEX".
const OpeningCase kOpeningCases[] = {
    {"refused_stale_indices_cooke.zmx", {}, "the file's stored indices are out of date: "},
    {"refused_stale_indices_cooke.zmx", {"--glass", "LASFN30=1.8033", "--glass=LASF32=1.8034"}, ""},
    {"refused_afocal_relay.zmx", {}, "the lens is afocal: "},
    {"refused_f2_in_no_listed_catalogue.zmx", {}, "surface 1: glass F2 is in none of "},
    {"refused_f2_in_no_listed_catalogue.zmx", {"--glass", "F2=1.62004"}, ""},
    {"refused_image_in_glass.zmx", {}, "surface 5, the last in front of the image, has WATER"},
    {"glass_on_image_surface.zmx", {}, ""},
    {"glass_name_spellings.zmx", {}, ""},
    {"f2_without_gcat.zmx", {}, ""},
    {"stop_without_diam_85mm.zmx", {}, ""},
    {"four_rows_padded.zmx", {}, ""},
};

TEST(ZmxPrograms, TheImportsCasesOpenOrAreRefusedAlikeInTheReportAndTheConverter) {
    for (const OpeningCase& c : kOpeningCases) {
        const std::string path = ZmxFixturePath(c.fixture);
        SCOPED_TRACE(path);
        // Both programs get the identical argument list, so a difference in outcome can only come
        // from the programs.
        std::vector<std::string> args = c.glasses;
        args.push_back(path);
        const ProcessResult report = RunProgram(KAVOPTIC_REPORT_EXE, args);
        const ProcessResult convert = RunProgram(KAVOPTIC_CONVERT_EXE, args);
        if (*c.refusalStart == '\0') {
            EXPECT_EQ(report.exitStatus, 0) << report.err;
            EXPECT_EQ(convert.exitStatus, 0) << convert.err;
            // Opening is not enough: the report must also carry no "afocal" key.
            EXPECT_EQ(nlohmann::json::parse(report.out).count("afocal"), 0u);
            continue;
        }
        EXPECT_EQ(report.exitStatus, 1);
        const std::string first = "Cannot open the lens file: " + path + ".\n";
        ASSERT_EQ(report.err.rfind(first, 0), 0u) << report.err;
        const std::string why = report.err.substr(first.size());
        EXPECT_EQ(why.rfind(c.refusalStart, 0), 0u) << why;
        EXPECT_EQ(std::count(why.begin(), why.end(), '\n'), 1);
        EXPECT_EQ(convert.exitStatus, 1);
        // Here why still ends in its newline, so the converter must repeat the report's reason
        // byte for byte and add nothing but its own prefix.
        EXPECT_EQ(convert.err, "kavoptic-convert: cannot convert " + path + ": " + why);
    }
    // The 85 mm whose stop has no DIAM opens at the f-number of the lens file it came from.
    const auto fromZmx = nlohmann::json::parse(
        RunProgram(KAVOPTIC_REPORT_EXE, {ZmxFixturePath("stop_without_diam_85mm.zmx")}).out);
    const auto fromLens =
        nlohmann::json::parse(RunProgram(KAVOPTIC_REPORT_EXE, {BundledLensPath()}).out);
    // Compared as exact JSON values, without a tolerance.
    EXPECT_EQ(fromZmx["minFStop"], fromLens["minFStop"]);
}

#ifdef KAVOPTIC_VIEWER_EXE  // built with the viewer
TEST(ZmxPrograms, ViewerRefusesAZmxWithStaleIndicesAndOpensItWithTheGlassesGiven) {
    const std::string cooke = ZmxFixturePath("refused_stale_indices_cooke.zmx");
    const ProcessResult refused = RunProgram(KAVOPTIC_VIEWER_EXE, {cooke});
    EXPECT_EQ(refused.exitStatus, 255);
    // The viewer prints its banner first, so only the end of its output is compared. The message
    // names the glass whose stored index disagrees (1.62004 against 1.72825) and ends with the
    // options that would supply the two glasses the table lacks.
    const std::string tail = "Cannot open the lens file: " + cooke +
                             ".\nthe file's stored indices are out of date: SF10 (surface 3) "
                             "stores nd 1.62004 where the glass table has 1.72825 (SCHOTT); so the "
                             "stored indices of LASFN30 (surface 1) and LASF32 (surface 6), which "
                             "the glass table lacks, cannot be trusted; give them with --glass "
                             "LASFN30=INDEX --glass LASF32=INDEX\n";
    // Guards the subtraction below: the sizes are unsigned, so a shorter output would wrap round
    // to a huge position and substr would throw.
    ASSERT_GE(refused.out.size(), tail.size());
    EXPECT_EQ(refused.out.substr(refused.out.size() - tail.size()), tail);

    // The text waited for is the rule and blank line that close the banner.
    const ProcessResult opened = RunProcessUntilOutput(
        {KAVOPTIC_VIEWER_EXE, "--glass", "LASFN30=1.8033", "--glass", "LASF32=1.8034", cooke},
        "---------------------------------------------\n\n", 3.0, 60.0);
    EXPECT_TRUE(opened.killedAfterOutput) << opened.out << opened.err;
    // A refusal is printed after the banner, so seeing the banner's end does not yet prove that
    // the lens opened.
    EXPECT_EQ(opened.out.find("Cannot open"), std::string::npos) << opened.out;
}

TEST(ZmxPrograms, ViewerRefusesAZmxItCannotConvertAfterTheBanner) {
    const std::string mirror = ZmxFixturePath("catadioptric_US5331467.zmx");
    const ProcessResult run = RunProgram(KAVOPTIC_VIEWER_EXE, {mirror});
    EXPECT_EQ(run.exitStatus, 255);
    EXPECT_EQ(run.out.rfind("---------------------------------------------\n", 0), 0u);
    // The expected tail begins with the banner's closing rule, so nothing may be printed between
    // the banner and the refusal.
    const std::string tail =
        "---------------------------------------------\n\n"
        "Cannot open the lens file: " +
        mirror +
        ".\n"
        "surface 4: a mirror (GLAS MIRROR): mirrors are not supported\n";
    ASSERT_GE(run.out.size(), tail.size());
    EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail);

    // A --glass with no value after it is refused before the banner: the message is the entire
    // output.
    const ProcessResult badGlass = RunProgram(KAVOPTIC_VIEWER_EXE, {mirror, "--glass"});
    EXPECT_EQ(badGlass.exitStatus, 255);
    EXPECT_EQ(badGlass.out, "kavoptic: --glass needs NAME=INDEX\n");
}

TEST(ZmxPrograms, ViewerOpensAZmxWithTheGlassItIsGiven) {
    // Past loading and readying, the viewer enters its main loop and keeps running until it is
    // ended; a refusal would end it at once with status 255.
    const ProcessResult run =
        RunProcessUntilOutput({KAVOPTIC_VIEWER_EXE, "--glass", "L-TIM28_MOLD=1.68948",
                               ZmxFixturePath("aspheric_camera_lens_US8427765.zmx")},
                              "---------------------------------------------\n\n", 3.0, 60.0);
    EXPECT_TRUE(run.killedAfterOutput) << run.out << run.err;
    // Ended by the test's own kill, not by a crash with some other signal.
    EXPECT_EQ(run.signal, SIGKILL) << run.out;
    EXPECT_EQ(run.out.find("Cannot open"), std::string::npos) << run.out;
}
#endif

}  // namespace
