// The analysis panel with colour on, in the test window: one aberration curve per wavelength in its
// fan's colour, each point on the side of the zero line its film height gives; the colour lines
// drawn as composed, below the panel's numbers; the focal shift plot under them with F, d and C
// marked on their side of its zero line; c off gives back the panel without colour; a lens of
// unknown dispersion says why; the panel stays inside the window and leaves the GL state alone.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/colour_analysis.h"
#include "app/analysis_panel.h"
#include "app/display.h"
#include "app/input.h"
#include "app/viewer_state.h"
#include "tests/gl/gl_capture.h"
#include "tests/gl/panel_capture.h"
#include "tests/support/test_paths.h"
#include "view/analysis_panel_text.h"
#include "view/colour_panel_text.h"
#include "view/fan_drawing.h"

namespace {

constexpr int kBar = 25;
constexpr float kGray[] = {0.4f, 0.4f, 0.4f};
constexpr float kCurve[] = {1.0f, 0.6f, 0.2f};
// The panel's layout at the default window: the text's left edge, and the plots' boxes' left
// edge (their scales' labels stand left of it).
constexpr float kTextLeft = 8.0f + 6.0f;
constexpr float kBoxLeft = kTextLeft + 7.0f * 9.0f;

// The bundled lens with the panel shown and colour on (c, then a, as a user types them).
void ColourPanelOnBundledLens() {
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(BundledLensPath(), &failure)) << failure;
    Keyboard('c', 0, 0);
    Keyboard('a', 0, 0);
    ASSERT_TRUE(viewer.colour);
    ASSERT_TRUE(analysisPanel.visible);
}

// A plot's box, found from its zero line: the horizontal gray axis that starts at the box's left
// edge; its top and bottom from the vertical gray line at `verticalX` (the aberration plot's
// middle, the focal shift plot's left edge).
struct PlotBox {
    float zeroY = 0.0f, left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
};

std::vector<PlotBox> PlotBoxes(const Capture& panel) {
    const std::vector<CapturedPrimitive> gray = panel.LinesOfColor(kGray[0], kGray[1], kGray[2]);
    std::vector<PlotBox> boxes;
    for (const CapturedPrimitive& line : gray) {
        const CapturedVertex& a = line.vertices[0];
        const CapturedVertex& b = line.vertices[1];
        if (std::fabs(a.y - b.y) > 0.01f || std::fabs(a.x - kBoxLeft) > 0.01f) continue;
        if (b.x - a.x < 10.0f) continue;  // a tick
        PlotBox box;
        box.zeroY = a.y;
        box.left = a.x;
        box.right = b.x;
        boxes.push_back(box);
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // The aberration plot's vertical axis stands at its middle, the focal plot's at its left.
        const float x = i == 0 ? 0.5f * (boxes[i].left + boxes[i].right) : boxes[i].left;
        for (const CapturedPrimitive& line : gray) {
            const CapturedVertex& a = line.vertices[0];
            const CapturedVertex& b = line.vertices[1];
            if (std::fabs(a.x - x) > 0.01f || std::fabs(b.x - x) > 0.01f) continue;
            if (std::fabs(a.y - b.y) < 10.0f) continue;  // a tick
            if (std::min(a.y, b.y) > boxes[i].zeroY || std::max(a.y, b.y) < boxes[i].zeroY) {
                continue;  // the other plot's
            }
            boxes[i].top = std::max(a.y, b.y);
            boxes[i].bottom = std::min(a.y, b.y);
        }
    }
    return boxes;
}

bool Inside(const CapturedVertex& v, const PlotBox& box) {
    return v.x >= box.left - 0.5f && v.x <= box.right + 0.5f && v.y >= box.bottom - 0.5f &&
           v.y <= box.top + 0.5f;
}

std::vector<CapturedVertex> DotsIn(const Capture& panel, const FanColour& colour,
                                   const PlotBox& box) {
    std::vector<CapturedVertex> dots;
    for (const CapturedPrimitive& p : panel.PointsOfColor(colour.r, colour.g, colour.b)) {
        if (Inside(p.vertices[0], box)) dots.push_back(p.vertices[0]);
    }
    return dots;
}

}  // namespace

