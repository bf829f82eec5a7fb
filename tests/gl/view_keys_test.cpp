// The keys that change the view as a whole: f frames the lens and the image plane and goes back,
// h and ? show the help, which the next key or click hides without doing anything else.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <string>

#include "app/display.h"
#include "app/input.h"
#include "app/viewer_state.h"
#include "tests/gl/gl_capture.h"
#include "tests/support/test_paths.h"

namespace {

const char* const k600 = "lenses/nikkor_600mm_f5.6_US4113357.lens";

float PixelX(float z) {
    return viewer.windowWidth / 2.0f - viewer.scale / 2.0f * (z + viewer.panX);
}

TEST(FrameKey, BringsTheImagePlaneOfThe600mmIntoViewAndGoesBack) {
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(SourcePath(k600), &failure)) << failure;
    const ViewerState start = viewer;
    ASSERT_GT(PixelX(lensSystem.imageZ), static_cast<float>(viewer.windowWidth))
        << "the image plane is already in the start-up view";

    Keyboard('f', 0, 0);
    EXPECT_GE(viewer.scale, 1.0f);
    const float x = PixelX(lensSystem.imageZ);
    EXPECT_GT(x, 0.0f);
    EXPECT_LT(x, static_cast<float>(viewer.windowWidth));
    EXPECT_GT(PixelX(0.0f), 0.0f);  // the front vertex too
    EXPECT_LT(PixelX(0.0f), static_cast<float>(viewer.windowWidth));
    // The image plane's magenta line is drawn inside the window.
    const Capture capture = CaptureDisplay();
    bool imagePlane = false;
    for (const CapturedPrimitive& line : capture.LinesOfColor(1.0f, 0.0f, 1.0f)) {
        imagePlane = imagePlane || std::fabs(line.vertices[0].x - x) < 1e-2f;
    }
    EXPECT_TRUE(imagePlane);

    Keyboard('f', 0, 0);
    EXPECT_EQ(viewer.scale, start.scale);
    EXPECT_EQ(viewer.panX, 0.0f);
    EXPECT_EQ(viewer.panY, 0.0f);
}

struct HelpCase {
    const char* name;
    unsigned char openKey;
    bool closeWithClick;
};

void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.name; }

class HelpOverlay : public testing::TestWithParam<HelpCase> {};

TEST_P(HelpOverlay, ListsTheBindingsAndTheNextInputOnlyHidesIt) {
    const HelpCase& c = GetParam();
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(BundledLensPath(), &failure)) << failure;
    const std::size_t textsBefore = TextRuns(CaptureDisplay()).size();

    Keyboard(c.openKey, 0, 0);
    ASSERT_TRUE(viewer.showHelp);
    const Capture shown = CaptureDisplay();
    // Drawn last, over everything: the panel's two rectangles and its lines of text.
    ASSERT_FALSE(shown.items.empty());
    EXPECT_EQ(shown.items.back().kind, PrimitiveKind::Bitmap);
    EXPECT_GE(TextRuns(shown).size(), textsBefore + 15);
    EXPECT_EQ(shown.Polygons().size(), 4u + 4u);  // the bars, the panel and its frame

    const ViewerState before = viewer;
    if (c.closeWithClick) {
        Mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
        EXPECT_FALSE(viewer.buttonHeld[GLUT_LEFT_BUTTON]) << "the click started a drag";
        Motion(300, 200);
        EXPECT_EQ(viewer.panX, before.panX);
        Mouse(GLUT_LEFT_BUTTON, GLUT_UP, 300, 200);
    } else {
        Keyboard('d', 0, 0);  // would hide the rays
    }
    EXPECT_FALSE(viewer.showHelp);
    EXPECT_EQ(viewer.showRays, before.showRays);
    EXPECT_EQ(TextRuns(CaptureDisplay()).size(), textsBefore);
}

INSTANTIATE_TEST_SUITE_P(Ways, HelpOverlay,
                         testing::Values(HelpCase{"HThenKey", 'h', false},
                                         HelpCase{"QuestionMarkThenKey", '?', false},
                                         HelpCase{"HThenClick", 'h', true}),
                         [](const testing::TestParamInfo<HelpCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
