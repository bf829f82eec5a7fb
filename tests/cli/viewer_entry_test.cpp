// The viewer's entry point run as a user runs it: what it prints for a missing argument and for
// each lens file it cannot use, and that a huge lens file still brings it up.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_file.h"
#include "tests/support/test_paths.h"

namespace {

const std::string kViewer = KAVOPTIC_VIEWER_EXE;

const std::string kBanner =
    "---------------------------------------------\n"
    "A simple realistic camera lens raytracer.\n"
    "kavoptic: exact and thick-lens ray tracing of photographic lenses.\n"
    "\n"
    "[Key controls]\n"
    "r: snap the ray origin to the axial point\n"
    "d: toggle display of traced rays\n"
    "m: toggle between exact and thick lens trace\n"
    "=: increase fstop\n"
    "-: decrease fstop\n"
    "\n"
    "[Mouse controls]\n"
    "left:   translate OpenGL camera in x and y\n"
    "middle: left-right changes camera focus\n"
    "        up-down moves point on image plane\n"
    "right:  zoom to scale size of camera lens (x)\n"
    "---------------------------------------------\n"
    "\n";

// Bytes that are no text at all, NULs included; the same bytes on every run.
std::string BinaryNoise() {
    std::mt19937 generator(1);
    std::string bytes;
    for (int i = 0; i < 4096; ++i) bytes.push_back(static_cast<char>(generator() & 0xFF));
    bytes[0] = '\0';
    bytes[100] = '\0';
    return bytes;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// The lens text with the rows its glass and abbe lines name moved down by `offset`, for a lens
// that gets rows put in front of it.
std::string ShiftGlassLineRows(const std::string& text, int offset) {
    std::istringstream in(text);
    std::string shifted;
    for (std::string line; std::getline(in, line);) {
        for (const std::string form : {"# glass: ", "# abbe: "}) {
            if (line.compare(0, form.size(), form) != 0) continue;
            const std::size_t end = line.find(' ', form.size());
            const int row = std::stoi(line.substr(form.size(), end - form.size()));
            line = form + std::to_string(row + offset) + line.substr(end);
        }
        shifted += line + "\n";
    }
    return shifted;
}

}  // namespace

TEST(ViewerEntry, WithoutALensFilePrintsOnlyTheUsageLine) {
    const ProcessResult run = RunProcess({kViewer});
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitStatus, 255);
    EXPECT_EQ(run.out, "Usage: kavoptic <lens file>\n");
    EXPECT_EQ(run.err, "");
}

// Whatever keeps the lens from loading, the user sees the whole banner and then the one message
// naming the path as given, and the program ends with -1 before any window opens.
TEST(ViewerEntry, EveryLoadFailurePrintsTheBannerThenTheMessage) {
    const TempFile empty("");
    const TempFile binary(BinaryNoise());
    const std::string directory = std::filesystem::path(empty.path()).parent_path().string();
    const std::string missing = FixturePath("no_such_file.lens");
    // 2 GiB of zero bytes, sparse on disk: one endless token, refused after its first kilobyte.
    const TempFile zeros("", "zeros.lens");
    std::filesystem::resize_file(zeros.path(), std::uintmax_t{2} << 30);

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"missing file", {missing}},
        {"four rows", {FixturePath("four_rows.lens")}},
        {"directory", {directory}},
        {"empty file", {empty.path()}},
        {"binary file", {binary.path()}},
        {"2 GiB of zero bytes", {zeros.path()}},
        // The path is printed as text, never used as a format.
        {"conversion characters in the path", {FixturePath("no such %s%n file.lens")}},
        // Only the first argument names the lens; the rest are for the window system.
        {"further arguments", {missing, FixturePath("five_rows.lens")}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<std::string> argv{kViewer};
        argv.insert(argv.end(), test.arguments.begin(), test.arguments.end());
        const ProcessResult run = RunProcess(argv);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitStatus, 255);
        EXPECT_EQ(run.out, kBanner + "Cannot open the lens file: " + test.arguments[0] + ".\n");
        EXPECT_EQ(run.err, "");
    }
}

