// Colour in the test window: c draws the exact fan at F, d and C in blue, green and red (the d
// fan being the fan drawn without colour), each wavelength in thick-lens mode through its own
// cardinal points; c again gives back the frame without colour, primitive for primitive; the
// status lines say which, and a lens of unknown dispersion draws the d fan alone and says why.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/display.h"
#include "app/input.h"
#include "app/viewer_state.h"
#include "dispersion/colour_lenses.h"
#include "tests/gl/gl_capture.h"
#include "tests/gl/unit_view.h"
#include "tests/support/test_paths.h"
#include "view/fan_drawing.h"
#include "view/svg_canvas.h"

namespace {

std::vector<CapturedPrimitive> LinesOf(const Capture& capture, const FanColour& c) {
    return capture.LinesOfColor(c.r, c.g, c.b);
}

const FanColour& F() { return kColourFanColours[0]; }
const FanColour& D() { return kColourFanColours[1]; }
const FanColour& C() { return kColourFanColours[2]; }

// Pixels of the drawing area (between the bars) of the frame just drawn within one step per
// channel of the colour.
int PixelsOf(const FanColour& c) {
    const PixelBlock block = ReadBackPixels(0, 25, viewer.windowWidth, viewer.windowHeight - 50);
    const auto byte = [](float v) { return static_cast<std::uint32_t>(std::lround(v * 255.0f)); };
    const std::uint32_t rgb = byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
    int n = 0;
    for (int y = block.y; y < block.y + block.height; ++y) {
        for (int x = 0; x < block.width; ++x) n += block.Near(x, y, rgb) ? 1 : 0;
    }
    return n;
}

bool SameVertices(const std::vector<CapturedPrimitive>& a,
                  const std::vector<CapturedPrimitive>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (std::size_t k = 0; k < 2; ++k) {
            if (a[i].vertices[k].x != b[i].vertices[k].x) return false;
            if (a[i].vertices[k].y != b[i].vertices[k].y) return false;
        }
    }
    return true;
}

// The texts of the frame as the SVG of the same view writes them.
std::string FrameTexts() { return FrameSvg(lensSystem, viewer.View()); }

}  // namespace

TEST(ColourFans, CDrawsTheFanAtFdAndCAndCAgainGivesBackTheFrame) {
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(BundledLensPath(), &failure)) << failure;
    Display();
    const Capture plain = CaptureDisplay();
    const std::vector<CapturedPrimitive> fan = plain.LinesOfColor(0.3f, 0.0f, 1.0f);
    ASSERT_GT(fan.size(), 24u);

    Keyboard('c', 0, 0);
    ASSERT_TRUE(viewer.colour);
    const Capture colour = CaptureDisplay();
    EXPECT_TRUE(colour.LinesOfColor(0.3f, 0.0f, 1.0f).empty());
    // The d fan is the fan drawn without colour, in green; F and C take other paths through the
    // glass.
    EXPECT_TRUE(SameVertices(LinesOf(colour, D()), fan));
    for (const FanColour* other : {&F(), &C()}) {
        const std::vector<CapturedPrimitive> lines = LinesOf(colour, *other);
        EXPECT_EQ(lines.size(), fan.size());
        EXPECT_FALSE(SameVertices(lines, fan));
    }
    // Drawn: where the three part, all three show; green, drawn last, covers the rest.
    Display();
    EXPECT_GT(PixelsOf(D()), 2000);
    EXPECT_GT(PixelsOf(F()), 50);
    EXPECT_GT(PixelsOf(C()), 50);

    Keyboard('c', 0, 0);
    EXPECT_FALSE(viewer.colour);
    const Capture again = CaptureDisplay();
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