// Each wavelength's curve in its fan's colour: a dot per passing ray, on the side of the zero line
// its film height gives, left to right from pupil -1 to +1; the F and C curves part from the
// d-line's, and the orange curve of the panel without colour is gone.
TEST(ColourPanel, DrawsACurvePerWavelengthOnTheSideOfTheZeroLineItsHeightsGive) {
    for (const float originY : {0.0f, 12.0f}) {
        SCOPED_TRACE("ray origin at " + std::to_string(originY));
        ColourPanelOnBundledLens();
        viewer.rayOrigin.y = originY;
        const Capture panel = CapturePanel();
        ASSERT_FALSE(panel.overflowed);
        const std::vector<PlotBox> boxes = PlotBoxes(panel);
        ASSERT_EQ(boxes.size(), 2u);
        const PlotBox& plot = boxes[0];
        EXPECT_TRUE(panel.PointsOfColor(kCurve[0], kCurve[1], kCurve[2]).empty());
        const ColourAnalysis& c = LastPanelColourAnalysis();
        ASSERT_TRUE(c.ready);
        int above = 0, below = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(c.wavelengths[i].wavelengthNm);
            const std::vector<CapturedVertex> dots = DotsIn(panel, kColourFanColours[i], plot);
            ASSERT_EQ(dots.size(), static_cast<std::size_t>(c.wavelengths[i].fan.raysPassed));
            std::size_t next = 0;
            float lastX = plot.right + 1.0f;
            for (const AnalysisRay& ray : c.wavelengths[i].fan.fan) {
                if (!ray.passed) continue;
                const CapturedVertex& dot = dots[next++];
                EXPECT_NEAR(
                    dot.x,
                    0.5f * (plot.left + plot.right) + 0.5f * (plot.right - plot.left) * ray.pupil,
                    0.51f);
                EXPECT_LT(dot.x, lastX);
                lastX = dot.x;
                if (std::fabs(ray.filmHeight) < 1e-4f) continue;  // on the line, to a pixel
                if (ray.filmHeight > 0.0f) {
                    ++above;
                    EXPECT_GT(dot.y, plot.zeroY) << "pupil " << ray.pupil;
                } else {
                    ++below;
                    EXPECT_LT(dot.y, plot.zeroY) << "pupil " << ray.pupil;
                }
            }
        }
        EXPECT_GT(above, 0);
        EXPECT_GT(below, 0);
        // The d-line's curve is the panel's own analysis, drawn last over the others.
        EXPECT_EQ(c.wavelengths[1].fan.raysPassed, LastPanelAnalysis().raysPassed);
        const std::vector<CapturedPrimitive> points = panel.Points();
        ASSERT_FALSE(points.empty());
        std::size_t lastD = 0, lastOther = 0;
        for (std::size_t k = 0; k < points.size(); ++k) {
            if (!Inside(points[k].vertices[0], plot)) continue;
            const CapturedVertex& v = points[k].vertices[0];
            const FanColour& d = kColourFanColours[1];
            (v.HasColor(d.r, d.g, d.b) ? lastD : lastOther) = k;
        }
        EXPECT_GT(lastD, lastOther);
    }
}

