// The input callbacks called as GLUT calls them, with the viewer state and the lens read back,
// and the frames they ask for counted by the test window.
#include "app/input.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

#include "app/viewer_state.h"
#include "tests/gl/gl_capture.h"
#include "tests/support/test_paths.h"

namespace {

void StartOnBundledLens() {
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(BundledLensPath(), &failure)) << failure;
    // Nothing left pending from the window's first exposure or an earlier test.
    for (int quiet = 0; quiet < 3;) {
        glFinish();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        quiet = DrawRequestedFrames() == 0 ? quiet + 1 : 0;
    }
}

// The viewer and lens values the callbacks may change.
struct Snapshot {
    ViewerState viewer;
    float fStop, stopAperture, imageZ, objectDistance;
    Point exitPupil;

    static Snapshot Take() {
        return {::viewer,          lensSystem.fStop,          lensSystem.ApertureStop()->aperture,
                lensSystem.imageZ, lensSystem.objectDistance, lensSystem.exitPupil};
    }
};

// Every field of b that differs from a, by name; empty when none does. Mouse positions are
// left out when `withMouse` is false.
std::string Differences(const Snapshot& a, const Snapshot& b, bool withMouse = true) {
    std::ostringstream out;
    const auto check = [&](const char* name, auto x, auto y) {
        if (!(x == y)) out << name << " ";
    };
    check("windowWidth", a.viewer.windowWidth, b.viewer.windowWidth);
    check("windowHeight", a.viewer.windowHeight, b.viewer.windowHeight);
    check("arcSegments", a.viewer.arcSegments, b.viewer.arcSegments);
    check("showRays", a.viewer.showRays, b.viewer.showRays);
    check("traceMode", a.viewer.traceMode, b.viewer.traceMode);
    check("scale", a.viewer.scale, b.viewer.scale);
    check("focusDistance", a.viewer.focusDistance, b.viewer.focusDistance);
    check("panX", a.viewer.panX, b.viewer.panX);
    check("panY", a.viewer.panY, b.viewer.panY);
    for (int i = 0; i < 3; ++i) check("buttonHeld", a.viewer.buttonHeld[i], b.viewer.buttonHeld[i]);
    if (withMouse) {
        check("lastMouseX", a.viewer.lastMouseX, b.viewer.lastMouseX);
        check("lastMouseY", a.viewer.lastMouseY, b.viewer.lastMouseY);
    }
    check("rayOrigin.x", a.viewer.rayOrigin.x, b.viewer.rayOrigin.x);
    check("rayOrigin.y", a.viewer.rayOrigin.y, b.viewer.rayOrigin.y);
    check("rayOrigin.z", a.viewer.rayOrigin.z, b.viewer.rayOrigin.z);
    check("fStop", a.fStop, b.fStop);
    check("stopAperture", a.stopAperture, b.stopAperture);
    check("imageZ", a.imageZ, b.imageZ);
    check("objectDistance", a.objectDistance, b.objectDistance);
    check("exitPupil.y", a.exitPupil.y, b.exitPupil.y);
    check("exitPupil.z", a.exitPupil.z, b.exitPupil.z);
    return out.str();
}

// ---------------------------------------------------------------------------------------------
// Keys

