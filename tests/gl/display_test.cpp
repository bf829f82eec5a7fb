// Whole frames of the viewer in the test window: axis labels, bars, status lines, the ray fan
// and its points, and the GL state a frame leaves behind.
#include "app/display.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/input.h"
#include "app/viewer_state.h"
#include "tests/gl/gl_capture.h"
#include "tests/support/reference_optics.h"
#include "tests/support/test_paths.h"

namespace {

void StartOnBundledLens() {
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(BundledLensPath(), &failure)) << failure;
}

// Window pixels of a world point under the viewer's projection.
float WindowX(float z) {
    return viewer.windowWidth / 2.0f - viewer.scale / 2.0f * (z + viewer.panX);
}
float WindowY(float y) {
    return viewer.windowHeight / 2.0f + viewer.scale / 2.0f * (y + viewer.panY);
}

constexpr float kGrey = 0.25f;
constexpr float kPixelTolerance = 2e-3f;

// ---------------------------------------------------------------------------------------------
// Axis labels

struct ViewCase {
    const char* name;
    int width;
    int height;
    float scale;  // 0: the start zoom
    float panX;
    float panY;
};

void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

class AxisLabels : public testing::TestWithParam<ViewCase> {};

// "+z" and "-z" ride 4 pixels above the optical axis at fixed distances from the left and right
// edges; "+y" and "-y" sit on the vertical axis at fixed distances from the top and bottom.
TEST_P(AxisLabels, KeepTheirPlacesUnderPanAndZoom) {
    const ViewCase& c = GetParam();
    StartOnBundledLens();
    Reshape(c.width, c.height);
    if (c.scale > 0.0f) viewer.scale = c.scale;
    viewer.panX = c.panX;
    viewer.panY = c.panY;
    const Capture capture = CaptureDisplay();
    ASSERT_FALSE(capture.overflowed);

    // The two axes are the first grey lines of the frame.
    const std::vector<CapturedPrimitive> axes = capture.LinesOfColor(kGrey, kGrey, kGrey);
    ASSERT_GE(axes.size(), 2u);
    const float axisY = axes[0].vertices[0].y;
    const float axisX = axes[1].vertices[0].x;
    EXPECT_NEAR(axisY, WindowY(0.0f), kPixelTolerance);
    EXPECT_NEAR(axisX, WindowX(0.0f), kPixelTolerance);

    std::vector<CapturedText> labels;
    for (const CapturedText& t : TextRuns(capture)) {
        if (t.color.HasColor(0.0f, 1.0f, 1.0f)) labels.push_back(t);
    }
    ASSERT_EQ(labels.size(), 4u);
    const float w = static_cast<float>(c.width);
    const float h = static_cast<float>(c.height);
    struct Expected {
        const char* text;
        float x;
        float y;
    };
    const Expected expected[] = {{"+z", 7.5f, axisY + 4.0f},
                                 {"-z", w - 25.0f, axisY + 4.0f},
                                 {"+y", axisX, h - 37.5f},
                                 {"-y", axisX, 32.5f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(labels[i].length, 2u) << expected[i].text;
        EXPECT_NEAR(labels[i].x, expected[i].x, kPixelTolerance) << expected[i].text;
        EXPECT_NEAR(labels[i].y, expected[i].y, kPixelTolerance) << expected[i].text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Views, AxisLabels,
    testing::Values(ViewCase{"Start", 770, 480, 0.0f, 0.0f, 0.0f},
                    ViewCase{"PannedRightAndDown", 770, 480, 0.0f, -40.0f, 25.0f},
                    ViewCase{"ZoomedIn", 770, 480, 7.5f, 0.0f, 0.0f},
                    ViewCase{"ZoomedAndPanned", 770, 480, 3.25f, 60.0f, -30.0f},
                    ViewCase{"SmallerWindowPanned", 500, 300, 2.0f, -100.0f, 50.0f}),
    [](const testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

// A left drag moves the picture exactly with the pointer: the axes' crossing follows it.
TEST(LeftDrag, MovesThePictureWithThePointer) {
    StartOnBundledLens();
    viewer.scale = 3.0f;
    const auto crossing = [] {
        const std::vector<CapturedPrimitive> axes =
            CaptureDisplay().LinesOfColor(kGrey, kGrey, kGrey);
        return std::make_pair(axes.at(1).vertices[0].x, axes.at(0).vertices[0].y);
    };
    const auto before = crossing();
    Mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 300, 200);
    Motion(330, 180);  // 30 pixels right, 20 up (window y counts from the top)
    Mouse(GLUT_LEFT_BUTTON, GLUT_UP, 330, 180);
    const auto after = crossing();
    EXPECT_NEAR(after.first - before.first, 30.0f, kPixelTolerance);
    EXPECT_NEAR(after.second - before.second, 20.0f, kPixelTolerance);
}

// ---------------------------------------------------------------------------------------------
// Bars

struct SizeCase {
    const char* name;
    int width;
    int height;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class Bars : public testing::TestWithParam<SizeCase> {};

TEST_P(Bars, TwentyFivePixelsAtTopAndBottomAfterAReshape) {
    const SizeCase& c = GetParam();
    StartOnBundledLens();
    Reshape(c.width, c.height);
    const Capture capture = CaptureDisplay();

    // Each bar is a quad, which feedback returns as two triangles.
    std::vector<CapturedPrimitive> quads;
    for (const CapturedPrimitive& p : capture.Polygons()) {
        if (p.vertices[0].HasColor(kGrey, kGrey, kGrey)) quads.push_back(p);
    }
    ASSERT_EQ(quads.size(), 4u);
    const float w = static_cast<float>(c.width);
    const float h = static_cast<float>(c.height);
    const struct {
        float low, high;
    } bands[] = {{h - 25.0f, h}, {h - 25.0f, h}, {0.0f, 25.0f}, {0.0f, 25.0f}};
    float area[2] = {0.0f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        const std::vector<CapturedVertex>& v = quads[i].vertices;
        ASSERT_EQ(v.size(), 3u);
        for (const CapturedVertex& p : v) {
            EXPECT_TRUE(p.y == bands[i].low || p.y == bands[i].high) << "triangle " << i;
            EXPECT_TRUE(p.x == 0.0f || p.x == w) << "triangle " << i;
        }
        area[i / 2] += std::fabs((v[1].x - v[0].x) * (v[2].y - v[0].y) -
                                 (v[2].x - v[0].x) * (v[1].y - v[0].y)) /
                       2.0f;
    }
    EXPECT_FLOAT_EQ(area[0], 25.0f * w);  // the two triangles cover the whole bar
    EXPECT_FLOAT_EQ(area[1], 25.0f * w);

    // And on screen: grey from the edge through the 25th row, the background just inside.
    Display();
    const PixelBlock column = ReadBackPixels(2, 0, 1, c.height);
    const std::uint32_t grey = 0x404040;
    const std::uint32_t background = 0x0d0d26;
    EXPECT_TRUE(column.Near(2, c.height - 1, grey)) << std::hex << column.At(2, c.height - 1);
    EXPECT_TRUE(column.Near(2, c.height - 25, grey)) << std::hex << column.At(2, c.height - 25);
    EXPECT_TRUE(column.Near(2, c.height - 26, background))
        << std::hex << column.At(2, c.height - 26);
    EXPECT_TRUE(column.Near(2, 0, grey)) << std::hex << column.At(2, 0);
    EXPECT_TRUE(column.Near(2, 24, grey)) << std::hex << column.At(2, 24);
    EXPECT_TRUE(column.Near(2, 25, background)) << std::hex << column.At(2, 25);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Bars,
                         testing::Values(SizeCase{"Start770x480", 770, 480},
                                         SizeCase{"Narrower500x300", 500, 300},
                                         SizeCase{"Small320x120", 320, 120}),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// Status lines

// The white pixels of the rows [y, y + 25) of the back buffer.
std::vector<bool> WhiteMask(int y) {
    const PixelBlock block = ReadBackPixels(0, y, viewer.windowWidth, 25);
    std::vector<bool> mask;
    for (int py = y; py < y + 25; ++py) {
        for (int px = 0; px < viewer.windowWidth; ++px)
            mask.push_back(block.At(px, py) == 0xffffff);
    }
    return mask;
}

// The white pixels that the given text leaves when drawn alone at (x, y) on a cleared frame.
std::vector<bool> ReferenceMask(int x, int y, int maskY, const std::string& text) {
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1.0f, 1.0f, 1.0f);
    DrawText(x, y, GLUT_BITMAP_9_BY_15, "%s", text.c_str());
    return WhiteMask(maskY);
}

std::string OneDecimal(float value) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(1) << static_cast<double>(value);
    return out.str();
}

struct StatusCase {
    const char* name;
    TraceMode mode;
    float fStop;
    float stopAperture;
    float objectDistance;
    float imageZ;
    float pupilZ;
    float pupilRadius;
    const char* topLine;
    const char* pupilText;  // the end of the bottom line
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class StatusLines : public testing::TestWithParam<StatusCase> {};

TEST_P(StatusLines, ShowTheLensNumbersWithOneDecimal) {
    const StatusCase& c = GetParam();
    StartOnBundledLens();
    viewer.traceMode = c.mode;
    lensSystem.fStop = c.fStop;
    lensSystem.ApertureStop()->aperture = c.stopAperture;
    lensSystem.objectDistance = c.objectDistance;
    lensSystem.imageZ = c.imageZ;
    lensSystem.exitPupil = Point(0.0f, c.pupilRadius, c.pupilZ);
    viewer.rayOrigin = Point(0.0f, 0.0f, c.imageZ);

    Display();
    const int h = viewer.windowHeight;
    const std::vector<bool> top = WhiteMask(h - 25);
    const std::vector<bool> bottom = WhiteMask(0);
    // Display recomputes the cardinal points; the bottom line shows the values it left.
    ASSERT_LT(lensSystem.rearFocalZ, 0.0f);  // a negative position among them
    const std::string bottomLine =
        "F " + OneDecimal(lensSystem.frontFocalZ) + "mm | F' " + OneDecimal(lensSystem.rearFocalZ) +
        "mm | P " + OneDecimal(lensSystem.frontPrincipalZ) + "mm | P' " +
        OneDecimal(lensSystem.rearPrincipalZ) + "mm | exit pupil " + c.pupilText;

    EXPECT_TRUE(top == ReferenceMask(9, h - 16, h - 25, c.topLine)) << "expected " << c.topLine;
    EXPECT_TRUE(bottom == ReferenceMask(9, 8, 0, bottomLine)) << "expected " << bottomLine;
    // The comparison can tell texts apart: a one-character change shows.
    std::string altered = c.topLine;
    altered[6] = altered[6] == '1' ? '2' : '1';
    EXPECT_FALSE(top == ReferenceMask(9, h - 16, h - 25, altered));
}

INSTANTIATE_TEST_SUITE_P(
    Values, StatusLines,
    testing::Values(
        StatusCase{
            "ThickLensAt2000mm", TraceMode::ThickLens, 2.8f, 35.7f, 2000.0f, -98.26f, -12.34f, 6.2f,
            "fstop 2.8 (aperture 35.7mm) | object 2000.0mm | image -98.3mm | mode: thick lens",
            "(-12.3mm, 12.4mm)"},
        StatusCase{
            "PreciseFarAndSmall", TraceMode::Precise, 16.0f, 5.25f, 100000.0f, -107.04f, 3.5f,
            0.75f,
            "fstop 16.0 (aperture 5.2mm) | object 100000.0mm | image -107.0mm | mode: precise",
            "(3.5mm, 1.5mm)"},
        StatusCase{"PreciseNegativeObject", TraceMode::Precise, 1.4f, 33.59f, -250.0f, 12.0f,
                   -40.81f, 23.69f,
                   "fstop 1.4 (aperture 33.6mm) | object -250.0mm | image 12.0mm | mode: precise",
                   "(-40.8mm, 47.4mm)"}),
    [](const testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

// After "=" the f-stop change has left the image-side group's cardinal points in the lens; the
// frame puts the whole lens's back before it prints them: the bottom line shows F, F', P and P'
// of the whole lens, as a double-precision trace of the same test rays finds them.
TEST(StatusLines, AfterAnFStopKeyShowTheWholeLensCardinalPoints) {
    StartOnBundledLens();
    Keyboard('=', 0, 0);
    DrawRequestedFrames();
    const float groupRearFocalZ = lensSystem.rearFocalZ;  // as the key left it

    Display();
    float smallest = FLT_MAX;
    for (const LensElement& e : lensSystem.elements) smallest = std::min(smallest, e.aperture);
    reference::CardinalPoints whole{};
    ASSERT_TRUE(reference::RealRayCardinalPoints(reference::ReadLayout(BundledLensPath()),
                                                 smallest / 8.0, whole));
    EXPECT_GT(std::fabs(groupRearFocalZ - whole.rear), 1.0) << "the key left the whole lens's F'";
    EXPECT_NEAR(lensSystem.frontFocalZ, whole.front, 2e-3);
    EXPECT_NEAR(lensSystem.rearFocalZ, whole.rear, 2e-3);
    EXPECT_NEAR(lensSystem.frontPrincipalZ, whole.frontPrincipal, 2e-3);
    EXPECT_NEAR(lensSystem.rearPrincipalZ, whole.rearPrincipal, 2e-3);

    const std::vector<bool> bottom = WhiteMask(0);
    const std::string start = "F " + OneDecimal(lensSystem.frontFocalZ) + "mm | F' " +
                              OneDecimal(lensSystem.rearFocalZ) + "mm | P " +
                              OneDecimal(lensSystem.frontPrincipalZ) + "mm | P' " +
                              OneDecimal(lensSystem.rearPrincipalZ) + "mm | exit pupil (" +
                              OneDecimal(lensSystem.exitPupil.z) + "mm, " +
                              OneDecimal(2.0f * lensSystem.exitPupil.y) + "mm)";
    EXPECT_TRUE(bottom == ReferenceMask(9, 8, 0, start)) << "expected " << start;
}

// ---------------------------------------------------------------------------------------------
// Sizes that feedback does not record, read back from the pixels

// The pixels of one column (or row) of the back buffer between the bars that have the colour.
int ColumnCount(int x, std::uint32_t color) {
    const PixelBlock column = ReadBackPixels(x, 25, 1, viewer.windowHeight - 50);
    int n = 0;
    for (int y = 25; y < viewer.windowHeight - 25; ++y) n += column.Near(x, y, color) ? 1 : 0;
    return n;
}
int RowCount(int y, std::uint32_t color) {
    const PixelBlock row = ReadBackPixels(0, y, viewer.windowWidth, 1);
    int n = 0;
    for (int x = 0; x < viewer.windowWidth; ++x) n += row.Near(x, y, color) ? 1 : 0;
    return n;
}

// Each axis is a line 2 pixels wide. The view is panned so far that the lens, its marks and the
// other axis are out of sight, and the rays are hidden.
TEST(Axes, AreTwoPixelsWide) {
    StartOnBundledLens();
    viewer.showRays = false;
    const std::uint32_t grey = 0x404040;

    viewer.panX = -5000.0f;  // the lens far to the right: the optical axis alone crosses the middle
    Display();
    EXPECT_EQ(ColumnCount(viewer.windowWidth / 2, grey), 2);
    EXPECT_EQ(ColumnCount(viewer.windowWidth / 3, grey), 2);

    viewer.panX = 0.0f;
    viewer.panY = 5000.0f;  // the lens far below: the vertical axis alone crosses the middle row
    Display();
    EXPECT_EQ(RowCount(viewer.windowHeight / 2, grey), 2);
    EXPECT_EQ(RowCount(viewer.windowHeight / 3, grey), 2);
}

// The ray origin is a yellow dot 3 pixels across, drawn over the starts of its rays. It is put
// where nothing else yellow is near: apart from the lens, F and F'.
TEST(RayOrigin, IsAThreePixelDot) {
    StartOnBundledLens();
    viewer.scale = 1.0f;
    for (const TraceMode mode : {TraceMode::Precise, TraceMode::ThickLens}) {
        SCOPED_TRACE(TraceModeLabel(mode));
        viewer.traceMode = mode;
        viewer.rayOrigin = Point(0.0f, 60.0f, -400.0f);
        Display();
        const int cx = static_cast<int>(std::floor(WindowX(viewer.rayOrigin.z)));
        const int cy = static_cast<int>(std::floor(WindowY(viewer.rayOrigin.y)));
        const PixelBlock block = ReadBackPixels(cx - 6, cy - 6, 13, 13);
        int yellow = 0;
        int minX = cx + 7, maxX = cx - 7, minY = cy + 7, maxY = cy - 7;
        for (int y = cy - 6; y <= cy + 6; ++y) {
            for (int x = cx - 6; x <= cx + 6; ++x) {
                if (!block.Near(x, y, 0xffff00)) continue;
                ++yellow;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
        EXPECT_EQ(yellow, 9);
        EXPECT_EQ(maxX - minX, 2);
        EXPECT_EQ(maxY - minY, 2);
    }
}

// ---------------------------------------------------------------------------------------------
// The ray fan and its points

constexpr float kFan[3] = {0.3f, 0.0f, 1.0f};

struct FanCase {
    const char* name;
    TraceMode mode;
    bool showRays;
    std::size_t yellowPoints;  // F and F' are yellow too
};

void PrintTo(const FanCase& c, std::ostream* os) { *os << c.name; }

class RayFan : public testing::TestWithParam<FanCase> {};

TEST_P(RayFan, FanAndPointsByModeAndVisibility) {
    const FanCase& c = GetParam();
    StartOnBundledLens();
    viewer.traceMode = c.mode;
    viewer.showRays = c.showRays;
    // Off the axis, apart from F', and inside the rear focal length so that the thick-lens
    // conjugate point, the end of each thick-lens ray, is virtual and close enough to be in view
    // at the smallest zoom.
    viewer.scale = 1.0f;
    viewer.rayOrigin = Point(0.0f, 4.0f, -80.0f);
    const Capture capture = CaptureDisplay();
    ASSERT_FALSE(capture.overflowed);

    const std::vector<CapturedPrimitive> fan = capture.LinesOfColor(kFan[0], kFan[1], kFan[2]);
    const std::vector<CapturedPrimitive> yellow = capture.PointsOfColor(1.0f, 1.0f, 0.0f);
    EXPECT_EQ(yellow.size(), c.yellowPoints);
    const auto at = [](const CapturedPrimitive& p, float x, float y) {
        return std::fabs(p.vertices[0].x - x) < kPixelTolerance &&
               std::fabs(p.vertices[0].y - y) < kPixelTolerance;
    };
    const float originX = WindowX(viewer.rayOrigin.z);
    const float originY = WindowY(viewer.rayOrigin.y);
    const bool originDrawn = std::any_of(yellow.begin(), yellow.end(),
                                         [&](const auto& p) { return at(p, originX, originY); });
    if (!c.showRays) {
        EXPECT_TRUE(fan.empty());
        EXPECT_FALSE(originDrawn);
        return;
    }
    ASSERT_FALSE(fan.empty());
    EXPECT_TRUE(originDrawn);
    // Every ray starts at the ray origin: DrawPath draws each step from its end back to its
    // start, so the first step of a ray ends there.
    std::size_t fromOrigin = 0;
    for (const CapturedPrimitive& line : fan) {
        const CapturedVertex& end = line.vertices[1];
        if (std::fabs(end.x - originX) < kPixelTolerance &&
            std::fabs(end.y - originY) < kPixelTolerance) {
            ++fromOrigin;
        }
    }
    // A thick-lens ray always gets through; an exact one may be stopped at the first surface,
    // and then is not drawn at all.
    if (c.mode == TraceMode::ThickLens) {
        EXPECT_EQ(fromOrigin, 24u);
    } else {
        EXPECT_GE(fromOrigin, 12u);
        EXPECT_LE(fromOrigin, 24u);
    }
    if (c.mode == TraceMode::ThickLens) {
        // The second yellow point of the fan is the end of the last ray drawn, which is the
        // first vertex of the last fan segment.
        const CapturedVertex& last = fan.back().vertices[0];
        ASSERT_GT(last.x, 0.0f);
        ASSERT_LT(last.x, static_cast<float>(viewer.windowWidth));  // not cut at the edge
        EXPECT_TRUE(std::any_of(yellow.begin(), yellow.end(),
                                [&](const auto& p) { return at(p, last.x, last.y); }));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, RayFan,
    testing::Values(FanCase{"PreciseShown", TraceMode::Precise, true, 3},
                    FanCase{"ThickLensShown", TraceMode::ThickLens, true, 4},
                    FanCase{"PreciseHidden", TraceMode::Precise, false, 2},
                    FanCase{"ThickLensHidden", TraceMode::ThickLens, false, 2}),
    [](const testing::TestParamInfo<FanCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// GL state across frames, and text

TEST(Frames, AThousandLeaveBothMatrixStacksAtTheirStartingDepth) {
    StartOnBundledLens();
    while (glGetError() != GL_NO_ERROR) {
    }
    const int modelview = ModelviewStackDepth();
    const int projection = ProjectionStackDepth();
    for (int frame = 0; frame < 1000; ++frame) {
        // Both fan modes, with and without rays, and the view moving.
        viewer.traceMode = frame % 2 == 0 ? TraceMode::Precise : TraceMode::ThickLens;
        viewer.showRays = frame % 3 != 0;
        viewer.panX = static_cast<float>(frame % 50);
        Display();
    }
    EXPECT_EQ(ModelviewStackDepth(), modelview);
    EXPECT_EQ(ProjectionStackDepth(), projection);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));  // no overflow or underflow
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);
}

// Every dot sets its own size and puts the size back to 1: a frame in either mode, with or
// without rays, ends at point size 1.
TEST(Frames, EndAtPointSizeOne) {
    StartOnBundledLens();
    for (const TraceMode mode : {TraceMode::Precise, TraceMode::ThickLens}) {
        for (const bool rays : {true, false}) {
            SCOPED_TRACE(std::string(TraceModeLabel(mode)) + (rays ? ", rays" : ", no rays"));
            viewer.traceMode = mode;
            viewer.showRays = rays;
            Display();
            GLfloat size = 0.0f;
            glGetFloatv(GL_POINT_SIZE, &size);
            EXPECT_EQ(size, 1.0f);
        }
    }
}

// With a negative y, DrawText sets no raster position: the text goes on where the last drawing
// left the raster position.
TEST(DrawText, NegativePositionContinuesFromTheLastRasterPosition) {
    viewer = ViewerState{};
    Reshape(770, 480);
    const Capture capture = CaptureDrawing([] {
        DrawText(100, 50, GLUT_BITMAP_9_BY_15, "ab");
        DrawText(9, -1, GLUT_BITMAP_9_BY_15, "xyz");
        DrawText(-1, 30, GLUT_BITMAP_9_BY_15, "q");
    });
    const std::vector<CapturedText> runs = TextRuns(capture);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].length, 6u);
}

// A window under 16 pixels high puts the first status line at a negative y. The raster position
// the last axis label left is outside the window, so that line is not drawn at all, while the
// bottom line and the two labels beside the optical axis still are.
TEST(DrawText, WindowUnderSixteenPixelsDrawsNoFirstStatusLine) {
    StartOnBundledLens();
    Reshape(770, 15);
    const Capture capture = CaptureDisplay();
    const std::vector<CapturedText> runs = TextRuns(capture);
    std::size_t statusLines = 0;
    for (const CapturedText& run : runs) {
        if (run.color.HasColor(1.0f, 1.0f, 1.0f)) {
            ++statusLines;
            EXPECT_GT(run.length, 60u);
            EXPECT_NEAR(run.y, 8.0f * 15.0f / 14.0f, kPixelTolerance);  // the bottom line's row
        }
    }
    EXPECT_EQ(statusLines, 1u);
}

struct LengthCase {
    std::size_t length;
    std::size_t drawn;
};

class DrawTextLength : public testing::TestWithParam<LengthCase> {};

TEST_P(DrawTextLength, CutToTheBuffer) {
    viewer = ViewerState{};
    Reshape(770, 480);
    const std::string text(GetParam().length, 'k');
    const Capture capture =
        CaptureDrawing([&] { DrawText(5, 100, GLUT_BITMAP_9_BY_15, "%s", text.c_str()); });
    EXPECT_EQ(capture.Bitmaps().size(), GetParam().drawn);
}

INSTANTIATE_TEST_SUITE_P(Lengths, DrawTextLength,
                         testing::Values(LengthCase{254, 254}, LengthCase{255, 255},
                                         LengthCase{256, 255}, LengthCase{1000, 255}),
                         [](const testing::TestParamInfo<LengthCase>& info) {
                             return "Length" + std::to_string(info.param.length);
                         });

}  // namespace