// Below the panel's numbers, the colour lines as composed, one text each at the panel's left
// edge, then the focal shift plot: its scale left of its box and "400 ... 700nm" under it, the
// curve inside the box, and F, d and C marked in their colours at their wavelengths, each on the
// side of the zero line its shift gives (the d-line's on it).
TEST(ColourPanel, DrawsTheColourLinesAndTheFocalShiftWithFDAndCMarked) {
    ColourPanelOnBundledLens();
    const Capture panel = CapturePanel();
    ASSERT_FALSE(panel.overflowed);
    const ColourPanelText& text = LastPanelColourText();
    ASSERT_EQ(text.count, 4);
    const ColourAnalysis& c = LastPanelColourAnalysis();
    char expected[96];
    std::snprintf(expected, sizeof expected, "axial colour F-C %+.3fmm",
                  static_cast<double>(c.axialColourMm));
    EXPECT_STREQ(text.lines[0].data(), expected);
    EXPECT_STREQ(text.lines[1].data(), "lateral colour F-C +0.0um");  // on the axis

    const std::vector<CapturedText> texts = TextRuns(panel);
    const std::vector<PlotBox> boxes = PlotBoxes(panel);
    ASSERT_EQ(boxes.size(), 2u);
    const PlotBox& focal = boxes[1];
    ASSERT_LT(focal.bottom, focal.top);
    // The last three runs are the focal plot's labels; the four before them the colour lines,
    // each a line below the one before, above the plot.
    ASSERT_GE(texts.size(), 7u);
    const std::size_t firstColour = texts.size() - 7;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(text.lines[i].data());
        const CapturedText& t = texts[firstColour + i];
        EXPECT_EQ(t.length, std::strlen(text.lines[i].data()));
        EXPECT_NEAR(t.x, kTextLeft, 0.01f);
        EXPECT_GT(t.y - 3.0f, focal.top);
        if (i > 0) {
            EXPECT_NEAR(t.y, texts[firstColour + i - 1].y - 15.0f, 0.01f);
        }
    }
    const CapturedText& top = texts[texts.size() - 3];
    const CapturedText& bottom = texts[texts.size() - 2];
    const CapturedText& ends = texts[texts.size() - 1];
    for (const CapturedText* label : {&top, &bottom}) {
        EXPECT_LE(label->x + 9.0f * label->length, focal.left);
        EXPECT_LE(label->y + 12.0f, focal.top + 1.0f);
        EXPECT_GE(label->y, focal.bottom - 1.0f);
    }
    EXPECT_NEAR(ends.x, focal.left, 0.01f);
    EXPECT_LT(ends.y + 12.0f, focal.bottom + 1.0f);
    EXPECT_NEAR(ends.x + 9.0f * ends.length, focal.right, 9.0f);

    // The curve, 30 segments, inside the box.
    const std::vector<CapturedPrimitive> curve = panel.LinesOfColor(0.85f, 0.85f, 0.85f);
    EXPECT_EQ(curve.size(), static_cast<std::size_t>(kFocalShiftPoints - 1));
    for (const CapturedPrimitive& segment : curve) {
        for (const CapturedVertex& v : segment.vertices) EXPECT_TRUE(Inside(v, focal));
    }
    for (std::size_t i = 0; i < 3; ++i) {
        const WavelengthImage& w = c.wavelengths[i];
        SCOPED_TRACE(w.wavelengthNm);
        const std::vector<CapturedVertex> mark = DotsIn(panel, kColourFanColours[i], focal);
        ASSERT_EQ(mark.size(), 1u);
        EXPECT_NEAR(mark[0].x,
                    focal.left + (w.wavelengthNm - 400.0) / 300.0 * (focal.right - focal.left),
                    0.51f);
        const float shift = w.paraxialImageZ - c.dParaxialImageZ;
        if (i == 1) {
            EXPECT_EQ(shift, 0.0f);
            EXPECT_NEAR(mark[0].y, focal.zeroY, 0.01f);
        } else if (shift > 0.0f) {
            EXPECT_GT(mark[0].y, focal.zeroY);
        } else {
            EXPECT_LT(mark[0].y, focal.zeroY);
        }
    }
    // The 85 mm's F image lies nearer the lens than C's: axial colour F-C is positive.
    EXPECT_GT(c.axialColourMm, 0.0f);
}

// c off again: the panel exactly as it is drawn without colour.
TEST(ColourPanel, ColourOffGivesBackThePanelWithoutColour) {
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(BundledLensPath(), &failure)) << failure;
    Keyboard('a', 0, 0);
    Display();
    const Capture plain = CapturePanel();
    Keyboard('c', 0, 0);
    Display();
    const Capture coloured = CapturePanel();
    EXPECT_GT(coloured.items.size(), plain.items.size());
    Keyboard('c', 0, 0);
    Display();
    const Capture again = CapturePanel();
    EXPECT_EQ(LastPanelColourText().count, 0);
    ASSERT_EQ(again.items.size(), plain.items.size());
    for (std::size_t i = 0; i < plain.items.size(); ++i) {
        const CapturedPrimitive& a = plain.items[i];
        const CapturedPrimitive& b = again.items[i];
        ASSERT_EQ(a.kind, b.kind) << i;
        ASSERT_EQ(a.vertices.size(), b.vertices.size()) << i;
        for (std::size_t k = 0; k < a.vertices.size(); ++k) {
            EXPECT_EQ(a.vertices[k].x, b.vertices[k].x) << i;
            EXPECT_EQ(a.vertices[k].y, b.vertices[k].y) << i;
            EXPECT_TRUE(b.vertices[k].HasColor(a.vertices[k].r, a.vertices[k].g, a.vertices[k].b))
                << i;
        }
    }
}

