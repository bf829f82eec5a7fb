// The keys that change the view as a whole: f frames the lens and the image plane and goes back
// (clear of the analysis panel when it is shown), h and ? show the help, which the next key or
// click hides without doing anything else.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "app/analysis_panel.h"
#include "app/display.h"
#include "app/input.h"
#include "app/viewer_state.h"
#include "tests/gl/gl_capture.h"
#include "tests/gl/panel_capture.h"
#include "tests/support/reference_framing.h"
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

struct PanelFramingCase {
    const char* path;
    float originY;        // the ray origin's height on the image plane
    int filmFormatSteps;  // g presses
    int leastTextLines;   // the panel's text lines, wrapped, at least: it grows with them
    bool colour;          // c: the fans at F, d and C, and colour in the panel
};

void PrintTo(const PanelFramingCase& c, std::ostream* os) {
    *os << c.path << " at " << c.originY << " mm, " << c.filmFormatSteps << " g"
        << (c.colour ? ", colour" : "");
}

class FrameKeyWithThePanel : public testing::TestWithParam<PanelFramingCase> {};

// With the analysis panel shown, f frames the lens, its marks, the image plane and the ray
// origin in the part of the window the panel leaves free: beside it or below it, whichever
// takes in the object plane too, or else shows it larger, at the zoom that just fits it there.
// The panel is as tall as its wrapped lines make it, off the axis and on a large format too.
TEST_P(FrameKeyWithThePanel, FramesTheLensInThePartThePanelLeavesFree) {
    const PanelFramingCase& c = GetParam();
    const std::string path = SourcePath(c.path);
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(path, &failure)) << failure;
    viewer.rayOrigin.y = c.originY;
    for (int step = 0; step < c.filmFormatSteps; ++step) Keyboard('g', 0, 0);
    if (c.colour) Keyboard('c', 0, 0);
    Keyboard('a', 0, 0);
    Display();  // the frame before f, with the panel, as in the viewer
    Keyboard('f', 0, 0);

    // The panel's backing, as drawn: window pixels from the bottom left.
    const Capture capture = CaptureDisplay();
    ASSERT_FALSE(capture.overflowed);
    const auto [left, right, low, high] = PanelBacking(capture);
    ASSERT_LT(left, right) << "no panel drawn";
    // Its lines of 15 pixels, three paddings of 6, and the plot's 120 and its labels' row.
    EXPECT_GE(high - low, c.leastTextLines * 15 + 18 + 135);
    const PixelArea area = AnalysisPanelArea(viewer.windowWidth, viewer.windowHeight);
    EXPECT_EQ(area.x1, static_cast<int>(std::lround(right)));
    EXPECT_EQ(area.y1, static_cast<int>(std::lround(viewer.windowHeight - low)));

    // The zoom that just fits the lens beside or below the panel.
    const int w = viewer.windowWidth, h = viewer.windowHeight;
    const reference::WindowArea beside{right, 25.0, double(w), h - 25.0};
    const reference::WindowArea below{0.0, h - low, double(w), h - 25.0};
    reference::FramedMarks m;
    m.frontPrincipal = lensSystem.frontPrincipalZ;
    m.rearPrincipal = lensSystem.rearPrincipalZ;
    m.imageZ = lensSystem.imageZ;
    m.objectZ = lensSystem.objectDistance;
    m.pupilZ = lensSystem.exitPupil.z;
    m.pupilRadius = lensSystem.exitPupil.y;
    m.stopAperture = lensSystem.ApertureStop()->aperture;
    m.originZ = viewer.rayOrigin.z;
    m.originY = viewer.rayOrigin.y;
    const std::vector<reference::Surface> surfaces = reference::ReadLayout(path);
    const reference::Framing a = reference::ExpectedFraming(surfaces, m, w, h, beside);
    const reference::Framing b = reference::ExpectedFraming(surfaces, m, w, h, below);
    const reference::Framing& best = a.objectPlane != b.objectPlane ? (a.objectPlane ? a : b)
                                     : b.scale > a.scale            ? b
                                                                    : a;
    EXPECT_NEAR(viewer.scale, best.scale, 1e-4 * best.scale);

    // Every line of the lens and its marks, and the ray origin, clear of the panel and inside the
    // window between the bars; unless they take more room than the free part has even at a
    // zoom of 1 (the 600 mm), and are then centred on it.
    if (best.atLeastOne) return;
    std::size_t checked = 0;
    for (const CapturedPrimitive& p : capture.items) {
        if (p.kind != PrimitiveKind::Line && p.kind != PrimitiveKind::Point) continue;
        const CapturedVertex& c = p.vertices[0];
        const bool lensOrMark = c.HasColor(0.75f, 0.75f, 0.75f) || c.HasColor(1.0f, 1.0f, 1.0f) ||
                                c.HasColor(1.0f, 0.0f, 0.0f) || c.HasColor(0.0f, 1.0f, 0.0f) ||
                                c.HasColor(1.0f, 0.0f, 1.0f) || c.HasColor(1.0f, 1.0f, 0.0f);
        if (!lensOrMark) continue;
        for (const CapturedVertex& v : p.vertices) {
            const auto at = [&](float z) { return std::fabs(v.x - PixelX(z)) < 1.0f; };
            if (!best.objectPlane && c.HasColor(1.0f, 0.0f, 1.0f) &&
                at(lensSystem.objectDistance)) {
                continue;  // the object plane, left out of the framing
            }
            if (p.kind == PrimitiveKind::Point &&
                (at(lensSystem.frontFocalZ) || at(lensSystem.rearFocalZ))) {
                continue;  // F and F', which f does not frame
            }
            ++checked;
            EXPECT_TRUE(v.x >= right - 0.5f || v.y <= low + 0.5f)
                << "under the panel: (" << v.x << ", " << v.y << ")";
            EXPECT_GE(v.x, -0.5f);
            EXPECT_LE(v.x, w + 0.5f);
            EXPECT_GE(v.y, 25.0f - 0.5f);
            EXPECT_LE(v.y, h - 25.0f + 0.5f);
        }
    }
    EXPECT_GT(checked, 50u);

    Keyboard('f', 0, 0);  // back to the start-up view, the panel still shown
    EXPECT_TRUE(analysisPanel.visible);
    EXPECT_EQ(viewer.panX, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Lenses, FrameKeyWithThePanel,
    testing::Values(
        PanelFramingCase{"lenses/nikkor_85mm_f1.4_US4396256.lens", 0.0f, 0, 9, false},
        PanelFramingCase{"lenses/nikkor_600mm_f5.6_US4113357.lens", 0.0f, 0, 9, false},
        PanelFramingCase{"lenses/heliar_254mm_f5.lens", 0.0f, 0, 9, false},
        PanelFramingCase{"lenses/micro_nikkor_200mm_f4_US5402268.lens", 0.0f, 0, 9, false},
        PanelFramingCase{"tests/fixtures/singlet_400mm.lens", 0.0f, 0, 9, false},
        // Off the axis on 4x5 inch: blockers and the covered height wrap onto more
        // lines, and the panel reaches further down.
        PanelFramingCase{"lenses/nikkor_85mm_f1.4_US4396256.lens", 14.0f, 5, 12, false},
        PanelFramingCase{"lenses/micro_nikkor_200mm_f4_US5402268.lens", 20.0f, 5, 13, false},
        PanelFramingCase{"lenses/nikkor_300mm_f2_US4732459.lens", 20.0f, 5, 12, false},
        // With colour the panel takes four more lines and the focal shift plot, and
        // reaches the bottom bar: the strip below it has no room.
        PanelFramingCase{"lenses/nikkor_85mm_f1.4_US4396256.lens", 0.0f, 0, 13, true},
        PanelFramingCase{"lenses/heliar_254mm_f5.lens", 8.0f, 1, 13, true}));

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
