// Whole frames and the events that ask for them allocate nothing once the viewer runs, on a lens
// of any length: the viewer's own allocations (operator new) are counted, the GL driver's are
// not its business.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "app/analysis_panel.h"
#include "app/display.h"
#include "app/input.h"
#include "app/viewer_state.h"
#include "tests/gl/gl_capture.h"
#include "tests/support/allocations.h"
#include "tests/support/lens_builders.h"
#include "tests/support/test_paths.h"

namespace {

struct LensCase {
    const char* name;
    std::string contents;  // the file, or empty for `path`
    std::string path;
};

// Loads and readies the case's lens, from its text or from its file.
bool LoadCase(const LensCase& c, std::string* failure) {
    return c.contents.empty() ? LoadAndPrepareLens(c.path, failure)
                              : LoadAndPrepareLensText(c.contents, failure);
}

}  // namespace

// After one frame in each trace mode (the fan's path then holds the storage of the longest ray):
// frames in both modes, a middle drag, the "=" and "-" keys and a right drag, each with its frame.
TEST(FrameAllocations, NoneForFramesAndEventsOnLensesOfAnyLength) {
    const LensCase cases[] = {
        {"the 22-row bundled lens", "", SourcePath("lenses/micro_nikkor_200mm_f4_US5402268.lens")},
        {"a lens of 63 rows", LongLensText(), ""},
    };
    for (const LensCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string failure;
        ASSERT_TRUE(LoadCase(c, &failure)) << failure;
        viewer.traceMode = TraceMode::ThickLens;
        Display();
        viewer.traceMode = TraceMode::Precise;
        Display();
        glFinish();

        const std::size_t before = allocations::Count();
        Display();
        const int x = viewer.windowWidth / 2;
        const int y = viewer.windowHeight / 2;
        Mouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, x, y);
        Motion(x + 10, y - 5);
        Display();
        Mouse(GLUT_MIDDLE_BUTTON, GLUT_UP, x + 10, y - 5);
        Keyboard('=', x, y);
        Display();
        Keyboard('-', x, y);
        Display();
        Mouse(GLUT_RIGHT_BUTTON, GLUT_DOWN, x, y);
        Motion(x + 30, y);
        Mouse(GLUT_RIGHT_BUTTON, GLUT_UP, x + 30, y);
        viewer.traceMode = TraceMode::ThickLens;
        Display();
        glFinish();
        const std::size_t during = allocations::Count() - before;
        EXPECT_EQ(during, 0u);
        // The drag refocused the lens and the fan was traced through it.
        EXPECT_NE(viewer.focusDistance, 2000.0f);
        DrawRequestedFrames();
    }
}

// The same with colour on: the lens at F, d and C is readied again after every change of the
// lens (the drag's refocus, each f-number step) into the storage of the first frames.
TEST(FrameAllocations, NoneForFramesAndEventsWithColourOn) {
    const LensCase cases[] = {
        {"the 22-row bundled lens", "", SourcePath("lenses/micro_nikkor_200mm_f4_US5402268.lens")},
        {"a lens of unknown dispersion", "", FixturePath("missing_dispersion.lens")},
        {"a lens of 63 rows", LongLensText(), ""},
    };
    for (const LensCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string failure;
        ASSERT_TRUE(LoadCase(c, &failure)) << failure;
        const int x = viewer.windowWidth / 2;
        const int y = viewer.windowHeight / 2;
        Keyboard('c', x, y);
        viewer.traceMode = TraceMode::ThickLens;
        Display();
        viewer.traceMode = TraceMode::Precise;
        Display();
        glFinish();

        const std::size_t before = allocations::Count();
        Display();
        Mouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, x, y);
        Motion(x + 10, y - 5);
        Display();
        Mouse(GLUT_MIDDLE_BUTTON, GLUT_UP, x + 10, y - 5);
        Keyboard('=', x, y);
        Display();
        Keyboard('-', x, y);
        Display();
        viewer.traceMode = TraceMode::ThickLens;
        Display();
        glFinish();
        const std::size_t during = allocations::Count() - before;
        EXPECT_EQ(during, 0u);
        EXPECT_TRUE(viewer.colour);
        DrawRequestedFrames();
    }
}

// The analysis panel with colour on: its colour analysis and drawing after every change of the
// lens (a drag's refocus and move of the ray origin, each f-number step) in the storage of the
// first frames.
TEST(FrameAllocations, NoneForFramesWithTheColourPanel) {
    const LensCase cases[] = {
        {"the bundled lens", "", BundledLensPath()},
        {"the 22-row bundled lens", "", SourcePath("lenses/micro_nikkor_200mm_f4_US5402268.lens")},
        {"a lens of unknown dispersion", "", FixturePath("missing_dispersion.lens")},
        {"a lens of 63 rows", LongLensWithGlassesText(), ""},
    };
    for (const LensCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string failure;
        ASSERT_TRUE(LoadCase(c, &failure)) << failure;
        const int x = viewer.windowWidth / 2;
        const int y = viewer.windowHeight / 2;
        Keyboard('c', x, y);
        Keyboard('a', x, y);
        Display();
        glFinish();

        const std::size_t before = allocations::Count();
        Display();
        Mouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, x, y);
        Motion(x + 10, y - 5);
        Display();
        Mouse(GLUT_MIDDLE_BUTTON, GLUT_UP, x + 10, y - 5);
        Keyboard('=', x, y);
        Display();
        Keyboard('-', x, y);
        Display();
        Keyboard('m', x, y);
        Display();
        glFinish();
        EXPECT_EQ(allocations::Count() - before, 0u);
        EXPECT_TRUE(viewer.colour);
        EXPECT_TRUE(analysisPanel.visible);
        DrawRequestedFrames();
    }
}