// A lens with rows of unknown dispersion: the d-line's curve alone, in its green, the one line
// that says why, and no focal shift plot.
TEST(ColourPanel, ALensOfUnknownDispersionShowsTheDLineAndSaysWhy) {
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(FixturePath("missing_dispersion.lens"), &failure)) << failure;
    Keyboard('c', 0, 0);
    Keyboard('a', 0, 0);
    const Capture panel = CapturePanel();
    ASSERT_EQ(LastPanelColourText().count, 1);
    EXPECT_STREQ(LastPanelColourText().lines[0].data(), "colour: no dispersion for rows 3, 5");
    const std::vector<PlotBox> boxes = PlotBoxes(panel);
    ASSERT_EQ(boxes.size(), 1u);
    const FanColour& d = kColourFanColours[1];
    EXPECT_EQ(DotsIn(panel, d, boxes[0]).size(),
              static_cast<std::size_t>(LastPanelAnalysis().raysPassed));
    for (const std::size_t i : {0u, 2u}) {
        const FanColour& other = kColourFanColours[i];
        EXPECT_TRUE(panel.PointsOfColor(other.r, other.g, other.b).empty());
    }
    EXPECT_TRUE(panel.PointsOfColor(kCurve[0], kCurve[1], kCurve[2]).empty());
    // Its text the last, just the panel's 35 characters wide.
    const std::vector<CapturedText> texts = TextRuns(panel);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().length, std::strlen("colour: no dispersion for rows 3, 5"));
    EXPECT_NEAR(texts.back().x, kTextLeft, 0.01f);
}

struct WindowSize {
    int width, height;
};

class ColourPanelInWindow : public ::testing::TestWithParam<WindowSize> {};

// Every character, line and dot inside the window and clear of both bars; only finite numbers;
// the matrix stacks and the GL error state as before. In the smallest window the focal shift
// plot gives way to the aberration plot.
TEST_P(ColourPanelInWindow, StaysInsideTheWindowBetweenTheBars) {
    ColourPanelOnBundledLens();
    const int w = GetParam().width;
    const int h = GetParam().height;
    Reshape(w, h);
    while (glGetError() != GL_NO_ERROR) {
    }
    const int modelview = ModelviewStackDepth();
    const int projection = ProjectionStackDepth();
    for (const float originY : {0.0f, 12.0f, -30.0f}) {
        SCOPED_TRACE("ray origin at " + std::to_string(originY));
        viewer.rayOrigin.y = originY;
        const Capture panel = CapturePanel();
        ASSERT_FALSE(panel.overflowed);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(ModelviewStackDepth(), modelview);
        EXPECT_EQ(ProjectionStackDepth(), projection);
        for (const CapturedText& t : TextRuns(panel)) {
            EXPECT_GE(t.x, 0.0f);
            EXPECT_LE(t.x + 9.0f * t.length, static_cast<float>(w));
            EXPECT_GE(t.y - 3.0f, static_cast<float>(kBar));
            EXPECT_LE(t.y + 12.0f, static_cast<float>(h - kBar));
        }
        for (const CapturedPrimitive& p : panel.items) {
            for (const CapturedVertex& v : p.vertices) {
                for (const float value : {v.x, v.y, v.r, v.g, v.b}) {
                    EXPECT_TRUE(std::isfinite(value));
                }
                EXPECT_GE(v.x, 0.0f);
                EXPECT_LE(v.x, static_cast<float>(w));
                EXPECT_GE(v.y, static_cast<float>(kBar));
                EXPECT_LE(v.y, static_cast<float>(h - kBar));
            }
        }
        if (h >= 480) {
            EXPECT_EQ(PlotBoxes(panel).size(), 2u) << "both plots";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ColourPanelInWindow,
                         ::testing::Values(WindowSize{770, 480}, WindowSize{500, 300},
                                           WindowSize{1280, 1000}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });
