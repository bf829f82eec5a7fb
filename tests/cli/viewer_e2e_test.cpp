// The viewer as a user runs it: the real kavoptic on the bundled lens, in the X display the test
// run provides, driven with xdotool and seen through screenshots of the root window (xwd).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lens/lens_system.h"
#include "paraxial/lens_preparation.h"
#include "tests/support/png_file.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 770;
constexpr int kHeight = 480;
constexpr int kBar = 25;
constexpr float kFocusDistance = 2000.0f;
constexpr double kPollSeconds = 10.0;  // generous for the sanitizer build; a pass takes far less

struct Rgb {
    int r, g, b;
};

bool Near(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
}

// The viewer's colours as they land in a 24-bit framebuffer.
constexpr Rgb kBackground{13, 13, 38};  // clear colour (0.05, 0.05, 0.15)
constexpr Rgb kBarGrey{64, 64, 64};     // bars and axes, 0.25 grey
constexpr Rgb kFan{77, 0, 255};         // traced rays, (0.3, 0, 1)
constexpr Rgb kYellow{255, 255, 0};     // the ray origin and the focal points
constexpr Rgb kWhite{255, 255, 255};    // status lines
// The fans at F, d and C with colour on (c): (0.3, 0.6, 1), (0.3, 0.9, 0.3), (1, 0.35, 0.3).
constexpr Rgb kFanF{77, 153, 255};
constexpr Rgb kFanD{77, 230, 77};
constexpr Rgb kFanC{255, 89, 77};

// A rectangle of window pixels, x0 <= x < x1, y0 <= y < y1, y from the top.
struct Box {
    int x0, y0, x1, y1;
};
constexpr Box kTopBar{0, 0, kWidth, kBar};
constexpr Box kBottomBar{0, kHeight - kBar, kWidth, kHeight};
constexpr Box kDrawingArea{0, kBar, kWidth, kHeight - kBar};

// The window's pixels as a screenshot showed them, (0, 0) at the top-left corner.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    Rgb At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }

    int Count(const Box& box, Rgb colour) const {
        int n = 0;
        for (int y = box.y0; y < box.y1; ++y) {
            for (int x = box.x0; x < box.x1; ++x) n += Near(At(x, y), colour) ? 1 : 0;
        }
        return n;
    }

    bool SameIn(const Image& other, const Box& box) const {
        for (int y = box.y0; y < box.y1; ++y) {
            for (int x = box.x0; x < box.x1; ++x) {
                const Rgb a = At(x, y);
                const Rgb b = other.At(x, y);
                if (a.r != b.r || a.g != b.g || a.b != b.b) return false;
            }
        }
        return true;
    }
};

int Area(const Box& box) { return (box.x1 - box.x0) * (box.y1 - box.y0); }

// Pixels of `colour` whose centres lie within 2 pixels (along each axis) of the point (x, y),
// in window pixels from the top-left corner. The ray origin is a 3-pixel dot on the image
// plane, whose 2-pixel mark is drawn over it: at least one column of 3 pixels stays visible.
int CountNear(const Image& image, double x, double y, Rgb colour) {
    int n = 0;
    for (int py = static_cast<int>(y) - 3; py <= static_cast<int>(y) + 3; ++py) {
        for (int px = static_cast<int>(x) - 3; px <= static_cast<int>(x) + 3; ++px) {
            if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
            if (std::abs(px + 0.5 - x) > 2.0 || std::abs(py + 0.5 - y) > 2.0) continue;
            n += Near(image.At(px, py), colour) ? 1 : 0;
        }
    }
    return n;
}

uint32_t BigEndian32(const std::string& data, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(data[at + i]);
    return v;
}

int LowestBit(uint32_t mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Reads the top-left width x height pixels of an xwd dump of a TrueColor screen of 24 or 32
// bits per pixel. Returns an empty message on success, else what is wrong with the dump.
std::string ParseXwd(const std::string& data, int width, int height, Image& image) {
    if (data.size() < 100) return "xwd output too short";
    const auto field = [&](int i) { return BigEndian32(data, static_cast<size_t>(i) * 4); };
    const uint32_t headerSize = field(0), version = field(1), byteOrder = field(7);
    const uint32_t bitsPerPixel = field(11), bytesPerLine = field(12);
    const uint32_t masks[3] = {field(14), field(15), field(16)};
    const uint32_t nColours = field(19), shotWidth = field(4), shotHeight = field(5);
    if (version != 7) return "not an xwd dump of version 7";
    if (bitsPerPixel != 32 && bitsPerPixel != 24) return "unexpected bits per pixel";
    if (shotWidth < static_cast<uint32_t>(width) || shotHeight < static_cast<uint32_t>(height)) {
        return "screen smaller than the window";
    }
    const size_t offset = headerSize + static_cast<size_t>(nColours) * 12;
    if (data.size() < offset + static_cast<size_t>(bytesPerLine) * shotHeight) {
        return "xwd pixel data cut short";
    }
    const size_t bytesPerPixel = bitsPerPixel / 8;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * height, Rgb{0, 0, 0});
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t at = offset + static_cast<size_t>(y) * bytesPerLine + x * bytesPerPixel;
            uint32_t v = 0;
            for (size_t i = 0; i < bytesPerPixel; ++i) {
                const uint32_t byte = static_cast<unsigned char>(data[at + i]);
                v |= byteOrder == 0 ? byte << (8 * i) : byte << (8 * (bytesPerPixel - 1 - i));
            }
            int channel[3];
            for (int c = 0; c < 3; ++c) {
                const uint32_t bits = (v & masks[c]) >> LowestBit(masks[c]);
                const uint32_t top = masks[c] >> LowestBit(masks[c]);
                channel[c] = top == 0 ? 0 : static_cast<int>(bits * 255 / top);
            }
            image.pixels[static_cast<size_t>(y) * width + x] = {channel[0], channel[1], channel[2]};
        }
    }
    return "";
}

