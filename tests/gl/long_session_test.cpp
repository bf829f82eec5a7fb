// A long interactive session in the real GL context: thousands of random input events, each
// followed by a frame, must leave the GL state, the lens and the memory as they were.
#include <GL/freeglut.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/analysis_panel.h"
#include "app/display.h"
#include "app/input.h"
#include "app/viewer_state.h"
#include "tests/gl/gl_capture.h"
#include "tests/support/test_paths.h"

namespace {

constexpr unsigned kSeed = 20240611u;
constexpr int kWarmUpEvents = 2000;
constexpr int kSessionEvents = 10000;
constexpr int kButtons = 5;  // left, middle, right, and the wheel's two directions (3 and 4)

// A leak shows as heap bytes in use that the session leaves behind. Everything a frame or an
// event allocates is freed again, and what the GL driver allocates for reuse settles within
// the warm-up, so the bound is tight: a leak of 100 bytes per frame, a megabyte over the
// session, fails it. The sanitizer build counts the bytes its allocator hands out (freed
// blocks it holds back to catch late uses are not in use).
constexpr long kHeapGrowthBound = 256L << 10;

// Resident memory catches what bypasses the heap (memory the driver maps itself), but it also
// moves with the kernel's own bookkeeping: the driver's code paged in on first use, pages
// merged into huge pages in the background (seen: a megabyte at once). So it gets a looser
// bound. Under AddressSanitizer the freed blocks held back for a while (its quarantine, 256 MiB
// by default) stay resident, so there only a gross leak fails; its leak check at exit looks for
// the rest.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kResidentGrowthBound = 320L << 20;
#else
constexpr long kResidentGrowthBound = 16L << 20;
#endif

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime's allocator interface (its header comes with clang, not gcc).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

long HeapInUseBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<long>(heap.uordblks + heap.hblkhd);
#endif
}

long ResidentBytes() {
    long size = 0;
    long resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return -1;
    if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2) resident = -1;
    std::fclose(statm);
    return resident < 0 ? -1 : resident * sysconf(_SC_PAGESIZE);
}

// One input event as GLUT would deliver it, with a description for failure messages.
struct Event {
    std::string what;
    std::function<void()> deliver;
};

// Random events from a fixed seed: keys (the bound ones, Escape excepted since it ends the
// process, and any other byte), single presses and releases of any button at any position,
// moves, reshapes from 1 by 1 to larger than the screen, and whole drags with one of the 32
// combinations of the five buttons held.
class SessionEvents {
public:
    explicit SessionEvents(unsigned seed) : random_(seed) {}

    Event Next() {
        if (pending_.empty()) Plan();
        Event event = std::move(pending_.front());
        pending_.pop_front();
        return event;
    }

