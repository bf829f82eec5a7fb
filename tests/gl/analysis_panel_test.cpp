// The analysis panel in the test window: "a" shows and hides it, a hidden panel leaves every
// frame as it was, its text and backing stay inside the window between the bars, it draws the
// fan's aberration curve, it is recomputed for every frame, and it leaves the GL state alone.
#include "app/analysis_panel.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/image_analysis.h"
#include "app/display.h"
#include "app/input.h"
#include "app/viewer_state.h"
#include "tests/gl/gl_capture.h"
#include "tests/support/test_paths.h"

namespace {

constexpr int kBar = 25;
constexpr float kCurve[] = {1.0f, 0.6f, 0.2f};

void StartOnBundledLens() {
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(BundledLensPath(), &failure)) << failure;
}

bool SameVertex(const CapturedVertex& a, const CapturedVertex& b) {
    return a.x == b.x && a.y == b.y && a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Two captures hold the same primitives with the same vertices, in the same order.
::testing::AssertionResult SameFrame(const Capture& expected, const Capture& actual) {
    if (expected.items.size() != actual.items.size()) {
        return ::testing::AssertionFailure()
               << actual.items.size() << " items, expected " << expected.items.size();
    }
    for (std::size_t i = 0; i < expected.items.size(); ++i) {
        const CapturedPrimitive& e = expected.items[i];
        const CapturedPrimitive& a = actual.items[i];
        if (e.kind != a.kind || e.vertices.size() != a.vertices.size()) {
            return ::testing::AssertionFailure() << "item " << i << " differs in kind";
        }
        for (std::size_t v = 0; v < e.vertices.size(); ++v) {
            if (!SameVertex(e.vertices[v], a.vertices[v])) {
                return ::testing::AssertionFailure() << "item " << i << " vertex " << v;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The panel alone, as the end of a frame draws it (the frame's cardinal points in place).
Capture CapturePanel() {
    return CaptureDrawing([] { DrawAnalysisPanel(); });
}

// The panel's top line of text: its title.
CapturedText Title(const Capture& panel) {
    CapturedText top;
    for (const CapturedText& t : TextRuns(panel)) {
        if (t.length > 0 && (top.length == 0 || t.y > top.y)) top = t;
    }
    return top;
}

bool AllFinite(const Capture& capture) {
    for (const CapturedPrimitive& p : capture.items) {
        for (const CapturedVertex& v : p.vertices) {
            for (const float value : {v.x, v.y, v.r, v.g, v.b, v.a}) {
                if (!std::isfinite(value)) return false;
            }
        }
    }
    return true;
}

TEST(AnalysisPanel, AKeyTogglesItAndAHiddenPanelLeavesTheFrameAsItWas) {
    StartOnBundledLens();
    EXPECT_FALSE(analysisPanel.visible);  // hidden at start-up
    const Capture before = CaptureDisplay();
    ASSERT_FALSE(before.overflowed);

    Keyboard('a', 0, 0);
    EXPECT_TRUE(analysisPanel.visible);
    const Capture shown = CaptureDisplay();
    ASSERT_FALSE(shown.overflowed);
    // Everything of the frame, then the panel: the backing (two triangles), at least nine
    // lines of text, the curve's dots.
    ASSERT_GT(shown.items.size(), before.items.size());
    EXPECT_EQ(shown.Polygons().size(), before.Polygons().size() + 2);
    EXPECT_GE(TextRuns(shown).size(), TextRuns(before).size() + 9);
    EXPECT_EQ(shown.PointsOfColor(kCurve[0], kCurve[1], kCurve[2]).size(),
              static_cast<std::size_t>(LastPanelAnalysis().raysPassed));

    Keyboard('a', 0, 0);
    EXPECT_FALSE(analysisPanel.visible);
    EXPECT_TRUE(SameFrame(before, CaptureDisplay()));
}

TEST(AnalysisPanel, DrawsTheCurveBrokenWhereRaysAreBlocked) {
    StartOnBundledLens();
    analysisPanel.visible = true;
    struct Case {
        const char* name;
        float originY;
    };
    for (const Case c : {Case{"on the axis", 0.0f}, Case{"far off the axis", 19.0f}}) {
        SCOPED_TRACE(c.name);
        viewer.rayOrigin.y = c.originY;
        const Capture panel = CapturePanel();
        const ImageAnalysis& a = LastPanelAnalysis();
        ASSERT_TRUE(a.valid);
        // One segment between each pair of neighbouring passing rays, one dot per passing ray.
        int segments = 0;
        for (int k = 1; k < kAnalysisRays; ++k) {
            segments += a.fan[k].passed && a.fan[k - 1].passed ? 1 : 0;
        }
        EXPECT_EQ(panel.LinesOfColor(kCurve[0], kCurve[1], kCurve[2]).size(),
                  static_cast<std::size_t>(segments));
        EXPECT_EQ(panel.PointsOfColor(kCurve[0], kCurve[1], kCurve[2]).size(),
                  static_cast<std::size_t>(a.raysPassed));
        if (c.originY != 0.0f) {
            EXPECT_LT(a.raysPassed, kAnalysisRays) << "the case should show a gap";
        }
    }
}

struct WindowSize {
    int width, height;
};

class AnalysisPanelInWindow : public ::testing::TestWithParam<WindowSize> {};

// Every character and the backing lie inside the window and clear of both bars; only finite
// numbers come back; the matrix stacks and the GL error state are as before.
TEST_P(AnalysisPanelInWindow, StaysInsideTheWindowBetweenTheBars) {
    StartOnBundledLens();
    const int w = GetParam().width;
    const int h = GetParam().height;
    Reshape(w, h);
    analysisPanel.visible = true;
    while (glGetError() != GL_NO_ERROR) {
    }
    const int modelview = ModelviewStackDepth();
    const int projection = ProjectionStackDepth();

    for (const float originY : {0.0f, 12.0f, -30.0f}) {
        SCOPED_TRACE("ray origin at " + std::to_string(originY));
        viewer.rayOrigin.y = originY;
        const Capture panel = CapturePanel();
        ASSERT_FALSE(panel.overflowed);
        EXPECT_TRUE(AllFinite(panel));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(ModelviewStackDepth(), modelview);
        EXPECT_EQ(ProjectionStackDepth(), projection);

        const std::vector<CapturedText> texts = TextRuns(panel);
        EXPECT_GE(texts.size(), 9u);
        for (const CapturedText& t : texts) {
            // A 9 by 15 character: 9 pixels wide from its raster position, 3 below the baseline
            // and 12 above it (window y from the bottom).
            EXPECT_GE(t.x, 0.0f);
            EXPECT_LE(t.x + 9.0f * t.length, static_cast<float>(w));
            EXPECT_GE(t.y - 3.0f, static_cast<float>(kBar));
            EXPECT_LE(t.y + 12.0f, static_cast<float>(h - kBar));
        }
        for (const CapturedPrimitive& p : panel.items) {
            for (const CapturedVertex& v : p.vertices) {
                EXPECT_GE(v.x, 0.0f);
                EXPECT_LE(v.x, static_cast<float>(w));
                EXPECT_GE(v.y, static_cast<float>(kBar));
                EXPECT_LE(v.y, static_cast<float>(h - kBar));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, AnalysisPanelInWindow,
                         ::testing::Values(WindowSize{770, 480}, WindowSize{500, 300},
                                           WindowSize{1280, 1000}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// What the panel shows after each change is what a fresh analysis of that state gives; in
// thick-lens mode the same exact-trace numbers, under a title that says so.
TEST(AnalysisPanel, IsRecomputedForEveryFrameInBothModes) {
    StartOnBundledLens();
    Keyboard('a', 0, 0);

    auto expectFresh = [](const char* step) {
        SCOPED_TRACE(step);
        Display();
        LensSystem copy = lensSystem;
        ImageAnalysis fresh;
        AnalysisScratch scratch;
        AnalyzeImage(copy, viewer.rayOrigin, analysisPanel.cocMm, scratch, fresh);
        const ImageAnalysis& shown = LastPanelAnalysis();
        EXPECT_EQ(shown.raysPassed, fresh.raysPassed);
        EXPECT_EQ(shown.rmsBlurUm, fresh.rmsBlurUm);
        EXPECT_EQ(shown.bestFocusShiftMm, fresh.bestFocusShiftMm);
        EXPECT_EQ(shown.magnification, fresh.magnification);
        EXPECT_EQ(shown.workingFStop, fresh.workingFStop);
        EXPECT_EQ(shown.fieldAngleDeg, fresh.fieldAngleDeg);
        EXPECT_EQ(shown.cocMm, fresh.cocMm);
        EXPECT_EQ(shown.nearLimitMm, fresh.nearLimitMm);
        return shown;
    };

    const ImageAnalysis start = expectFresh("start-up");
    Keyboard('=', 0, 0);
    const ImageAnalysis stopped = expectFresh("after =");
    EXPECT_NE(stopped.rmsBlurUm, start.rmsBlurUm);
    EXPECT_NE(stopped.nearLimitMm, start.nearLimitMm);

    Mouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 300, 200);
    Motion(280, 170);  // refocus and move the ray origin up
    Mouse(GLUT_MIDDLE_BUTTON, GLUT_UP, 280, 170);
    const ImageAnalysis dragged = expectFresh("after a middle drag");
    EXPECT_NE(dragged.magnification, stopped.magnification);
    EXPECT_GT(dragged.fieldAngleDeg, 0.0f);

    Keyboard(']', 0, 0);
    const ImageAnalysis wider = expectFresh("after ]");
    EXPECT_GT(wider.cocMm, dragged.cocMm);
    EXPECT_LT(wider.nearLimitMm, dragged.nearLimitMm);

    Keyboard('m', 0, 0);
    const ImageAnalysis thick = expectFresh("in thick-lens mode");
    EXPECT_EQ(thick.rmsBlurUm, wider.rmsBlurUm) << "the panel analyses the real lens";
    EXPECT_EQ(Title(CapturePanel()).length, std::strlen("exact trace (the model has none)"));
    Keyboard('m', 0, 0);
    EXPECT_EQ(Title(CapturePanel()).length, std::strlen("ray aberration, exact trace"));
}

TEST(AnalysisPanel, BracketsStepTheCircleOfConfusionWithinItsSteps) {
    StartOnBundledLens();
    EXPECT_FLOAT_EQ(analysisPanel.cocMm, 0.03f);
    Keyboard(']', 0, 0);
    EXPECT_FLOAT_EQ(analysisPanel.cocMm, 0.04f);
    Keyboard('[', 0, 0);
    Keyboard('[', 0, 0);
    EXPECT_FLOAT_EQ(analysisPanel.cocMm, 0.025f);
    for (int i = 0; i < 20; ++i) Keyboard('[', 0, 0);
    EXPECT_FLOAT_EQ(analysisPanel.cocMm, 0.005f);
    for (int i = 0; i < 20; ++i) Keyboard(']', 0, 0);
    EXPECT_FLOAT_EQ(analysisPanel.cocMm, 0.2f);
    EXPECT_FALSE(analysisPanel.visible) << "the keys do not show the panel";
}

TEST(AnalysisPanel, ALensWithNoFanStillDrawsFiniteText) {
    // The ray origin dragged far above the lens: no ray of the fan passes, and blur and best
    // focus are "--".
    StartOnBundledLens();
    analysisPanel.visible = true;
    viewer.rayOrigin.y = 500.0f;
    while (glGetError() != GL_NO_ERROR) {
    }
    const Capture panel = CapturePanel();
    EXPECT_TRUE(AllFinite(panel));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_GE(TextRuns(panel).size(), 9u);
    EXPECT_EQ(LastPanelAnalysis().raysPassed, 0);
    EXPECT_TRUE(std::isnan(LastPanelAnalysis().rmsBlurUm));
    EXPECT_TRUE(panel.PointsOfColor(kCurve[0], kCurve[1], kCurve[2]).empty());
}

}  // namespace
