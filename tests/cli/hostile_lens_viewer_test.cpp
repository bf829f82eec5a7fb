// The viewer on hostile lens files, run as a user runs it in the X display of the test run: a
// file it must refuse ends it with the start-up message after the banner and status 255; a file
// it accepts opens the window, draws the first frame, keeps running, and ends with status 0 on
// Escape.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "tests/support/hostile_lenses.h"
#include "tests/support/process.h"

namespace {

using hostile::HostileLens;
using hostile::Outcome;
using Clock = std::chrono::steady_clock;

// Only a hang reaches these; the slowest case (a million rows, sanitizer build) opens its
// window within a few seconds.
constexpr double kViewerTimeoutSeconds = 90.0;
constexpr auto kWindowDeadline = std::chrono::seconds(60);

const std::string kBannerEnd = "---------------------------------------------\n\n";

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

ProcessResult Tool(std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/env");
    return RunProcess(args, 20.0);
}

// The id of the window titled "kavoptic", or "" when there is none yet.
std::string FindViewerWindow() {
    const ProcessResult search = Tool({"xdotool", "search", "--name", "^kavoptic$"});
    if (search.exitStatus != 0) return "";
    return search.out.substr(0, search.out.find('\n'));
}

// Whether the window pixel (x, y from the top-left) shows the bars' 0.25 grey, give or take
// the dithering of the framebuffer.
bool ShowsBarGrey(const std::string& window, int x, int y) {
    const ProcessResult shot =
        Tool({"import", "-window", window, "-crop",
              "1x1+" + std::to_string(x) + "+" + std::to_string(y), "-depth", "8", "txt:-"});
    const std::size_t hash = shot.out.rfind('#');
    if (shot.exitStatus != 0 || hash == std::string::npos || shot.out.size() < hash + 7) {
        return false;
    }
    for (int channel = 0; channel < 3; ++channel) {
        const int value = std::stoi(shot.out.substr(hash + 1 + 2 * channel, 2), nullptr, 16);
        if (value < 62 || value > 66) return false;
    }
    return true;
}

bool Finished(const std::future<ProcessResult>& run) {
    return run.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// The keyboard focus follows the pointer. Not `mousemove --sync`: it waits for the pointer to
// change place, and the previous case may have left it on this very spot.
void PressEscape(const std::string& window) {
    Tool({"xdotool", "mousemove", "--window", window, "385", "240"});
    Tool({"xdotool", "windowfocus", "--sync", window});
    Tool({"xdotool", "key", "Escape"});
}

class HostileLensViewer : public testing::TestWithParam<HostileLens> {};

TEST_P(HostileLensViewer, RefusesWithTheMessageOrDrawsItsFirstFrameAndQuitsOnEscape) {
    const HostileLens& lens = GetParam();
    const hostile::HostileLensFile file(lens);
    const std::vector<std::string> argv = {KAVOPTIC_VIEWER_EXE, file.path()};

    if (lens.outcome != Outcome::Starts) {
        const ProcessResult run = RunProcess(argv, kViewerTimeoutSeconds);
        ASSERT_FALSE(run.timedOut);
        ASSERT_EQ(run.signal, 0) << run.err;
        EXPECT_EQ(run.exitStatus, 255);
        EXPECT_TRUE(EndsWith(run.out,
                             kBannerEnd + hostile::Message(lens.outcome, file.path(), lens.reason)))
            << run.out;
        EXPECT_EQ(run.err, "");
        return;
    }

    std::future<ProcessResult> run =
        std::async(std::launch::async, RunProcess, argv, kViewerTimeoutSeconds);
    const auto deadline = Clock::now() + kWindowDeadline;
    std::string window;
    while (window.empty() && !Finished(run) && Clock::now() < deadline) {
        window = FindViewerWindow();
        if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (window.empty()) {
        const bool ended = Finished(run);
        const ProcessResult early = ended ? run.get() : ProcessResult{};
        FAIL() << "no window; the viewer " << (ended ? "ended with status " : "is still running")
               << (ended ? std::to_string(early.exitStatus) : "") << "\n"
               << early.out << early.err;
    }

    // The first frame has been drawn once both grey bars are on screen.
    bool drawn = false;
    while (!drawn && !Finished(run) && Clock::now() < deadline) {
        drawn = ShowsBarGrey(window, 5, 5) && ShowsBarGrey(window, 5, 470);
        if (!drawn) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(drawn);
    EXPECT_FALSE(Finished(run)) << "the viewer ended after its first frame";

    PressEscape(window);
    const ProcessResult result = run.get();
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0) << result.err;
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(EndsWith(result.out, kBannerEnd)) << result.out;
}

INSTANTIATE_TEST_SUITE_P(Files, HostileLensViewer, testing::ValuesIn(hostile::Cases()),
                         [](const testing::TestParamInfo<HostileLens>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
