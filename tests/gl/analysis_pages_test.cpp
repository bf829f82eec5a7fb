// The analysis panel's pages in the test window: Tab steps forward through them and Shift+Tab
// back, wrapping at either end, each page's name in the panel's title; every page's text and
// primitives stay inside the window between the bars with only finite numbers; the spot dots and
// the beam's cells read back in the colours of what the page's results say of them.
#include "analysis/analysis_pages.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/analysis_panel.h"
#include "app/display.h"
#include "app/input.h"
#include "app/viewer_state.h"
#include "tests/gl/gl_capture.h"
#include "tests/gl/panel_capture.h"
#include "tests/support/test_paths.h"
#include "view/analysis_page_drawing.h"
#include "view/analysis_panel_text.h"

namespace {

constexpr int kBar = 25;
constexpr int kTab = 9;

void StartOn(const std::string& path) {
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(path, &failure)) << failure;
}

std::size_t TitleLength(int page) {
    std::array<char, kPanelLineCapacity> title;
    ComposePageTitle(kAnalysisPages[page].name, viewer.traceMode, title);
    return std::strlen(title.data());
}

TEST(AnalysisPages, TabStepsForwardAndShiftTabBackWithThePagesNameInTheTitle) {
    StartOn(BundledLensPath());
    EXPECT_EQ(analysisPanel.page, 0);
    Keyboard('a', 0, 0);
    ASSERT_TRUE(analysisPanel.visible);
    // Forward through every page and round to the first, then back the same way.
    for (int step = 1; step <= kAnalysisPageCount; ++step) {
        const int expected = step % kAnalysisPageCount;
        KeyPressed(kTab, 0);
        EXPECT_EQ(analysisPanel.page, expected);
        EXPECT_EQ(Title(CapturePanel()).length, TitleLength(expected))
            << kAnalysisPages[expected].name;
    }
    for (int expected = kAnalysisPageCount - 1; expected >= 0; --expected) {
        KeyPressed(kTab, GLUT_ACTIVE_SHIFT);
        EXPECT_EQ(analysisPanel.page, expected);
        EXPECT_EQ(Title(CapturePanel()).length, TitleLength(expected))
            << kAnalysisPages[expected].name;
    }
    // The page is kept while the panel is hidden, and a hidden panel draws nothing of it.
    KeyPressed(kTab, 0);
    Keyboard('a', 0, 0);
    EXPECT_FALSE(analysisPanel.visible);
    KeyPressed(kTab, 0);
    EXPECT_EQ(analysisPanel.page, 2);
    EXPECT_TRUE(CapturePanel().items.empty());
    Keyboard('a', 0, 0);
    EXPECT_EQ(Title(CapturePanel()).length, TitleLength(2));
}

struct PageCase {
    int page;
    int width, height;
};

// A page's short name in a test's name.
const char* PageTag(int page) {
    static const char* const kTags[] = {"aberration", "spots", "beam", "field", "mtf"};
    return kTags[page];
}

class AnalysisPageInWindow : public ::testing::TestWithParam<PageCase> {};

// Every character and vertex of the panel lies inside the window and clear of both bars; only
// finite numbers come back; the matrix stacks and the GL error state are as before; on the
// axis, off it, at the corner and from a ray origin no chief ray leaves, with colour off and on.
TEST_P(AnalysisPageInWindow, StaysInsideTheWindowWithFiniteInput) {
    StartOn(BundledLensPath());
    const int w = GetParam().width;
    const int h = GetParam().height;
    Reshape(w, h);
    analysisPanel.visible = true;
    analysisPanel.page = GetParam().page;
    while (glGetError() != GL_NO_ERROR) {
    }
    const int modelview = ModelviewStackDepth();
    const int projection = ProjectionStackDepth();
    for (const bool colour : {false, true}) {
        viewer.colour = colour;
        for (const float originY : {0.0f, 12.0f, -21.6f, 400.0f}) {
            SCOPED_TRACE(::testing::Message()
                         << "ray origin at " << originY << ", colour " << colour);
            viewer.rayOrigin.y = originY;
            const Capture panel = CapturePanel();
            ASSERT_FALSE(panel.overflowed);
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            EXPECT_EQ(ModelviewStackDepth(), modelview);
            EXPECT_EQ(ProjectionStackDepth(), projection);
            const std::vector<CapturedText> texts = TextRuns(panel);
            EXPECT_GE(texts.size(), h >= 400 ? 3u : 1u);
            for (const CapturedText& t : texts) {
                EXPECT_GE(t.x, 0.0f);
                EXPECT_LE(t.x + 9.0f * t.length, static_cast<float>(w));
                EXPECT_GE(t.y - 3.0f, static_cast<float>(kBar));
                EXPECT_LE(t.y + 12.0f, static_cast<float>(h - kBar));
            }
            for (const CapturedPrimitive& p : panel.items) {
                for (const CapturedVertex& v : p.vertices) {
                    for (const float value : {v.x, v.y, v.r, v.g, v.b, v.a}) {
                        ASSERT_TRUE(std::isfinite(value));
                    }
                    EXPECT_GE(v.x, 0.0f);
                    EXPECT_LE(v.x, static_cast<float>(w));
                    EXPECT_GE(v.y, static_cast<float>(kBar));
                    EXPECT_LE(v.y, static_cast<float>(h - kBar));
                }
            }
        }
    }
    viewer.colour = false;
}

INSTANTIATE_TEST_SUITE_P(PagesAndSizes, AnalysisPageInWindow,
                         ::testing::Values(PageCase{1, 770, 480}, PageCase{1, 360, 200},
                                           PageCase{1, 1280, 1000}, PageCase{2, 770, 480},
                                           PageCase{2, 360, 200}, PageCase{2, 1280, 1000},
                                           PageCase{3, 770, 480}, PageCase{3, 360, 200},
                                           PageCase{3, 1280, 1000}, PageCase{4, 770, 480},
                                           PageCase{4, 360, 200}, PageCase{4, 1280, 1000}),
                         [](const ::testing::TestParamInfo<PageCase>& info) {
                             return std::string(PageTag(info.param.page)) + "_" +
                                    std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// The spot page's dots: one point of the dots' colour per passing ray of the three spots, and
// each reads back in that colour where it was drawn (but where the Airy circle crosses it).
TEST(AnalysisPages, TheSpotsDotsAreDrawnOnePerPassingRayInTheirColour) {
    StartOn(BundledLensPath());
    analysisPanel.visible = true;
    analysisPanel.page = static_cast<int>(AnalysisPageId::SpotDiagram);
    viewer.rayOrigin.y = 15.0f;
    const Capture frame = CaptureDisplay();
    Display();
    const PixelBlock window = ReadBackWindow();
    const SpotDiagrams& spots = LastPanelPages().spots;
    ASSERT_TRUE(spots.valid);
    int passing = 0;
    for (const SpotImage& image : spots.images) passing += image.spot.raysPassed;
    const std::vector<CapturedPrimitive> dots =
        frame.PointsOfColor(kSpotDots[0], kSpotDots[1], kSpotDots[2]);
    EXPECT_EQ(static_cast<int>(dots.size()), passing);
    int inColour = 0;
    for (const CapturedPrimitive& d : dots) {
        const int x = static_cast<int>(d.vertices[0].x), y = static_cast<int>(d.vertices[0].y);
        inColour += window.Near(x, y, Rgb(kSpotDots)) ? 1 : 0;
    }
    EXPECT_GE(inColour, passing * 9 / 10);
}

// The beam page's grid, cell by cell: each cell of the beam's result reads back in the colour of
// what stops its ray (passes, the surface that clips it, nothing), each clipping surface its own.
TEST(AnalysisPages, TheBeamsCellsReadBackInTheColoursOfWhatStopsThem) {
    StartOn(FixturePath("window_clips_beam.lens"));
    analysisPanel.visible = true;
    analysisPanel.page = static_cast<int>(AnalysisPageId::Beam);
    viewer.rayOrigin.y = 10.0f;
    const Capture frame = CaptureDisplay();
    Display();
    const PixelBlock window = ReadBackWindow();
    const BeamFootprint& beam = LastPanelPages().beam;
    ASSERT_TRUE(beam.traced);
    ASSERT_GE(beam.clipperCount, 1);
    ASSERT_GT(beam.cellsPassed, 0);

    // The grid's place from its squares (two triangles each): the leftmost cell is in column
    // 0 and the topmost in row 0, every cell the same size (the legend's swatches are larger).
    float left = 1e9f, top = -1e9f, size = 1e9f;
    int squares = 0;
    for (const CapturedPrimitive& p : frame.Polygons()) {
        const CapturedVertex& v = p.vertices[0];
        float rgb[3];
        const bool clipper = BeamClipperColour(beam, beam.clippers[0].row, rgb) &&
                             v.HasColor(rgb[0], rgb[1], rgb[2]);
        if (!v.HasColor(kBeamPassed[0], kBeamPassed[1], kBeamPassed[2]) && !clipper) continue;
        float x0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const CapturedVertex& c : p.vertices) {
            x0 = std::min(x0, c.x);
            x1 = std::max(x1, c.x);
            y1 = std::max(y1, c.y);
        }
        size = std::min(size, x1 - x0);
        left = std::min(left, x0);
        top = std::max(top, y1);
        ++squares;
    }
    ASSERT_GE(squares, 2 * beam.cellsInStop) << "every cell in the stop is a square";
    ASSERT_GE(size, 2.0f);
    int checked = 0;
    for (int row = 0; row < kBeamGrid; ++row) {
        for (int column = 0; column < kBeamGrid; ++column) {
            const int cell = beam.cells[row * kBeamGrid + column];
            if (cell == kCellOutsideStop) continue;
            float rgb[3] = {kBeamLost[0], kBeamLost[1], kBeamLost[2]};
            if (cell == kCellPassed) std::copy(kBeamPassed, kBeamPassed + 3, rgb);
            if (cell > 0) {
                ASSERT_TRUE(BeamClipperColour(beam, cell, rgb)) << "row " << cell;
            }
            const int x = static_cast<int>(left + (column + 0.5f) * size);
            const int y = static_cast<int>(top - (row + 0.5f) * size);
            // The stop's rim is drawn as a circle over the grid's edge cells.
            const float half = 0.5f * kBeamGrid * size;
            if (std::fabs(std::hypot(x + 0.5f - (left + half), y + 0.5f - (top - half)) - half) <
                1.5f) {
                continue;
            }
            EXPECT_TRUE(window.Near(x, y, Rgb(rgb)))
                << "column " << column << ", row " << row << " holds " << cell << ": " << std::hex
                << window.At(x, y) << " at " << std::dec << x << ", " << y;
            ++checked;
        }
    }
    EXPECT_GE(checked, beam.cellsInStop - 4 * kBeamGrid);
    // Each clipping surface its own colour.
    for (int i = 0; i < beam.clipperCount; ++i) {
        float a[3], b[3];
        ASSERT_TRUE(BeamClipperColour(beam, beam.clippers[i].row, a));
        EXPECT_NE(Rgb(a), Rgb(kBeamPassed));
        for (int k = i + 1; k < beam.clipperCount; ++k) {
            ASSERT_TRUE(BeamClipperColour(beam, beam.clippers[k].row, b));
            EXPECT_NE(Rgb(a), Rgb(b));
        }
    }
}

// The panel's area, which f frames the lens beside, is the backing each page draws: its
// right edge and its bottom, window pixels y down.
TEST(AnalysisPages, ThePanelsAreaIsTheBackingOfThePageShown) {
    StartOn(BundledLensPath());
    analysisPanel.visible = true;
    viewer.rayOrigin.y = 12.0f;
    for (int page = 0; page < kAnalysisPageCount; ++page) {
        SCOPED_TRACE(kAnalysisPages[page].name);
        analysisPanel.page = page;
        const Capture panel = CapturePanel();
        const auto [left, right, low, high] = PanelBacking(panel);
        ASSERT_LT(left, right) << "no backing drawn";
        const PixelArea area = AnalysisPanelArea(viewer.windowWidth, viewer.windowHeight);
        EXPECT_EQ(area.x0, static_cast<int>(std::lround(left)));
        EXPECT_EQ(area.x1, static_cast<int>(std::lround(right)));
        EXPECT_EQ(area.y0, static_cast<int>(std::lround(viewer.windowHeight - high)));
        EXPECT_EQ(area.y1, static_cast<int>(std::lround(viewer.windowHeight - low)));
    }
}

}  // namespace
