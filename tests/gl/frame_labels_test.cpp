// Labels that never collide and a ray origin that is always whole, on every bundled lens: read
// back through feedback (draw order and exact window positions) and from the back buffer.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/display.h"
#include "app/input.h"
#include "app/viewer_state.h"
#include "tests/gl/gl_capture.h"
#include "tests/support/test_paths.h"

namespace {

std::vector<std::string> BundledLenses() {
    std::vector<std::string> names;
    for (const std::string& path : BundledLensPaths()) {
        names.push_back(std::filesystem::path(path).filename().string());
    }
    return names;
}

struct LabelCase {
    std::string lens;
    float scale;  // 0: the start-up zoom
};

void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.lens << " at " << c.scale; }

std::vector<LabelCase> LabelCases() {
    std::vector<LabelCase> cases;
    for (const std::string& lens : BundledLenses()) {
        for (const float scale : {0.0f, 1.0f, 2.5f, 6.0f}) cases.push_back({lens, scale});
    }
    return cases;
}

// The box a bitmap-font text covers: 9 pixels per character, 12 above the baseline, 3 below.
struct Box {
    float x0, y0, x1, y1;
};
Box BoxOf(const CapturedText& t) {
    return {t.x, t.y - 3.0f, t.x + 9.0f * static_cast<float>(t.length), t.y + 12.0f};
}
bool Overlap(const Box& a, const Box& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}
bool Crosses(const CapturedPrimitive& line, const Box& box) {
    // Sampled along the segment, finely enough for boxes 9 pixels wide.
    const CapturedVertex& a = line.vertices[0];
    const CapturedVertex& b = line.vertices[1];
    const float length = std::hypot(b.x - a.x, b.y - a.y);
    const int steps = std::max(1, static_cast<int>(length));
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        const float x = a.x + t * (b.x - a.x), y = a.y + t * (b.y - a.y);
        if (x > box.x0 && x < box.x1 && y > box.y0 && y < box.y1) return true;
    }
    return false;
}

class FrameLabels : public testing::TestWithParam<LabelCase> {};

TEST_P(FrameLabels, NoTwoLabelsOverlapAndNoLineIsDrawnOverOne) {
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(SourcePath("lenses/" + GetParam().lens), &failure)) << failure;
    if (GetParam().scale > 0.0f) viewer.scale = GetParam().scale;
    const Capture capture = CaptureDisplay();
    ASSERT_FALSE(capture.overflowed);

    // The mark and axis labels: every text but the white status lines.
    std::vector<CapturedText> labels;
    for (const CapturedText& t : TextRuns(capture)) {
        if (!t.color.HasColor(1.0f, 1.0f, 1.0f)) labels.push_back(t);
    }
    ASSERT_GE(labels.size(), 4u);  // the axis labels are always in view
    for (std::size_t i = 0; i < labels.size(); ++i) {
        for (std::size_t j = i + 1; j < labels.size(); ++j) {
            EXPECT_FALSE(Overlap(BoxOf(labels[i]), BoxOf(labels[j])))
                << "labels at (" << labels[i].x << ", " << labels[i].y << ") and (" << labels[j].x
                << ", " << labels[j].y << ")";
        }
    }

    // Every line comes before the first character of any label, so that none is drawn over
    // one; and lines do run through label boxes (the drawing order is what keeps them off).
    std::size_t firstText = capture.items.size();
    for (std::size_t i = 0; i < capture.items.size(); ++i) {
        if (capture.items[i].kind == PrimitiveKind::Bitmap) {
            firstText = i;
            break;
        }
    }
    for (std::size_t i = firstText; i < capture.items.size(); ++i) {
        const CapturedPrimitive& p = capture.items[i];
        if (p.kind != PrimitiveKind::Line) continue;
        for (const CapturedText& label : labels) {
            EXPECT_FALSE(Crosses(p, BoxOf(label))) << "a line over the label at " << label.x;
        }
    }
}

