// The analysis panel in the test window: "a" shows and hides it, a hidden panel leaves every
// frame as it was, its text and backing stay inside the window between the bars, it draws the
// fan's aberration curve, it is recomputed for every frame, and it leaves the GL state alone.
#include "app/analysis_panel.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "analysis/image_analysis.h"
#include "app/display.h"
#include "app/input.h"
#include "app/viewer_state.h"
#include "tests/gl/gl_capture.h"
#include "tests/gl/panel_capture.h"
#include "tests/support/test_paths.h"
#include "view/analysis_panel_text.h"

namespace {

constexpr int kBar = 25;
constexpr float kCurve[] = {1.0f, 0.6f, 0.2f};
constexpr float kSagittal[] = {0.8f, 0.5f, 1.0f};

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
    // The page's name and the trace, wrapped at the panel's 35 characters.
    EXPECT_EQ(Title(CapturePanel()).length, std::strlen("ray aberration, exact trace (the"));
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

// The panel's layout at the default window, as DrawAnalysisPanel places it: the text's left
// edge, and the plot box's left edge (the scale's labels stand left of it).
constexpr float kTextLeft = 8.0f + 6.0f;
constexpr float kBoxLeft = kTextLeft + 7.0f * 9.0f;
constexpr float kGray[] = {0.4f, 0.4f, 0.4f};

// The plot's zero line: its horizontal gray axis, the segment starting at the box's left edge.
bool ZeroLine(const Capture& panel, float& y, float& left, float& right) {
    for (const CapturedPrimitive& line : panel.LinesOfColor(kGray[0], kGray[1], kGray[2])) {
        const CapturedVertex& a = line.vertices[0];
        const CapturedVertex& b = line.vertices[1];
        if (std::fabs(a.y - b.y) < 0.01f && std::fabs(a.x - kBoxLeft) < 0.01f) {
            y = a.y;
            left = a.x;
            right = b.x;
            return true;
        }
    }
    return false;
}

// The wrapped pieces of the composed lines first to last, as (indent, length).
std::vector<std::pair<int, int>> WrappedPieces(int first, int last, int maxChars) {
    std::vector<std::pair<int, int>> pieces;
    const PanelText& text = LastPanelText();
    for (int i = first; i <= last; ++i) {
        WrapLine(text.lines[i].data(), maxChars,
                 [&](int indent, const char*, int length) { pieces.emplace_back(indent, length); });
    }
    return pieces;
}

struct PanelCase {
    const char* name;
    std::string lens;
    float originY;
};

// What is drawn is what was composed: the title, then (below the plot) the numbers' lines, each
// wrapped to the panel's 35 characters, a continued piece indented by two; the scale's labels
// left of the plot's box, and the pupil coordinate's ends below it.
TEST(AnalysisPanel, DrawsItsComposedLinesWrappedAndItsLabelsClearOfThePlot) {
    const PanelCase cases[] = {
        {"on the axis", BundledLensPath(), 0.0f},
        {"far off the axis, rays blocked", BundledLensPath(), 19.0f},
        {"a corner beyond the field", SourcePath("lenses/camera_31mm_f2.1_US8427765.lens"), 0.0f},
        {"every ray stopped", FixturePath("hostile/no_f_number_passes.lens"), 0.0f},
    };
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string failure;
        ASSERT_TRUE(LoadAndPrepareLens(c.lens, &failure)) << failure;
        analysisPanel.visible = true;
        viewer.rayOrigin.y = c.originY;
        const Capture panel = CapturePanel();
        ASSERT_FALSE(panel.overflowed);
        float zeroY = 0.0f, boxLeft = 0.0f, boxRight = 0.0f;
        ASSERT_TRUE(ZeroLine(panel, zeroY, boxLeft, boxRight));
        // The box's vertical extent: the gray vertical axis at its middle.
        float boxTop = 0.0f, boxBottom = 1e9f;
        for (const CapturedPrimitive& line : panel.LinesOfColor(kGray[0], kGray[1], kGray[2])) {
            const CapturedVertex& a = line.vertices[0];
            const CapturedVertex& b = line.vertices[1];
            if (std::fabs(a.x - b.x) < 0.01f &&
                std::fabs(a.x - 0.5f * (boxLeft + boxRight)) < 0.01f) {
                boxTop = std::max(a.y, b.y);
                boxBottom = std::min(a.y, b.y);
            }
        }
        ASSERT_LT(boxBottom, boxTop);

        const std::vector<CapturedText> texts = TextRuns(panel);
        const std::vector<std::pair<int, int>> numbers = WrappedPieces(1, kPanelTextLines - 1, 35);
        ASSERT_GE(texts.size(), numbers.size() + 3);
        // The last runs are the numbers' pieces, top to bottom.
        const std::size_t firstNumber = texts.size() - numbers.size();
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            SCOPED_TRACE("piece " + std::to_string(i));
            const CapturedText& t = texts[firstNumber + i];
            EXPECT_EQ(t.length, static_cast<std::size_t>(numbers[i].second));
            EXPECT_NEAR(t.x, kTextLeft + 9.0f * numbers[i].first, 0.01f);
            EXPECT_LT(t.y + 12.0f, boxBottom) << "below the plot";
            if (i > 0) {
                EXPECT_NEAR(t.y, texts[firstNumber + i - 1].y - 15.0f, 0.01f);
            }
        }
        // Before them, the title, then the plot's labels: the scale (only with points to plot)
        // left of the box, -1 and +1 under its ends, and between them the names of the two
        // curves, each in its curve's colour.
        EXPECT_EQ(texts[0].length, std::strlen(LastPanelText().lines[0].data()));
        const bool points = LastPanelAnalysis().raysPassed > 0;
        ASSERT_EQ(firstNumber, points ? 7u : 5u);
        if (points) {
            for (std::size_t i : {1u, 2u}) {
                EXPECT_LE(texts[i].x + 9.0f * texts[i].length, boxLeft) << "label " << i;
                // Its baseline within the box's height: at the top, and at the bottom.
                EXPECT_LE(texts[i].y + 12.0f, boxTop + 1.0f);
                EXPECT_GE(texts[i].y, boxBottom - 1.0f);
            }
        }
        const CapturedText& minusOne = texts[firstNumber - 4];
        const CapturedText& plusOne = texts[firstNumber - 3];
        EXPECT_EQ(minusOne.length, 2u);
        EXPECT_EQ(plusOne.length, 2u);
        EXPECT_NEAR(minusOne.x, boxLeft, 0.01f);
        EXPECT_NEAR(plusOne.x + 18.0f, boxRight, 0.01f);
        EXPECT_LT(minusOne.y + 12.0f, boxBottom + 1.0f) << "under the box";
        EXPECT_NEAR(minusOne.y, plusOne.y, 0.01f);
        const CapturedText& meridional = texts[firstNumber - 2];
        const CapturedText& sagittal = texts[firstNumber - 1];
        EXPECT_EQ(meridional.length, std::strlen("meridional"));
        EXPECT_EQ(sagittal.length, std::strlen("sagittal"));
        EXPECT_TRUE(meridional.color.HasColor(kCurve[0], kCurve[1], kCurve[2]));
        EXPECT_TRUE(sagittal.color.HasColor(kSagittal[0], kSagittal[1], kSagittal[2]));
        for (const CapturedText* name : {&meridional, &sagittal}) {
            EXPECT_NEAR(name->y, minusOne.y, 0.01f);
            EXPECT_GE(name->x, minusOne.x + 27.0f) << "clear of -1";
            EXPECT_LE(name->x + 9.0f * name->length, plusOne.x - 9.0f) << "clear of +1";
        }
        EXPECT_GT(sagittal.x, meridional.x + 9.0f * meridional.length);
    }
}

// Each ray's dot lies above the zero line when it lands above the ray origin, below it when it
// lands below, and the dots run from +1 at the right to -1 at the left in fan order.
TEST(AnalysisPanel, EachPointLiesOnTheSideOfTheZeroLineItsFilmHeightGives) {
    for (const float originY : {0.0f, 12.0f}) {
        SCOPED_TRACE("ray origin at " + std::to_string(originY));
        StartOnBundledLens();
        analysisPanel.visible = true;
        viewer.rayOrigin.y = originY;
        const Capture panel = CapturePanel();
        float zeroY = 0.0f, left = 0.0f, right = 0.0f;
        ASSERT_TRUE(ZeroLine(panel, zeroY, left, right));
        const std::vector<CapturedPrimitive> dots =
            panel.PointsOfColor(kCurve[0], kCurve[1], kCurve[2]);
        const ImageAnalysis& a = LastPanelAnalysis();
        std::size_t next = 0;
        int above = 0, below = 0;
        float lastX = right + 1.0f;
        for (const AnalysisRay& ray : a.fan) {
            if (!ray.passed) continue;
            ASSERT_LT(next, dots.size());
            const CapturedVertex& dot = dots[next++].vertices[0];
            EXPECT_NEAR(dot.x, 0.5f * (left + right) + 0.5f * (right - left) * ray.pupil, 0.51f);
            EXPECT_LT(dot.x, lastX);
            lastX = dot.x;
            if (std::fabs(ray.filmHeight) < 1e-4f) continue;  // on the line, to a pixel
            if (ray.filmHeight > 0.0f) {
                ++above;
                EXPECT_GT(dot.y, zeroY) << "pupil " << ray.pupil;
            } else {
                ++below;
                EXPECT_LT(dot.y, zeroY) << "pupil " << ray.pupil;
            }
        }
        EXPECT_EQ(next, dots.size());
        EXPECT_GT(above, 0);
        EXPECT_GT(below, 0);
    }
}

TEST(AnalysisPanel, AnEmptyPlotHasNoScale) {
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(FixturePath("hostile/no_f_number_passes.lens"), &failure))
        << failure;
    analysisPanel.visible = true;
    const Capture panel = CapturePanel();
    ASSERT_EQ(LastPanelAnalysis().raysPassed, 0);
    // Only the two axes: no ticks, and no scale among the texts (checked above by position).
    EXPECT_EQ(panel.LinesOfColor(kGray[0], kGray[1], kGray[2]).size(), 2u);
    EXPECT_TRUE(panel.PointsOfColor(kCurve[0], kCurve[1], kCurve[2]).empty());
}

TEST(AnalysisPanel, GStepsThroughTheFilmFormatsWithTheirCirclesOfConfusion) {
    StartOnBundledLens();
    analysisPanel.visible = true;
    for (std::size_t i = 1; i <= kFilmFormats.size(); ++i) {
        Keyboard('g', 0, 0);
        const FilmFormat& format = kFilmFormats[i % kFilmFormats.size()];
        SCOPED_TRACE(format.label);
        EXPECT_EQ(analysisPanel.formatIndex, i % kFilmFormats.size());
        EXPECT_EQ(analysisPanel.cocMm, DefaultCircleOfConfusionMm(format));
        Display();
        EXPECT_STREQ(LastPanelAnalysis().format.label, format.label);
        const std::string view = LastPanelText().lines[6].data();
        EXPECT_NE(view.find(std::string("(") + format.label), std::string::npos) << view;
    }
    EXPECT_EQ(analysisPanel.cocMm, 0.03f);
    // The brackets step from the format's circle.
    Keyboard('g', 0, 0);  // APS-C, 0.0197 mm
    Keyboard(']', 0, 0);
    EXPECT_FLOAT_EQ(analysisPanel.cocMm, 0.02f);
}

}  // namespace