    const std::set<int>& dragCombinations() const { return dragCombinations_; }
    int smallestWidth() const { return smallestWidth_; }
    int smallestHeight() const { return smallestHeight_; }

private:
    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }

    // Mostly inside the window, sometimes well outside it (a drag leaving the window).
    int Coordinate() { return Uniform(0, 9) == 0 ? Uniform(-2000, 3000) : Uniform(0, 800); }

    void Add(std::string what, std::function<void()> deliver) {
        pending_.push_back({std::move(what), std::move(deliver)});
    }

    void AddMouse(int button, int state, int x, int y) {
        std::ostringstream what;
        what << "Mouse(" << button << ", " << (state == GLUT_DOWN ? "down" : "up") << ", " << x
             << ", " << y << ")";
        Add(what.str(), [=] { Mouse(button, state, x, y); });
    }

    void AddMotion(int x, int y) {
        Add("Motion(" + std::to_string(x) + ", " + std::to_string(y) + ")", [=] { Motion(x, y); });
    }

    void Plan() {
        static const unsigned char kBound[] = {'r', 'd', 'm', '=', '-'};
        const int kind = Uniform(0, 99);
        if (kind < 30) {
            unsigned char key = kBound[Uniform(0, 4)];
            if (Uniform(0, 2) == 0) {
                do key = static_cast<unsigned char>(Uniform(0, 255));
                while (key == 27);
            }
            Add("Keyboard(" + std::to_string(key) + ")", [=] { Keyboard(key, 10, 10); });
        } else if (kind < 45) {
            AddMouse(Uniform(0, 6), Uniform(0, 1) == 0 ? GLUT_DOWN : GLUT_UP, Coordinate(),
                     Coordinate());
        } else if (kind < 60) {
            AddMotion(Coordinate(), Coordinate());
        } else if (kind < 70) {
            // Tiny windows often: the status lines and the labels run out of room there.
            const bool tiny = Uniform(0, 2) == 0;
            const int width = tiny ? Uniform(1, 16) : Uniform(1, 1600);
            const int height = tiny ? Uniform(1, 16) : Uniform(1, 1200);
            smallestWidth_ = std::min(smallestWidth_, width);
            smallestHeight_ = std::min(smallestHeight_, height);
            Add("Reshape(" + std::to_string(width) + ", " + std::to_string(height) + ")",
                [=] { Reshape(width, height); });
        } else {
            const int held = Uniform(0, (1 << kButtons) - 1);
            dragCombinations_.insert(held);
            int x = Coordinate();
            int y = Coordinate();
            for (int b = 0; b < kButtons; ++b) {
                if (held & (1 << b)) AddMouse(b, GLUT_DOWN, x, y);
            }
            for (int moves = Uniform(1, 6); moves > 0; --moves) {
                x += Uniform(-60, 60);
                y += Uniform(-60, 60);
                AddMotion(x, y);
            }
            for (int b = kButtons - 1; b >= 0; --b) {
                if (held & (1 << b)) AddMouse(b, GLUT_UP, x, y);
            }
        }
    }

    std::mt19937 random_;
    std::deque<Event> pending_;
    std::set<int> dragCombinations_;
    int smallestWidth_ = 1 << 20;
    int smallestHeight_ = 1 << 20;
};

// The first thing that went wrong during the session, with the event that caused it.
struct SessionFault {
    int event = -1;
    std::string what;
    std::string fault;
};

// Delivers `count` events, each followed by a frame, and stops at the first event after which
// GL reports an error or a matrix stack is not at its starting depth.
SessionFault RunEvents(SessionEvents& events, int count, int modelviewDepth, int projectionDepth) {
    for (int i = 0; i < count; ++i) {
        const Event event = events.Next();
        event.deliver();
        Display();
        std::ostringstream fault;
        if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
            fault << "GL error 0x" << std::hex << error << std::dec << " ";
            while (glGetError() != GL_NO_ERROR) {
            }
        }
        if (ModelviewStackDepth() != modelviewDepth) {
            fault << "modelview depth " << ModelviewStackDepth() << " ";
        }
        if (ProjectionStackDepth() != projectionDepth) {
            fault << "projection depth " << ProjectionStackDepth() << " ";
        }
        if (!fault.str().empty()) return {i, event.what, fault.str()};
    }
    return {};
}

// Every element field the session must leave alone, in list order; the stop's aperture (which
// the f-number keys resize) is left out.
std::string Describe(const std::vector<LensElement>& elements) {
    std::ostringstream out;
    out.precision(9);
    for (const LensElement& e : elements) {
        out << (e.isStop ? "stop" : "surface") << " r=" << e.radius << " z=" << e.vertexZ
            << " n=" << e.refractiveIndex;
        if (!e.isStop) out << " a=" << e.aperture;
        out << (e.enabled ? " enabled" : " DISABLED") << "\n";
    }
    return out.str();
}