// In thick-lens mode every ray runs to its wavelength's principal plane nearer the ray origin
// (on this lens P, which lies behind P') and on to the
// conjugate of the ray origin through that wavelength's model, which takes the focal length
// f = F − P on both sides: by Newton's equation x·x' = f², x measured from F and x' from
// P' − f. The lens is focused near, so that the conjugates are in view.
TEST(ColourFans, ThickLensFansUseEachWavelengthsCardinalPoints) {
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(BundledLensPath(), &failure)) << failure;
    ASSERT_TRUE(lensSystem.Focus(400.0f));
    viewer.rayOrigin = Point(0.0f, 4.0f, lensSystem.imageZ);
    viewer.scale = 1.0f;
    viewer.traceMode = TraceMode::ThickLens;
    Keyboard('c', 0, 0);
    const Capture capture = CaptureDisplay();
    ASSERT_TRUE(viewer.colourLenses.Ready());

    double conjugateZ[3];
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(viewer.colourLenses.wavelengthsNm[i]);
        const LensSystem& at = i == 1 ? lensSystem : viewer.colourLenses.At(i);
        const double f = at.frontFocalZ - at.frontPrincipalZ;
        conjugateZ[i] = at.frontFocalZ + f * f / (at.rearPrincipalZ - f - viewer.rayOrigin.z);
        const std::vector<CapturedPrimitive> lines = LinesOf(capture, kColourFanColours[i]);
        ASSERT_EQ(lines.size(), 3u * 24u);  // origin, two principal planes, conjugate
        for (std::size_t ray = 0; ray < 24; ++ray) {
            // Each path is drawn step by step from its end back: first the step from the origin
            // to the nearer principal plane, last the step to the conjugate.
            EXPECT_NEAR(ToWorld(lines[3 * ray].vertices[0]).z, at.frontPrincipalZ, 0.05);
            EXPECT_NEAR(ToWorld(lines[3 * ray + 2].vertices[0]).z, conjugateZ[i], 0.05)
                << "ray " << ray;
        }
    }
    ASSERT_LT(std::fabs(viewer.rayOrigin.z - lensSystem.frontPrincipalZ),
              std::fabs(viewer.rayOrigin.z - lensSystem.rearPrincipalZ));
    // The 85 mm's axial colour puts the conjugate at F nearer the lens than at C.
    EXPECT_LT(conjugateZ[0], conjugateZ[2] - 1.0);
}

TEST(ColourFans, TheTopStatusLineSaysColourAndMakesRoomForIt) {
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(BundledLensPath(), &failure)) << failure;
    const std::string plain = FrameTexts();
    EXPECT_NE(plain.find("fstop 1.4 (aperture 33.6mm) | object 2000.0mm"), std::string::npos);
    EXPECT_EQ(plain.find("colour"), std::string::npos);

    Keyboard('c', 0, 0);
    Display();  // the frame readies the lenses the status line reports on
    const std::string top =
        "fstop 1.4 | object 2000.0mm | image -110.7mm | mode: precise | colour F d C";
    EXPECT_NE(FrameTexts().find(">" + top + "<"), std::string::npos) << FrameTexts();
    // In the window: one run of as many characters at the top line's place.
    bool found = false;
    for (const CapturedText& t : TextRuns(CaptureDisplay())) {
        found = found || (t.y > viewer.windowHeight - 25 && t.length == top.size());
    }
    EXPECT_TRUE(found);

    // A window wide enough keeps the stop's diameter.
    Reshape(1200, 480);
    EXPECT_NE(FrameTexts().find(">fstop 1.4 (aperture 33.6mm) | object 2000.0mm | image -110.7mm "
                                "| mode: precise | colour F d C<"),
              std::string::npos);
}

// A lens with glass rows of unknown dispersion: the d fan alone, green, and in place of the
// bottom status line the rows that lack it; the top line says nothing of colour.
TEST(ColourFans, ALensOfUnknownDispersionDrawsTheDFanAloneAndSaysWhichRows) {
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(FixturePath("missing_dispersion.lens"), &failure)) << failure;
    const std::vector<CapturedPrimitive> fan = CaptureDisplay().LinesOfColor(0.3f, 0.0f, 1.0f);
    Keyboard('c', 0, 0);
    const Capture capture = CaptureDisplay();
    EXPECT_TRUE(SameVertices(LinesOf(capture, D()), fan));
    EXPECT_TRUE(LinesOf(capture, F()).empty());
    EXPECT_TRUE(LinesOf(capture, C()).empty());

    const std::string message = "colour: no dispersion for rows 3, 5";
    const std::string texts = FrameTexts();
    EXPECT_NE(texts.find(">" + message + "<"), std::string::npos) << texts;
    EXPECT_EQ(texts.find("F' "), std::string::npos);  // the cardinal points' line gave way
    EXPECT_EQ(texts.find("colour F d C"), std::string::npos);
    bool found = false;
    for (const CapturedText& t : TextRuns(capture)) {
        found = found || (t.y < 25 && t.length == message.size());
    }
    EXPECT_TRUE(found);

    // A saved picture's notice still takes the bottom line until the next key.
    viewer.notice = "saved ./x.png";
    EXPECT_EQ(FrameTexts().find(message), std::string::npos);
}