// A bad abbe line: the banner, the usual line, and on the next the reason, as for asphere lines.
TEST(ViewerEntry, ABadAbbeLineIsRefusedWithItsReason) {
    const TempFile file(
        "40 6 1.5168 30\n-200 8 1 30\n0 8 0 18\n200 6 1.62004 30\n"
        "-40 40 1 30\n# abbe: 3 60\n");
    const ProcessResult run = RunProcess({kViewer, file.path()});
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 255);
    EXPECT_EQ(run.out, kBanner + "Cannot open the lens file: " + file.path() +
                           ".\nAbbe line \"# abbe: 3 60\": row 3 is the aperture stop, which is "
                           "not a medium.\n");
    EXPECT_EQ(run.err, "");
}

// 100,000 rows: flat surfaces in the air in front of the bundled lens, then the lens itself.
// The viewer reads them all, prepares the lens and reaches its main loop, where it flushes the
// banner; half a second later it must still be running, to be ended by the test.
TEST(ViewerEntry, HundredThousandRowLensStartsTheViewer) {
    const std::string lens = ReadFile(BundledLensPath());
    ASSERT_FALSE(lens.empty());
    std::string contents;
    for (int row = 0; row < 100000 - 13; ++row) contents += "1e8 0.001 1 80\n";
    contents += ShiftGlassLineRows(lens, 100000 - 13);
    const TempFile file(contents);

    const ProcessResult run = RunProcessUntilOutput({kViewer, file.path()}, kBanner, 0.5);
    EXPECT_FALSE(run.timedOut);
    EXPECT_TRUE(run.killedAfterOutput);
    EXPECT_EQ(run.signal, SIGKILL);
    EXPECT_EQ(run.out, kBanner);
}

// Without an X display the viewer says so in one line, after the banner, and gives the command
// to run instead: xvfb-run before the viewer as it was reached and its arguments; GLUT is never
// reached (it would print "failed to open display" to standard error).
TEST(ViewerEntry, WithoutAnXDisplaySaysWhatItNeedsAndEndsWithStatusOne) {
    const struct {
        const char* name;
        std::vector<std::string> env;
        const char* reason;
    } cases[] = {{"Unset", {"-u", "DISPLAY"}, "(DISPLAY is not set)"},
                 {"Empty", {"DISPLAY="}, "(DISPLAY is empty)"},
                 {"NoServer", {"DISPLAY=:4711"}, "(cannot open the display ':4711')"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {"/usr/bin/env"};
        argv.insert(argv.end(), c.env.begin(), c.env.end());
        argv.push_back(kViewer);
        argv.push_back(BundledLensPath());
        const ProcessResult run = RunProcess(argv);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.err, "");
        ASSERT_EQ(run.out.rfind(kBanner, 0), 0u) << run.out;
        const std::string message = run.out.substr(kBanner.size());
        EXPECT_EQ(message, std::string("kavoptic needs an X display for its window ") + c.reason +
                               "; without one, run it under xvfb-run: xvfb-run -a " + kViewer +
                               " " + BundledLensPath() + "\n");
    }
}

// The hint's command is the one typed, the options kept, in a form the shell takes back.
TEST(ViewerEntry, WithoutAnXDisplayTheHintRepeatsTheCommandAsTyped) {
    std::ifstream bundled(BundledLensPath());
    std::ostringstream text;
    text << bundled.rdbuf();
    const TempFile lens(text.str(), "my lens.lens");
    const ProcessResult run = RunProcess(
        {"/usr/bin/env", "-u", "DISPLAY", kViewer, "--glass", "L-TIM28_MOLD=1.68948", lens.path()});
    EXPECT_EQ(run.exitStatus, 1);
    const std::size_t at = run.out.find("xvfb-run: ");
    ASSERT_NE(at, std::string::npos) << run.out;
    EXPECT_EQ(run.out.substr(at), std::string("xvfb-run: xvfb-run -a ") + kViewer +
                                      " --glass L-TIM28_MOLD=1.68948 '" + lens.path() + "'\n");
}