struct KeyCase {
    const char* name;
    const char* keys;
    bool raysToggled;
    bool modeToggled;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class Keys : public testing::TestWithParam<KeyCase> {};

TEST_P(Keys, ToggleOrLeaveTheStateAndAskForOneFrame) {
    const KeyCase& c = GetParam();
    StartOnBundledLens();
    Snapshot expected = Snapshot::Take();
    if (c.raysToggled) expected.viewer.showRays = !expected.viewer.showRays;
    if (c.modeToggled) expected.viewer.traceMode = TraceMode::ThickLens;

    for (const char* key = c.keys; *key != '\0'; ++key) {
        Keyboard(static_cast<unsigned char>(*key), 385, 240);
    }
    EXPECT_EQ(Differences(expected, Snapshot::Take()), "");
    EXPECT_EQ(DrawRequestedFrames(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Bindings, Keys,
    testing::Values(KeyCase{"D", "d", true, false}, KeyCase{"DTwiceRestores", "dd", false, false},
                    KeyCase{"M", "m", false, true}, KeyCase{"MTwiceRestores", "mm", false, false},
                    KeyCase{"UpperCaseR", "R", false, false},
                    KeyCase{"UpperCaseD", "D", false, false},
                    KeyCase{"UpperCaseM", "M", false, false},
                    KeyCase{"Unbound", "x", false, false}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(Keys, RPutsTheRayOriginBackOnTheAxisAtTheImagePlane) {
    StartOnBundledLens();
    viewer.rayOrigin = Point(0.0f, 37.0f, -20.0f);
    Keyboard('r', 0, 0);
    EXPECT_EQ(viewer.rayOrigin.x, 0.0f);
    EXPECT_EQ(viewer.rayOrigin.y, 0.0f);
    EXPECT_EQ(viewer.rayOrigin.z, lensSystem.imageZ);
    EXPECT_EQ(DrawRequestedFrames(), 1);
}

// Start-up leaves the lens at its smallest reachable f-number.
TEST(FStopKeys, MinusAtTheSmallestFNumberIsRefusedAndThePupilKept) {
    StartOnBundledLens();
    ASSERT_EQ(lensSystem.fStop, lensSystem.minFStop);
    lensSystem.exitPupil = Point(0.0f, 123.0f, 456.0f);  // a pupil no computation gives
    const Snapshot before = Snapshot::Take();
    Keyboard('-', 0, 0);
    EXPECT_EQ(Differences(before, Snapshot::Take()), "");
    EXPECT_EQ(DrawRequestedFrames(), 1);
}

TEST(FStopKeys, EqualsStepsUpAndRecomputesThePupil) {
    StartOnBundledLens();
    LensSystem expected = lensSystem;
    ASSERT_TRUE(expected.SetFStop(lensSystem.fStop + 0.1f));
    ASSERT_TRUE(expected.ComputeExitPupil());
    lensSystem.exitPupil = Point(0.0f, 123.0f, 456.0f);
    Keyboard('=', 0, 0);
    EXPECT_EQ(lensSystem.fStop, expected.fStop);
    EXPECT_EQ(lensSystem.ApertureStop()->aperture, expected.ApertureStop()->aperture);
    EXPECT_EQ(lensSystem.exitPupil.y, expected.exitPupil.y);
    EXPECT_EQ(lensSystem.exitPupil.z, expected.exitPupil.z);
    EXPECT_EQ(DrawRequestedFrames(), 1);
    // And "-" now steps back down.
    Keyboard('-', 0, 0);
    EXPECT_NEAR(lensSystem.fStop, lensSystem.minFStop, 1e-5f);
}

// ---------------------------------------------------------------------------------------------
// Drags

struct DragCase {
    const char* name;
    std::function<void()> arrange;  // after start-up
    std::function<void()> act;
    // Fills in the expected values the drag changes, given the state before it.
    std::function<void(const Snapshot& before, Snapshot& expected)> expect;
};

void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

class Drags : public testing::TestWithParam<DragCase> {};

TEST_P(Drags, ChangeExactlyWhatTheyShould) {
    StartOnBundledLens();
    GetParam().arrange();
    const Snapshot before = Snapshot::Take();
    Snapshot expected = before;
    GetParam().expect(before, expected);
    GetParam().act();
    EXPECT_EQ(Differences(expected, Snapshot::Take()), "");
    EXPECT_EQ(DrawRequestedFrames(), 1);
}

const DragCase kDrags[] = {
    {"RightDragThatWouldZoomBelowOneIsDropped",
     [] {
         viewer.scale = 1.2f;
         Mouse(GLUT_RIGHT_BUTTON, GLUT_DOWN, 400, 200);
     },
     [] { Motion(323, 200); },  // 1.2 + 3 * (-77) / 770 = 0.9
     [](const Snapshot&, Snapshot& e) { e.viewer.lastMouseX = 323; }},
    // 2 + 3 * (-100) / 300 is exactly 1, the smallest zoom, which is taken.
    {"RightDragLandingExactlyOnOneZooms",
     [] {
         Reshape(300, 480);
         viewer.scale = 2.0f;
         Mouse(GLUT_RIGHT_BUTTON, GLUT_DOWN, 200, 200);
     },
     [] { Motion(100, 200); },
     [](const Snapshot&, Snapshot& e) {
         e.viewer.scale = 1.0f;
         e.viewer.lastMouseX = 100;
     }},
    {"RightDragZooms",
     [] {
         viewer.scale = 1.2f;
         Mouse(GLUT_RIGHT_BUTTON, GLUT_DOWN, 400, 200);
     },
     [] { Motion(350, 200); },
     [](const Snapshot&, Snapshot& e) {
         e.viewer.scale = 1.2f + 3.0f * -50.0f / 770.0f;
         e.viewer.lastMouseX = 350;
     }},
    {"MiddleDragTowardANegativeDistanceKeepsTheFocusAndMovesTheOrigin",
     [] {
         viewer.scale = 2.0f;
         Mouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 100, 300);
     },
     [] { Motion(1400, 290); },  // 2000 + 4 * (-1300) / 2 < 0; 10 pixels up
     [](const Snapshot& b, Snapshot& e) {
         e.viewer.rayOrigin.y = b.viewer.rayOrigin.y + 10.0f / 2.0f;
         e.viewer.lastMouseX = 1400;
         e.viewer.lastMouseY = 290;
     }},
    {"LeftAndRightHeldPanWithTheZoomBeforeTheEvent",
     [] {
         viewer.scale = 2.0f;
         Mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 200, 200);
         Mouse(GLUT_RIGHT_BUTTON, GLUT_DOWN, 200, 200);
     },
     [] { Motion(277, 150); },
     [](const Snapshot& b, Snapshot& e) {
         e.viewer.panX = b.viewer.panX - 77.0f;  // 2 * (200 - 277) / 2, the zoom before
         e.viewer.panY = b.viewer.panY + 50.0f;
         e.viewer.scale = 2.0f + 3.0f * 77.0f / 770.0f;
         e.viewer.lastMouseX = 277;
         e.viewer.lastMouseY = 150;
     }},
    {"ReleasedButtonsDragNothing",
     [] {
         Mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 200, 200);
         Mouse(GLUT_LEFT_BUTTON, GLUT_UP, 210, 210);
     },
     [] { Motion(300, 100); },
     [](const Snapshot&, Snapshot& e) {
         e.viewer.lastMouseX = 300;
         e.viewer.lastMouseY = 100;
     }},
};

INSTANTIATE_TEST_SUITE_P(Buttons, Drags, testing::ValuesIn(kDrags),
                         [](const testing::TestParamInfo<DragCase>& info) {
                             return std::string(info.param.name);
                         });

// An accepted middle drag refocuses and carries the ray origin with the image plane.
TEST(MiddleDrag, LeftRaisesTheFocusAndTheOriginFollowsTheImagePlane) {
    StartOnBundledLens();
    viewer.scale = 2.0f;
    const float imageBefore = lensSystem.imageZ;
    Mouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 300, 300);
    Motion(250, 300);  // 50 pixels left: 4 * 50 / 2 = 100 mm farther
    EXPECT_EQ(viewer.focusDistance, 2100.0f);
    EXPECT_EQ(lensSystem.objectDistance, 2100.0f);
    EXPECT_NE(lensSystem.imageZ, imageBefore);
    EXPECT_GT(lensSystem.imageZ, imageBefore);  // a farther object images nearer the lens
    EXPECT_EQ(viewer.rayOrigin.z, lensSystem.imageZ);
}

// Beyond 100000 mm the lens stays focused at 100000 while the asked distance keeps growing;
// coming back refocuses only once the asked distance is below 100000 again.
TEST(MiddleDrag, BeyondOneHundredThousandMillimetres) {
    StartOnBundledLens();
    viewer.scale = 1.0f;
    ASSERT_TRUE(lensSystem.Focus(99000.0f));
    viewer.focusDistance = 99000.0f;
    Mouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 1000, 240);