// The heap in use after a frame drawn with the analysis panel shown or hidden, the panel then
// left as it was. The GL driver holds memory in proportion to what the last frame drew (a
// shown panel's text and plot: over a megabyte with llvmpipe, given back with the next frame
// without it), and a random key may have toggled the panel, or a reshape left no room for it:
// both ends of the session are measured after the same kind of frame, in a window of the
// start-up size.
long HeapInUseAfterFrame(bool panelShown) {
    const bool visible = analysisPanel.visible;
    const int width = viewer.windowWidth;
    const int height = viewer.windowHeight;
    analysisPanel.visible = panelShown;
    Reshape(770, 480);  // a window with room for the panel
    Display();
    glFinish();
    Reshape(width, height);
    analysisPanel.visible = visible;
    return HeapInUseBytes();
}

// The session of the tests below, with the analysis panel shown or hidden at its start (a
// random key may toggle it on the way).
void RunLongSession(bool panelShown) {
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(BundledLensPath(), &failure)) << failure;
    analysisPanel.visible = panelShown;
    const std::string loaded = Describe(lensSystem.elements);
    for (const LensElement& e : lensSystem.elements) ASSERT_TRUE(e.enabled);
    while (glGetError() != GL_NO_ERROR) {
    }
    const int modelview = ModelviewStackDepth();
    const int projection = ProjectionStackDepth();

    SessionEvents events(kSeed);
    const SessionFault warmUp = RunEvents(events, kWarmUpEvents, modelview, projection);
    ASSERT_EQ(warmUp.event, -1) << "warm-up event " << warmUp.event << ", " << warmUp.what << ": "
                                << warmUp.fault;
    const long heapBefore = HeapInUseAfterFrame(panelShown);
    const long residentBefore = ResidentBytes();
    ASSERT_GT(residentBefore, 0);

    const SessionFault session = RunEvents(events, kSessionEvents, modelview, projection);
    EXPECT_EQ(session.event, -1) << "event " << session.event << ", " << session.what << ": "
                                 << session.fault;
    const long heapGrowth = HeapInUseAfterFrame(panelShown) - heapBefore;
    const long growth = ResidentBytes() - residentBefore;
    ::testing::Test::RecordProperty("heapGrowthBytes", std::to_string(heapGrowth));
    ::testing::Test::RecordProperty("residentGrowthBytes", std::to_string(growth));

    EXPECT_EQ(ModelviewStackDepth(), modelview);
    EXPECT_EQ(ProjectionStackDepth(), projection);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(Describe(lensSystem.elements), loaded);
    EXPECT_LE(heapGrowth, kHeapGrowthBound) << "heap in use grew by " << heapGrowth << " bytes";
    EXPECT_LE(growth, kResidentGrowthBound) << "resident memory grew by " << growth << " bytes";

    // The session did what it claims: every combination of held buttons was dragged with, and
    // the window went down to a single pixel in each direction.
    EXPECT_EQ(events.dragCombinations().size(), 1u << kButtons);
    EXPECT_EQ(events.smallestWidth(), 1);
    EXPECT_EQ(events.smallestHeight(), 1);
}

TEST(LongSession, TenThousandRandomEventsLeaveGLStateLensAndMemoryAsTheyWere) {
    RunLongSession(false);
}

TEST(LongSession, WithTheAnalysisPanelShownTooTheyLeaveEverythingAsItWas) { RunLongSession(true); }

// The smallest windows a session reaches, one frame each: GL takes every projection of the
// frame (the status lines' pixel projection used to be an empty range at one pixel).
struct WindowSize {
    int width, height;
};

class TinyWindow : public ::testing::TestWithParam<WindowSize> {};

TEST_P(TinyWindow, FrameRaisesNoGLError) {
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(BundledLensPath(), &failure)) << failure;
    for (const bool panel : {false, true}) {
        SCOPED_TRACE(panel ? "analysis panel shown" : "analysis panel hidden");
        analysisPanel.visible = panel;
        while (glGetError() != GL_NO_ERROR) {
        }
        Reshape(GetParam().width, GetParam().height);
        Display();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, TinyWindow,
                         ::testing::Values(WindowSize{1, 1}, WindowSize{1, 480}, WindowSize{770, 1},
                                           WindowSize{2, 2}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
