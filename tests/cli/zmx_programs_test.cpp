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

ProcessResult RunProgram(const char* program, std::vector<std::string> args) {
    args.insert(args.begin(), program);
    return RunProcess(args);
}

TEST(ZmxPrograms, EveryBundledLensExportedGivesTheSameReport) {
    for (const std::string& lens : BundledLensPaths()) {
        SCOPED_TRACE(lens);
        const TempFile zmx("", "exported.zmx");
        const ProcessResult exported =
            RunProgram(KAVOPTIC_CONVERT_EXE, {"--to", "zmx", lens, zmx.path()});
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
    const ProcessResult toStdout = RunProgram(KAVOPTIC_CONVERT_EXE, {input});
    ASSERT_EQ(toStdout.exitStatus, 0) << toStdout.err;
    EXPECT_EQ(toStdout.err, "");
    EXPECT_EQ(toStdout.out.rfind("# converted by kavoptic-convert from "
                                 "cooke_triplet_model_glass.zmx (UTF-8, ",
                                 0),
              0u);
    EXPECT_EQ(zmx_fixtures::RowsOf(toStdout.out).size(), 7u);

    const TempFile output("", "triplet.lens");
    const ProcessResult toFile = RunProgram(KAVOPTIC_CONVERT_EXE, {input, output.path()});
    ASSERT_EQ(toFile.exitStatus, 0) << toFile.err;
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(zmx_fixtures::ReadBytes(output.path()), toStdout.out);

    // The written lens opens in the report as the .zmx itself does.
    const ProcessResult fromLens = RunProgram(KAVOPTIC_REPORT_EXE, {output.path()});
    const ProcessResult fromZmx = RunProgram(KAVOPTIC_REPORT_EXE, {input});
    ASSERT_EQ(fromZmx.exitStatus, 0) << fromZmx.err;
    EXPECT_EQ(fromZmx.out, fromLens.out);
    EXPECT_EQ(nlohmann::json::parse(fromZmx.out)["elements"], 7);
}

TEST(ZmxPrograms, ConvertRefusesWithTheReasonAndItsStatus) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string errStart;
    };
    const std::string mirror = ZmxFixturePath("catadioptric_US5331467.zmx");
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
        EXPECT_EQ(run.out, "");
    }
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
    ASSERT_EQ(refused.err.rfind(first, 0), 0u) << refused.err;
    const std::string why = refused.err.substr(first.size());
    EXPECT_EQ(why.rfind("surface 3: glass L-TIM28_MOLD is not in the glass table", 0), 0u) << why;
    EXPECT_EQ(std::count(why.begin(), why.end(), '\n'), 1);

    const ProcessResult opened =
        RunProgram(KAVOPTIC_REPORT_EXE, {"--glass", "L-TIM28_MOLD=1.68948", camera});
    ASSERT_EQ(opened.exitStatus, 0) << opened.err;
    const auto report = nlohmann::json::parse(opened.out);
    EXPECT_EQ(report["elements"], 11);
    EXPECT_NEAR(report["focalLength"].get<double>(), 30.8, 0.3);
    EXPECT_NEAR(report["minFStop"].get<double>(), 2.1, 0.21);

    const ProcessResult malformed = RunProgram(KAVOPTIC_REPORT_EXE, {"--glass", "=1.5", camera});
    EXPECT_EQ(malformed.exitStatus, 2);
    EXPECT_EQ(malformed.err.rfind("kavoptic-report: --glass needs NAME=INDEX, not '=1.5'\n", 0),
              0u);
}

#ifdef KAVOPTIC_VIEWER_EXE  // built with the viewer
TEST(ZmxPrograms, ViewerRefusesAZmxItCannotConvertAfterTheBanner) {
    const std::string mirror = ZmxFixturePath("catadioptric_US5331467.zmx");
    const ProcessResult run = RunProgram(KAVOPTIC_VIEWER_EXE, {mirror});
    EXPECT_EQ(run.exitStatus, 255);
    EXPECT_EQ(run.out.rfind("---------------------------------------------\n", 0), 0u);
    const std::string tail =
        "---------------------------------------------\n\n"
        "Cannot open the lens file: " +
        mirror +
        ".\n"
        "surface 4: a mirror (GLAS MIRROR): mirrors are not supported\n";
    ASSERT_GE(run.out.size(), tail.size());
    EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail);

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
    EXPECT_EQ(run.signal, SIGKILL) << run.out;
    EXPECT_EQ(run.out.find("Cannot open"), std::string::npos) << run.out;
}
#endif

}  // namespace