    Motion(500, 240);  // +2000 mm
    EXPECT_EQ(viewer.focusDistance, 101000.0f);
    EXPECT_EQ(lensSystem.objectDistance, 100000.0f);
    const float imageAtLimit = lensSystem.imageZ;
    EXPECT_EQ(viewer.rayOrigin.z, imageAtLimit);

    Motion(625, 240);  // -500 mm, still beyond the limit
    EXPECT_EQ(viewer.focusDistance, 100500.0f);
    EXPECT_EQ(lensSystem.objectDistance, 100000.0f);
    EXPECT_EQ(lensSystem.imageZ, imageAtLimit);

    Motion(1000, 240);  // -1500 mm
    EXPECT_EQ(viewer.focusDistance, 99000.0f);
    EXPECT_EQ(lensSystem.objectDistance, 99000.0f);
    EXPECT_NE(lensSystem.imageZ, imageAtLimit);
}

// ---------------------------------------------------------------------------------------------
// Buttons without a held flag: wheel turns arrive as buttons 3, 4 and on.

class WheelButton : public testing::TestWithParam<int> {};

TEST_P(WheelButton, TouchesNoFlagButUpdatesThePositionAndAsksForAFrame) {
    StartOnBundledLens();
    Mouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 10, 20);  // one flag set, to see it kept
    DrawRequestedFrames();
    const Snapshot before = Snapshot::Take();
    for (const int state : {GLUT_DOWN, GLUT_UP}) {
        Mouse(GetParam(), state, 123, 45);
        EXPECT_EQ(Differences(before, Snapshot::Take(), false), "");
        EXPECT_EQ(viewer.lastMouseX, 123);
        EXPECT_EQ(viewer.lastMouseY, 45);
        EXPECT_EQ(DrawRequestedFrames(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Numbers, WheelButton, testing::Values(3, 4, 5, 6, 8, 31, -1),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param < 0 ? std::string("Minus1")
                                                   : "Button" + std::to_string(info.param);
                         });

// ---------------------------------------------------------------------------------------------
// Reshape

TEST(Reshape, TakesTheSizeFitsTheViewportAndAsksForNoFrame) {
    StartOnBundledLens();
    Reshape(600, 300);
    EXPECT_EQ(viewer.windowWidth, 600);
    EXPECT_EQ(viewer.windowHeight, 300);
    GLint viewport[4] = {-1, -1, -1, -1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 600);
    EXPECT_EQ(viewport[3], 300);
    EXPECT_EQ(DrawRequestedFrames(), 0);
    Reshape(770, 480);
}

// Lets GLUT handle events until the test window has the size, or a second has passed.
bool WindowReaches(int width, int height) {
    for (int i = 0; i < 200; ++i) {
        DrawRequestedFrames();
        if (glutGet(GLUT_WINDOW_WIDTH) == width && glutGet(GLUT_WINDOW_HEIGHT) == height) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// GL draws nothing beyond its largest viewport, and the software driver crashes on windows
// much larger: a size beyond it is taken as the largest, and the window is asked to that size.
TEST(Reshape, BeyondTheLargestViewportTakesTheLargestAndSizesTheWindowBack) {
    StartOnBundledLens();
    GLint largest[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
    ASSERT_GT(largest[0], 770);
    ASSERT_GT(largest[1], 480);

    Reshape(largest[0] + 1000, 300);
    EXPECT_EQ(viewer.windowWidth, largest[0]);
    EXPECT_EQ(viewer.windowHeight, 300);
    GLint viewport[4] = {-1, -1, -1, -1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], largest[0]);
    EXPECT_EQ(viewport[3], 300);
    EXPECT_TRUE(WindowReaches(largest[0], 300));

    // Back to the test window's own size for the tests that follow.
    glutReshapeWindow(770, 480);
    EXPECT_TRUE(WindowReaches(770, 480));
    Reshape(770, 480);
}

}  // namespace