// The first executable called `name` on PATH, or "" when there is none.
std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// The viewer running as a child process, its standard output and error in a log file. A run
// still going when the object goes is killed.
class ViewerProcess {
public:
    // Runs in workDir, where the pictures it saves go.
    ViewerProcess(const std::string& lensPath, const std::string& workDir) {
        char logTemplate[] = "/tmp/kavoptic-e2e-XXXXXX";
        const int logFd = mkstemp(logTemplate);
        if (logFd < 0) return;
        logPath_ = logTemplate;
        pid_ = fork();
        if (pid_ == 0) {
            const int devNull = open("/dev/null", O_RDONLY);
            if (devNull >= 0) dup2(devNull, STDIN_FILENO);
            dup2(logFd, STDOUT_FILENO);
            dup2(logFd, STDERR_FILENO);
            if (chdir(workDir.c_str()) != 0) _exit(126);
            execl(KAVOPTIC_VIEWER_EXE, KAVOPTIC_VIEWER_EXE, lensPath.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(logFd);
    }

    ~ViewerProcess() {
        if (running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (!logPath_.empty()) unlink(logPath_.c_str());
    }

    ViewerProcess(const ViewerProcess&) = delete;
    ViewerProcess& operator=(const ViewerProcess&) = delete;

    bool running() const { return pid_ > 0 && !exited_; }

    // Waits up to `seconds` for the viewer to end. True, with the wait status in `status`, when
    // it did.
    bool WaitForExit(double seconds, int& status) {
        const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(seconds));
        while (running()) {
            const pid_t done = waitpid(pid_, &status_, WNOHANG);
            if (done == pid_) {
                exited_ = true;
            } else if (Clock::now() > deadline) {
                return false;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        status = status_;
        return pid_ > 0;
    }

    std::string Log() const {
        std::ifstream in(logPath_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
    std::string logPath_;
};

// Where start-up leaves the ray origin, and the zoom, computed from the lens as the viewer
// prepares it; positions in window pixels from the top-left corner.
struct ExpectedView {
    float scale = 1.0f;
    LensSystem lens;

    double PixelX(float z) const { return kWidth / 2.0 - z * scale / 2.0; }
    double PixelY(float y) const { return kHeight / 2.0 - y * scale / 2.0; }
};

class ViewerEndToEnd : public ::testing::Test {
protected:
    // The lens the viewer is opened on.
    virtual std::string LensPath() const { return BundledLensPath(); }

    void TearDown() override {
        viewer_.reset();
        if (!workDir_.empty()) std::filesystem::remove_all(workDir_);
    }

    void SetUp() override {
        char dirTemplate[] = "/tmp/kavoptic-e2e-dir-XXXXXX";
        ASSERT_NE(mkdtemp(dirTemplate), nullptr);
        workDir_ = dirTemplate;
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display; make test starts one";
        xdotool_ = FindProgram("xdotool");
        xwd_ = FindProgram("xwd");
        ASSERT_FALSE(xdotool_.empty()) << "xdotool is not installed (make test-deps)";
        ASSERT_FALSE(xwd_.empty()) << "xwd (x11-apps) is not installed (make test-deps)";

        ASSERT_TRUE(expected_.lens.Load(LensPath().c_str()));
        expected_.scale = InitialScale(kHeight, expected_.lens.MaxAperture());
        ASSERT_EQ(PrepareLens(expected_.lens, kFocusDistance), PreparationResult::Ready);

        viewer_ = std::make_unique<ViewerProcess>(LensPath(), workDir_);
        ASSERT_TRUE(viewer_->running());
        const ProcessResult found =
            RunProcess({xdotool_, "search", "--sync", "--name", "^kavoptic$"}, kPollSeconds);
        ASSERT_FALSE(found.timedOut) << "no window titled \"kavoptic\" appeared:\n"
                                     << viewer_->Log();
        ASSERT_EQ(found.exitStatus, 0) << found.err;
        window_ = found.out.substr(0, found.out.find('\n'));
        ASSERT_FALSE(window_.empty());
        // The search ignores case; the title is exactly "kavoptic".
        EXPECT_EQ(Xdo({"getwindowname", window_}), "kavoptic\n");

        const std::string geometry = Xdo({"getwindowgeometry", "--shell", window_});
        ASSERT_NE(geometry.find("WIDTH=770\n"), std::string::npos) << geometry;
        ASSERT_NE(geometry.find("HEIGHT=480\n"), std::string::npos) << geometry;

        // Without a window manager the window sits one pixel off screen, and the keyboard
        // focus follows the pointer. The pointer move is not --sync, which waits for the pointer
        // to change place and never returns when the last test left it on this very spot;
        // xdotool's closing round trip has the server move it before xdotool exits.
        Xdo({"windowmove", "--sync", window_, "0", "0"});
        Xdo({"mousemove", "--window", window_, "385", "240"});
        Xdo({"windowfocus", "--sync", window_});
        ASSERT_FALSE(HasFatalFailure());

        // The first frame: the bars in place and the background behind the drawing.
        ASSERT_TRUE(ShotWhen(
            [](const Image& shot) {
                return Near(shot.At(kWidth - 3, 3), kBarGrey) &&
                       Near(shot.At(kWidth - 3, kHeight - 3), kBarGrey) &&
                       shot.Count(kDrawingArea, kBackground) > Area(kDrawingArea) / 2;
            },
            first_))
            << "the first frame never showed";
    }

    // Runs xdotool with the arguments and returns its standard output.
    std::string Xdo(std::vector<std::string> args) {
        args.insert(args.begin(), xdotool_);
        const ProcessResult result = RunProcess(args, kPollSeconds);
        EXPECT_EQ(result.exitStatus, 0) << args[1] << ": " << result.err;
        return result.out;
    }

    void Key(const std::string& keysym) { Xdo({"key", keysym}); }

    // The window's pixels, from a screenshot of the whole screen.
    Image Shot() {
        const ProcessResult dump = RunProcess({xwd_, "-root", "-silent"}, kPollSeconds);
        Image image;
        EXPECT_EQ(dump.exitStatus, 0) << dump.err;
        const std::string problem = ParseXwd(dump.out, kWidth, kHeight, image);
        EXPECT_EQ(problem, "");
        if (!problem.empty()) image.pixels.assign(static_cast<size_t>(kWidth) * kHeight, {});
        image.width = kWidth;
        image.height = kHeight;
        return image;
    }

    // Takes screenshots until one satisfies `ready` (true) or the time is up (false); `shot`
    // is the last one taken.
    bool ShotWhen(const std::function<bool(const Image&)>& ready, Image& shot) {
        const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(kPollSeconds));
        do {
            shot = Shot();
            if (HasFailure()) return false;
            if (ready(shot)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        } while (Clock::now() < deadline);
        return false;
    }

    // Escape ends the viewer with status 0.
    void ExpectEscapeQuitsWithStatusZero() {
        Key("Escape");
        int status = 0;
        ASSERT_TRUE(viewer_->WaitForExit(kPollSeconds, status)) << "still running after Escape";
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << viewer_->Log();
    }

    double OriginX() const { return expected_.PixelX(expected_.lens.imageZ); }
    double OriginY() const { return expected_.PixelY(0.0f); }

    std::string workDir_;
    std::string xdotool_;
    std::string xwd_;
    ExpectedView expected_;
    std::unique_ptr<ViewerProcess> viewer_;
    std::string window_;
    Image first_;  // the first frame as the screen showed it
};

TEST_F(ViewerEndToEnd, FirstFrameShowsBackgroundBarsFanAndRayOrigin) {
    const Image& shot = first_;
    // Mostly background between the bars.
    EXPECT_GT(shot.Count(kDrawingArea, kBackground), Area(kDrawingArea) * 8 / 10);

    // Grey bars exactly 25 pixels high along the top and bottom edges (beside the text), with
    // the white status lines on them.
    for (int y = 0; y < kBar; ++y) {
        EXPECT_TRUE(Near(shot.At(kWidth - 3, y), kBarGrey)) << "top bar row " << y;
        EXPECT_TRUE(Near(shot.At(kWidth - 3, kHeight - 1 - y), kBarGrey)) << "bottom row " << y;
    }
    EXPECT_TRUE(Near(shot.At(kWidth - 3, kBar), kBackground));
    EXPECT_TRUE(Near(shot.At(kWidth - 3, kHeight - 1 - kBar), kBackground));
    EXPECT_GT(shot.Count(kTopBar, kBarGrey), Area(kTopBar) * 7 / 10);
    EXPECT_GT(shot.Count(kBottomBar, kBarGrey), Area(kBottomBar) * 7 / 10);
    EXPECT_GT(shot.Count(kTopBar, kWhite), 300);
    EXPECT_GT(shot.Count(kBottomBar, kWhite), 300);

    // The fan of 24 traced rays fills a wide band.
    EXPECT_GT(shot.Count(kDrawingArea, kFan), 5000);

    // The yellow ray origin on the axis at the image plane. F' is yellow too, but more than a
    // dot's width away.
    ASSERT_GT(std::abs(expected_.PixelX(expected_.lens.rearFocalZ) - OriginX()), 4.5);
    EXPECT_GE(CountNear(shot, OriginX(), OriginY(), kYellow), 3)
        << "no ray origin at " << OriginX() << ", " << OriginY();

    ExpectEscapeQuitsWithStatusZero();
}

// c: the fan in three colours, blue, green and red, where the wavelengths part (green, the
// d-line's, covering the others where they coincide) and the top status line changed; c again
// gives back the first picture.
TEST_F(ViewerEndToEnd, CDrawsTheFanInThreeColoursAndCAgainTakesThemAway) {
    Key("c");
    Image colour;
    ASSERT_TRUE(
        ShotWhen([](const Image& s) { return s.Count(kDrawingArea, kFanD) > 2000; }, colour))
        << "no green fan appeared";
    EXPECT_EQ(colour.Count(kDrawingArea, kFan), 0);
    EXPECT_GT(colour.Count(kDrawingArea, kFanF), 50);
    EXPECT_GT(colour.Count(kDrawingArea, kFanC), 50);
    EXPECT_FALSE(colour.SameIn(first_, kTopBar));    // "colour F d C"
    EXPECT_TRUE(colour.SameIn(first_, kBottomBar));  // the cardinal points as before
    EXPECT_GT(colour.Count(kDrawingArea, Rgb{191, 191, 191}), 200);  // the lens

    Key("c");
    Image plain;
    EXPECT_TRUE(ShotWhen([&](const Image& s) { return s.SameIn(first_, kDrawingArea); }, plain))
        << "a second c did not bring back the first picture";
    EXPECT_TRUE(plain.SameIn(first_, kTopBar));

    ExpectEscapeQuitsWithStatusZero();
}

TEST_F(ViewerEndToEnd, DHidesTheFanAndTheRayOriginAndShowsThemAgain) {
    Key("d");
    Image hidden;
    ASSERT_TRUE(ShotWhen([](const Image& s) { return s.Count(kDrawingArea, kFan) == 0; }, hidden))
        << "the fan is still there: " << hidden.Count(kDrawingArea, kFan) << " pixels";
    EXPECT_EQ(CountNear(hidden, OriginX(), OriginY(), kYellow), 0);
    // The rest of the picture stays: bars, status lines, the lens's grey profiles.
    EXPECT_TRUE(hidden.SameIn(first_, kTopBar));
    EXPECT_TRUE(hidden.SameIn(first_, kBottomBar));
    EXPECT_GT(hidden.Count(kDrawingArea, Rgb{191, 191, 191}), 200);

    Key("d");
    Image shown;
    EXPECT_TRUE(ShotWhen([&](const Image& s) { return s.SameIn(first_, kDrawingArea); }, shown))
        << "a second d did not bring back the first picture";

    ExpectEscapeQuitsWithStatusZero();
}

TEST_F(ViewerEndToEnd, EqualsStepsTheFNumberInTheTopStatusLine) {
    Key("equal");
    Image stepped;
    EXPECT_TRUE(ShotWhen([&](const Image& s) { return !s.SameIn(first_, kTopBar); }, stepped))
        << "the top status line did not change";
    EXPECT_GT(stepped.Count(kTopBar, kBarGrey), Area(kTopBar) * 7 / 10);
    EXPECT_GT(stepped.Count(kTopBar, kWhite), 300);

    ExpectEscapeQuitsWithStatusZero();
}

TEST_F(ViewerEndToEnd, MiddleDragRefocusesAndMovesTheRayOrigin) {
    // 100 pixels to the right brings the focus nearer by 4 * 100 / scale mm; 60 pixels up
    // raises the ray origin by 60 / scale mm, which is 30 pixels on the screen.
    const int toX = 485;
    const int toY = 180;
    ASSERT_TRUE(expected_.lens.Focus(kFocusDistance - 4.0f * 100.0f / expected_.scale));
    const double movedX = expected_.PixelX(expected_.lens.imageZ);
    const double movedY = expected_.PixelY(60.0f / expected_.scale);
    Xdo({"mousedown", "2", "mousemove", "--window", window_, std::to_string(toX),
         std::to_string(toY), "mouseup", "2"});

    Image dragged;
    EXPECT_TRUE(ShotWhen([&](const Image& s) { return CountNear(s, movedX, movedY, kYellow) >= 3; },
                         dragged))
        << "no ray origin at " << movedX << ", " << movedY;
    EXPECT_EQ(CountNear(dragged, OriginX(), OriginY(), kYellow), 0);
    EXPECT_FALSE(dragged.SameIn(first_, kDrawingArea));
    EXPECT_FALSE(dragged.SameIn(first_, kTopBar)) << "the object distance did not change";

    ExpectEscapeQuitsWithStatusZero();
}

// A drag that leaves the window: the pointer held down goes past the window's edge and is
// released there, then Escape. The view follows the pointer as far as the window sees it, and
// the viewer ends with status 0 (in the sanitizer build: without a leak reported).
TEST_F(ViewerEndToEnd, LeftDragOutOfTheWindowThenEscapeQuitsCleanly) {
    Xdo({"mousedown", "1", "mousemove", "--window", window_, "900", "700", "mouseup", "1"});
    Image panned;
    EXPECT_TRUE(ShotWhen([&](const Image& s) { return !s.SameIn(first_, kDrawingArea); }, panned))
        << "the picture did not move with the drag";
    Xdo({"mousemove", "--window", window_, "385", "240"});  // back inside, for the key's focus

    ExpectEscapeQuitsWithStatusZero();
}

// "a" shows the analysis panel in the top-left corner, below the top bar: a dark backing with
// the orange aberration curve and white text on it; a second "a" gives back the first picture.
TEST_F(ViewerEndToEnd, AShowsTheAnalysisPanelAndHidesItAgain) {
    constexpr Box kPanel{8, kBar + 8, 338, kBar + 8 + 273};
    constexpr Rgb kBacking{3, 3, 8};     // (0.01, 0.01, 0.03)
    constexpr Rgb kCurve{255, 153, 51};  // (1, 0.6, 0.2)
    Key("a");
    Image shown;
    EXPECT_TRUE(ShotWhen([&](const Image& s) { return s.Count(kPanel, kBacking) > 0; }, shown))
        << "no panel appeared";
    EXPECT_GT(shown.Count(kPanel, kBacking), Area(kPanel) * 6 / 10);
    EXPECT_GT(shown.Count(kPanel, kCurve), 50);
    EXPECT_GT(shown.Count(kPanel, kWhite), 500);
    EXPECT_EQ(shown.Count(kPanel, kFan), 0) << "the rays show through the backing";
    // The rest of the picture stays as it was: the bars and the lens side of the view (the
    // renderer may round the bars' 0.25 grey the other way in a frame with the panel).
    const auto nearIn = [&](const Box& box) {
        for (int y = box.y0; y < box.y1; ++y) {
            for (int x = box.x0; x < box.x1; ++x) {
                if (!Near(shown.At(x, y), first_.At(x, y))) return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(nearIn(kTopBar));
    EXPECT_TRUE(nearIn(kBottomBar));
    EXPECT_TRUE(nearIn(Box{kPanel.x1 + 2, kBar, kWidth, kHeight - kBar}));

    Key("a");
    Image hidden;
    EXPECT_TRUE(ShotWhen([&](const Image& s) { return s.SameIn(first_, kDrawingArea); }, hidden))
        << "a second a did not bring back the first picture";

    ExpectEscapeQuitsWithStatusZero();
}

// a, then Tab: the spot diagrams in the panel's place (orange dots in grey boxes, a picture of
// its own), Tab again: the beam at the stop, its passing cells in their pale yellow; Shift+Tab
// back gives the spot page's picture again, and once more the ray-aberration page's.
TEST_F(ViewerEndToEnd, TabStepsThroughThePagesAndShiftTabBack) {
    constexpr Box kPanelSide{0, kBar, 346, kHeight - kBar};
    constexpr Rgb kBacking{3, 3, 8};           // (0.01, 0.01, 0.03)
    constexpr Rgb kDots{255, 153, 51};         // the spot dots, (1, 0.6, 0.2)
    constexpr Rgb kBoxGrey{102, 102, 102};     // the spot boxes, (0.4, 0.4, 0.4)
    constexpr Rgb kBeamPassed{255, 242, 179};  // (1, 0.95, 0.7)
    Key("a");
    Image aberration;
    ASSERT_TRUE(
        ShotWhen([&](const Image& s) { return s.Count(kPanelSide, kBacking) > 1000; }, aberration))
        << "no panel appeared";
    EXPECT_EQ(aberration.Count(kPanelSide, kBeamPassed), 0);

    Key("Tab");
    Image spots;
    ASSERT_TRUE(ShotWhen([&](const Image& s) { return !s.SameIn(aberration, kPanelSide); }, spots))
        << "Tab did not change the panel";
    EXPECT_GT(spots.Count(kPanelSide, kDots), 50);
    EXPECT_GT(spots.Count(kPanelSide, kBoxGrey), 3 * 4 * 50) << "three boxes";
    EXPECT_EQ(spots.Count(kPanelSide, kBeamPassed), 0);

    Key("Tab");
    Image beam;
    ASSERT_TRUE(
        ShotWhen([&](const Image& s) { return s.Count(kPanelSide, kBeamPassed) > 0; }, beam))
        << "a second Tab did not show the beam";
    // On the axis the whole stop passes: some 850 cells of 6 by 6 pixels.
    EXPECT_GT(beam.Count(kPanelSide, kBeamPassed), 800 * 30);
    EXPECT_EQ(beam.Count(kPanelSide, kDots), 0);

    Key("shift+Tab");
    Image back;
    EXPECT_TRUE(ShotWhen([&](const Image& s) { return s.SameIn(spots, kPanelSide); }, back))
        << "Shift+Tab did not bring back the spot page";
    Key("shift+Tab");
    EXPECT_TRUE(ShotWhen([&](const Image& s) { return s.SameIn(aberration, kPanelSide); }, back))
        << "a second Shift+Tab did not bring back the ray-aberration page";

    ExpectEscapeQuitsWithStatusZero();
}

// a, Tab to the field page: its four plots' curves in their amber; Tab to the MTF page: the
// chart's lower frequency in green, the higher in blue, the best focus's red mark, no amber; k
// redraws the chart times the diffraction MTF and k again gives the geometric chart back; > steps
// the frequencies, which changes the chart, and < steps back to it.
TEST_F(ViewerEndToEnd, TabToTheFieldAndMtfPagesAndTheirKeys) {
    constexpr Box kPanelSide{0, kBar, 338, kHeight - kBar};
    constexpr Rgb kBacking{3, 3, 8};          // (0.01, 0.01, 0.03)
    constexpr Rgb kFieldCurve{255, 204, 77};  // (1, 0.8, 0.3)
    constexpr Rgb kLower{77, 230, 102};       // (0.3, 0.9, 0.4)
    constexpr Rgb kHigher{102, 179, 255};     // (0.4, 0.7, 1)
    constexpr Rgb kMark{255, 102, 102};       // (1, 0.4, 0.4)
    Key("a");
    Image aberration;
    ASSERT_TRUE(
        ShotWhen([&](const Image& s) { return s.Count(kPanelSide, kBacking) > 1000; }, aberration))
        << "no panel appeared";
    EXPECT_EQ(aberration.Count(kPanelSide, kFieldCurve), 0);

    for (int i = 0; i < 3; ++i) Key("Tab");
    Image field;
    ASSERT_TRUE(
        ShotWhen([&](const Image& s) { return s.Count(kPanelSide, kFieldCurve) > 200; }, field))
        << "three Tabs did not show the field page's curves";
    EXPECT_EQ(field.Count(kPanelSide, kLower), 0);

    Key("Tab");
    Image mtf;
    ASSERT_TRUE(ShotWhen(
        [&](const Image& s) {
            return s.Count(kPanelSide, kLower) > 100 && s.Count(kPanelSide, kHigher) > 100;
        },
        mtf))
        << "a fourth Tab did not show the MTF chart";
    EXPECT_GT(mtf.Count(kPanelSide, kMark), 20) << "the best focus's mark";
    EXPECT_EQ(mtf.Count(kPanelSide, kFieldCurve), 0);

    Key("k");
    Image diffraction;
    EXPECT_TRUE(ShotWhen([&](const Image& s) { return !s.SameIn(mtf, kPanelSide); }, diffraction))
        << "k did not change the chart";
    Key("k");
    Image geometric;
    EXPECT_TRUE(ShotWhen([&](const Image& s) { return s.SameIn(mtf, kPanelSide); }, geometric))
        << "k again did not bring back the geometric chart";
    Key("greater");
    Image higher;
    EXPECT_TRUE(ShotWhen([&](const Image& s) { return !s.SameIn(mtf, kPanelSide); }, higher))
        << "> did not change the chart";
    Key("less");
    EXPECT_TRUE(ShotWhen([&](const Image& s) { return s.SameIn(mtf, kPanelSide); }, geometric))
        << "< did not step back to 10/30";

    ExpectEscapeQuitsWithStatusZero();
}

// c, then a: the panel in colour. Its aberration plot holds a curve in each fan's colour and no
// orange one; the panel runs down to the bottom bar, where the focal shift plot's grey curve
// carries the blue, green and red marks of F, d and C; the view beside the panel shows the fans
// in colour as before.
TEST_F(ViewerEndToEnd, CThenAShowsThePanelInColour) {
    constexpr Rgb kBacking{3, 3, 8};                // (0.01, 0.01, 0.03)
    constexpr Rgb kCurve{255, 153, 51};             // the panel's curve without colour
    constexpr Rgb kFocalShiftCurve{217, 217, 217};  // (0.85, 0.85, 0.85)
    constexpr Box kAberrationPlot{8, kBar + 8 + 15, 338, kBar + 8 + 15 + 120};
    constexpr Box kFocalShiftPlot{8, kHeight - kBar - 8 - 70, 338, kHeight - kBar - 8};
    Key("c");
    Image colour;
    ASSERT_TRUE(
        ShotWhen([](const Image& s) { return s.Count(kDrawingArea, kFanD) > 2000; }, colour))
        << "no green fan appeared";
    Key("a");
    Image panel;
    ASSERT_TRUE(
        ShotWhen([&](const Image& s) { return s.Count(kFocalShiftPlot, kBacking) > 0; }, panel))
        << "no panel reaching down to the focal shift plot appeared";
    for (const Rgb& fan : {kFanF, kFanD, kFanC}) {
        EXPECT_GT(panel.Count(kAberrationPlot, fan), 40) << fan.r << "," << fan.g << "," << fan.b;
        EXPECT_GE(panel.Count(kFocalShiftPlot, fan), 9) << "a mark of 5 by 5 pixels";
    }
    EXPECT_EQ(panel.Count(kAberrationPlot, kCurve), 0);
    EXPECT_GT(panel.Count(kFocalShiftPlot, kFocalShiftCurve), 100);
    EXPECT_GT(panel.Count(kFocalShiftPlot, kBacking), Area(kFocalShiftPlot) / 2);
    // Beside the panel the view is the colour view.
    const Box beside{340, kBar, kWidth, kHeight - kBar};
    EXPECT_TRUE(panel.SameIn(colour, beside));

    Key("a");
    Image hidden;
    EXPECT_TRUE(ShotWhen([&](const Image& s) { return s.SameIn(colour, kDrawingArea); }, hidden))
        << "a second a did not bring back the colour view";

    ExpectEscapeQuitsWithStatusZero();
}

// ---------------------------------------------------------------------------------------------
// Help, and the pictures the viewer saves

// The window's picture as a PNG file shows it.
bool LoadPng(const std::string& path, Image& image) {
    RgbImage png;
    if (!ReadPng(path, png)) return false;
    image.width = png.width;
    image.height = png.height;
    image.pixels.clear();
    for (int y = 0; y < png.height; ++y) {
        for (int x = 0; x < png.width; ++x) {
            const uint32_t c = png.At(x, y);
            image.pixels.push_back({static_cast<int>(c >> 16), static_cast<int>((c >> 8) & 0xff),
                                    static_cast<int>(c & 0xff)});
        }
    }
    return true;
}

// Waits until the file exists and reads as a PNG (the viewer may still be writing it).
bool WaitForPng(const std::string& path, Image& image) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        if (LoadPng(path, image)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool WaitForFile(const std::string& path) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        if (std::filesystem::exists(path)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let it be written
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The share of pixels whose colour differs by more than 48 in some channel. The SVG's text is
// set in a vector monospace font of the bitmap font's size and advance, whose glyphs differ from
// the bitmap's in detail (about 1.6% of the window on the start-up view); lines, dots and
// rectangles land on the same pixels.
double DifferentShare(const Image& a, const Image& b) {
    int different = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgb p = a.At(x, y), q = b.At(x, y);
            if (std::abs(p.r - q.r) > 48 || std::abs(p.g - q.g) > 48 || std::abs(p.b - q.b) > 48) {
                ++different;
            }
        }
    }
    return static_cast<double>(different) / (kWidth * kHeight);
}

// Rasterises an SVG with rsvg-convert at its own size; false when it refuses the file.
bool Rasterise(const std::string& svg, const std::string& png, std::string& error) {
    const std::string rsvg = FindProgram("rsvg-convert");
    if (rsvg.empty()) {
        error = "rsvg-convert is not installed (make test-deps)";
        return false;
    }
    const ProcessResult run = RunProcess({rsvg, "-o", png, svg}, kPollSeconds);
    error = run.err;
    return run.exitStatus == 0;
}

const char* const kBundledStem = "nikkor_85mm_f1.4_US4396256";

TEST_F(ViewerEndToEnd, HShowsTheHelpAndTheNextKeyOnlyHidesIt) {
    Key("h");
    const Box middle{200, 100, 570, 380};
    Image help;
    ASSERT_TRUE(ShotWhen([&](const Image& s) { return s.Count(middle, kWhite) > 1000; }, help))
        << "no help text appeared";
    EXPECT_TRUE(help.SameIn(first_, kTopBar));

    Key("d");  // hides the help, and does not hide the rays
    Image after;
    EXPECT_TRUE(ShotWhen([&](const Image& s) { return s.SameIn(first_, kDrawingArea); }, after))
        << "the help stayed, or d also hid the rays";
    EXPECT_GT(after.Count(kDrawingArea, kFan), 5000);

    ExpectEscapeQuitsWithStatusZero();
}

// A window made larger than the software GL driver can draw (it crashed from 32705 pixels
// across) is sized back by the viewer, which goes on running and quits on Escape.
TEST_F(ViewerEndToEnd, AWindowMadeTooLargeIsSizedBackAndTheViewerRunsOn) {
    Xdo({"windowsize", "--sync", window_, "32705", "32705"});
    int width = 0;
    int height = 0;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(kPollSeconds));
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::string geometry = Xdo({"getwindowgeometry", "--shell", window_});
        const size_t w = geometry.find("WIDTH=");
        const size_t h = geometry.find("HEIGHT=");
        ASSERT_NE(w, std::string::npos) << geometry;
        ASSERT_NE(h, std::string::npos) << geometry;
        width = std::atoi(geometry.c_str() + w + 6);
        height = std::atoi(geometry.c_str() + h + 7);
    } while ((width >= 32705 || height >= 32705) && Clock::now() < deadline);
    EXPECT_LT(width, 32705);
    EXPECT_LT(height, 32705);
    EXPECT_GE(width, kWidth);
    EXPECT_GE(height, kHeight);
    ASSERT_TRUE(viewer_->running()) << viewer_->Log();

    Xdo({"mousemove", "--window", window_, "385", "240"});
    ExpectEscapeQuitsWithStatusZero();
}

TEST_F(ViewerEndToEnd, PWritesThePictureOfTheWindowAsAPng) {
    Key("p");
    const std::string path = workDir_ + "/" + kBundledStem + "-1.png";
    Image saved;
    ASSERT_TRUE(WaitForPng(path, saved)) << "no PNG at " << path << "\n" << viewer_->Log();
    ASSERT_EQ(saved.width, kWidth);
    ASSERT_EQ(saved.height, kHeight);
    EXPECT_TRUE(saved.SameIn(first_, Box{0, 0, kWidth, kHeight}))
        << "the PNG is not the picture the window showed";

    // The bottom status line says where it went; a second p never overwrites the first file.
    Image told;
    EXPECT_TRUE(ShotWhen([&](const Image& s) { return !s.SameIn(first_, kBottomBar); }, told));
    Key("p");
    Image second;
    EXPECT_TRUE(WaitForPng(workDir_ + "/" + kBundledStem + "-2.png", second));
    Image firstAgain;
    ASSERT_TRUE(LoadPng(path, firstAgain));
    EXPECT_TRUE(firstAgain.SameIn(first_, Box{0, 0, kWidth, kHeight}));

    ExpectEscapeQuitsWithStatusZero();
}

// Fifty presses of p in one burst, faster than frames are drawn: fifty pictures, each whole,
// and no more.
TEST_F(ViewerEndToEnd, EveryPPressOfABurstSavesOnePicture) {
    std::vector<std::string> burst = {"key", "--delay", "0"};
    for (int i = 0; i < 50; ++i) burst.push_back("p");
    Xdo(burst);
    const std::string last = workDir_ + "/" + kBundledStem + "-50.png";
    Image saved;
    ASSERT_TRUE(WaitForPng(last, saved)) << "no PNG at " << last << "\n" << viewer_->Log();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // no more than fifty come
    int pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(workDir_)) {
        Image image;
        EXPECT_TRUE(LoadPng(entry.path().string(), image)) << entry.path();
        // The frame as shown, the bottom line aside: it tells of the pictures saved before.
        EXPECT_TRUE(image.SameIn(first_, Box{0, 0, kWidth, kHeight - kBar})) << entry.path();
        ++pictures;
    }
    EXPECT_EQ(pictures, 50);

    ExpectEscapeQuitsWithStatusZero();
}

TEST_F(ViewerEndToEnd, SWritesAnSvgThatRasterisesToNearlyTheSamePicture) {
    Key("s");
    const std::string svg = workDir_ + "/" + kBundledStem + "-1.svg";
    ASSERT_TRUE(WaitForFile(svg)) << "no SVG at " << svg << "\n" << viewer_->Log();
    const std::string png = workDir_ + "/svg.png";
    std::string error;
    ASSERT_TRUE(Rasterise(svg, png, error)) << error;
    Image drawn;
    ASSERT_TRUE(LoadPng(png, drawn));
    ASSERT_EQ(drawn.width, kWidth);
    ASSERT_EQ(drawn.height, kHeight);
    EXPECT_LT(DifferentShare(drawn, first_), 0.025);
    // The same things in the same places: the fan, the bars, the status lines.
    EXPECT_NEAR(drawn.Count(kDrawingArea, kFan), first_.Count(kDrawingArea, kFan),
                first_.Count(kDrawingArea, kFan) * 0.1);
    EXPECT_GT(drawn.Count(kTopBar, kBarGrey), Area(kTopBar) * 7 / 10);
    EXPECT_GE(CountNear(drawn, OriginX(), OriginY(), kYellow), 9);

    ExpectEscapeQuitsWithStatusZero();
}

#ifdef KAVOPTIC_REPORT_EXE
TEST_F(ViewerEndToEnd, ReportSvgIsTheStartUpViewWithoutAWindow) {
    const std::string svg = workDir_ + "/report.svg";
    const ProcessResult run =
        RunProcess({KAVOPTIC_REPORT_EXE, "--svg", svg, BundledLensPath()}, kPollSeconds);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("\"rearFocalZ\""), std::string::npos);  // the report still printed
    const std::string png = workDir_ + "/report.png";
    std::string error;
    ASSERT_TRUE(Rasterise(svg, png, error)) << error;
    Image drawn;
    ASSERT_TRUE(LoadPng(png, drawn));
    EXPECT_LT(DifferentShare(drawn, first_), 0.025);

    ExpectEscapeQuitsWithStatusZero();
}
#endif

// The 600 mm: its image plane, 775 mm behind the front vertex, and the ray origin on it start
// outside the window.
class TelephotoEndToEnd : public ViewerEndToEnd {
protected:
    std::string LensPath() const override {
        return SourcePath("lenses/nikkor_600mm_f5.6_US4113357.lens");
    }
};

constexpr Rgb kMagenta{255, 0, 255};

// A column of the drawing area with a long run of image-plane magenta, and a whole 3-pixel
// yellow dot on it (the ray origin); -1 when there is none.
int RayOriginColumn(const Image& shot) {
    for (int x = 1; x + 1 < kWidth; ++x) {
        int run = 0;
        for (int y = kBar; y < kHeight - kBar; ++y) run += Near(shot.At(x, y), kMagenta) ? 1 : 0;
        if (run < 40) continue;
        for (int cx = x - 3; cx <= x + 3; ++cx) {
            for (int y = kBar + 1; y + 1 < kHeight - kBar; ++y) {
                int yellow = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (cx + dx >= 0 && cx + dx < kWidth) {
                            yellow += Near(shot.At(cx + dx, y + dy), kYellow) ? 1 : 0;
                        }
                    }
                }
                if (yellow == 9) return x;
            }
        }
    }
    return -1;
}

TEST_F(TelephotoEndToEnd, FBringsTheImagePlaneAndTheRayOriginIntoViewAndBack) {
    ASSERT_GT(OriginX(), kWidth) << "the ray origin is already in the start-up view";
    EXPECT_EQ(RayOriginColumn(first_), -1);

    Key("f");
    Image framed;
    EXPECT_TRUE(ShotWhen([](const Image& s) { return RayOriginColumn(s) >= 0; }, framed))
        << "no image plane with the ray origin on it came into view";
    EXPECT_GT(framed.Count(kDrawingArea, kFan), 2000);

    Key("f");
    Image back;
    EXPECT_TRUE(ShotWhen([&](const Image& s) { return s.SameIn(first_, kDrawingArea); }, back))
        << "a second f did not bring back the start-up view";

    ExpectEscapeQuitsWithStatusZero();
}

// A singlet with its stop behind it and nothing with power behind the stop: the stop is its own
// exit pupil, at which the fan is aimed. The start-up construction once gave it no exit pupil
// at all (not a number), and the viewer drew no rays.
class RearStopEndToEnd : public ViewerEndToEnd {
protected:
    std::string LensPath() const override { return FixturePath("singlet_rear_stop.lens"); }
};

TEST_F(RearStopEndToEnd, TheStopIsItsOwnExitPupilAndTheFanIsDrawnToTheRayOrigin) {
    const LensElement& stop = *expected_.lens.ApertureStop();
    EXPECT_EQ(expected_.lens.exitPupil.z, stop.vertexZ);
    EXPECT_EQ(2.0f * expected_.lens.exitPupil.y, 16.0f) << "the file's stop, before sizing";

    // The fan fills a band from the left edge, through the lens, to the ray origin, where the
    // rays converge: fan pixels just in front of it and the yellow dot on it.
    EXPECT_GT(first_.Count(kDrawingArea, kFan), 3000);
    const int x = static_cast<int>(OriginX());
    const int y = static_cast<int>(OriginY());
    EXPECT_GT(first_.Count(Box{x - 40, y - 10, x - 4, y + 10}, kFan), 30)
        << "no rays converge on the ray origin at " << x << ", " << y;
    EXPECT_GE(CountNear(first_, OriginX(), OriginY(), kYellow), 3);
    // And the rays pass the stop: fan pixels behind it, between the stop and the film.
    const int stopX = static_cast<int>(expected_.PixelX(stop.vertexZ));
    EXPECT_GT(first_.Count(Box{stopX + 3, kBar, x - 40, kHeight - kBar}, kFan), 300);

    // The analysis panel has its curve: the fan reaches the film.
    constexpr Box kPanel{8, kBar + 8, 338, kBar + 8 + 200};
    constexpr Rgb kCurve{255, 153, 51};
    Key("a");
    Image shown;
    EXPECT_TRUE(ShotWhen([&](const Image& s) { return s.Count(kPanel, kCurve) > 50; }, shown))
        << "no aberration curve in the panel";
    ExpectEscapeQuitsWithStatusZero();
}

}  // namespace