std::string LabelCaseName(const testing::TestParamInfo<LabelCase>& info) {
    std::string name = info.param.lens.substr(0, info.param.lens.rfind('.'));
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    const char* const zooms[] = {"_StartZoom", "_Zoom1", "_Zoom2_5", "_Zoom6"};
    return name + zooms[info.index % 4];
}

INSTANTIATE_TEST_SUITE_P(BundledLenses, FrameLabels, testing::ValuesIn(LabelCases()),
                         LabelCaseName);

// On the 85 mm at start-up "P'" and "P" are 21 pixels apart and would read "P'P"; the later
// label steps down one text line.
TEST(FrameLabels, PrincipalPlaneLabelsOfTheBundledLensStandApart) {
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(BundledLensPath(), &failure)) << failure;
    const Capture capture = CaptureDisplay();
    std::vector<CapturedText> red;
    for (const CapturedText& t : TextRuns(capture)) {
        if (t.color.HasColor(1.0f, 0.0f, 0.0f)) red.push_back(t);
    }
    ASSERT_EQ(red.size(), 2u);  // P, then P'
    ASSERT_LT(std::fabs(red[0].x - red[1].x), 27.0f) << "the planes are no longer close";
    EXPECT_FLOAT_EQ(red[0].y - red[1].y, 15.0f);
}

// ---------------------------------------------------------------------------------------------
// The ray origin

struct OriginCase {
    const char* name;
    const char* lens;
    bool frameFirst;  // press f (and r) first, as a user does to see the 600 mm's image plane
    TraceMode mode;
};

void PrintTo(const OriginCase& c, std::ostream* os) { *os << c.name; }

class RayOriginDot : public testing::TestWithParam<OriginCase> {};

// All nine pixels of the 3-pixel dot are yellow, over the image plane's magenta line.
TEST_P(RayOriginDot, IsWholeOverTheImagePlane) {
    const OriginCase& c = GetParam();
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(SourcePath(std::string("lenses/") + c.lens), &failure))
        << failure;
    viewer.traceMode = c.mode;
    if (c.frameFirst) {
        Keyboard('f', 0, 0);
        Keyboard('r', 0, 0);
    }
    Display();
    const float x =
        viewer.windowWidth / 2.0f - viewer.scale / 2.0f * (viewer.rayOrigin.z + viewer.panX);
    const float y =
        viewer.windowHeight / 2.0f + viewer.scale / 2.0f * (viewer.rayOrigin.y + viewer.panY);
    ASSERT_GT(x, 3.0f);
    ASSERT_LT(x, viewer.windowWidth - 3.0f);
    const PixelBlock block = ReadBackPixels(static_cast<int>(x) - 3, static_cast<int>(y) - 3, 7, 7);
    int yellow = 0, magentaBeside = 0;
    for (int py = block.y; py < block.y + block.height; ++py) {
        for (int px = block.x; px < block.x + block.width; ++px) {
            // A point of odd size covers the pixel its centre falls in and those around it.
            const bool inDot = std::abs(px - static_cast<int>(std::floor(x))) <= 1 &&
                               std::abs(py - static_cast<int>(std::floor(y))) <= 1;
            if (inDot) yellow += block.Near(px, py, 0xffff00) ? 1 : 0;
            if (!inDot && block.Near(px, py, 0xff00ff)) ++magentaBeside;
        }
    }
    EXPECT_EQ(yellow, 9);
    EXPECT_GT(magentaBeside, 0) << "the image plane does not run through the dot";
}

INSTANTIATE_TEST_SUITE_P(
    Lenses, RayOriginDot,
    testing::Values(OriginCase{"BundledStart", "nikkor_85mm_f1.4_US4396256.lens", false,
                               TraceMode::Precise},
                    OriginCase{"BundledThickLens", "nikkor_85mm_f1.4_US4396256.lens", false,
                               TraceMode::ThickLens},
                    OriginCase{"Telephoto600AfterFraming", "nikkor_600mm_f5.6_US4113357.lens", true,
                               TraceMode::Precise}),
    [](const testing::TestParamInfo<OriginCase>& info) { return std::string(info.param.name); });

}  // namespace
