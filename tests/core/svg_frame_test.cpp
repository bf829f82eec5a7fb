// The frame as an SVG document: the picture the window shows, written as plain SVG text.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "lens/lens_system.h"
#include "paraxial/lens_preparation.h"
#include "tests/support/test_paths.h"
#include "view/frame_view.h"
#include "view/svg_canvas.h"

namespace {

int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

struct StartView {
    LensSystem lens;
    FrameView view;

    StartView() {
        EXPECT_TRUE(lens.Load(BundledLensPath().c_str()));
        view.scale = InitialScale(view.height, lens.MaxAperture());
        EXPECT_EQ(PrepareLens(lens, 2000.0f), PreparationResult::Ready);
        view.rayOrigin = Point(0.0f, 0.0f, lens.imageZ);
    }
};

TEST(SvgFrame, ADocumentOfTheWindowsSizeOverTheBackground) {
    StartView start;
    const std::string svg = FrameSvg(start.lens, start.view);
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
    EXPECT_NE(svg.find("width=\"770\" height=\"480\" viewBox=\"0 0 770 480\""), std::string::npos);
    EXPECT_NE(svg.find("<rect x=\"0\" y=\"0\" width=\"770\" height=\"480\" fill=\"#0d0d26\"/>"),
              std::string::npos);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    // Both bars, 25 pixels high, in the 0.25 grey.
    EXPECT_NE(svg.find("<rect x=\"0\" y=\"0\" width=\"770\" height=\"25\" fill=\"#404040\"/>"),
              std::string::npos);
    EXPECT_NE(svg.find("<rect x=\"0\" y=\"455\" width=\"770\" height=\"25\" fill=\"#404040\"/>"),
              std::string::npos);
    // Every element is one of the few the canvas writes, each closed on its line.
    const std::regex element("<(line|rect|text) [^\n]*(/>|</text>)");
    std::size_t lines = 0;
    for (std::size_t at = svg.find('\n') + 1; at < svg.size();) {
        const std::size_t end = svg.find('\n', at);
        const std::string row = svg.substr(at, end - at);
        if (row.rfind("<svg ", 0) != 0 && row != "</svg>") {
            EXPECT_TRUE(std::regex_match(row, element)) << row;
            ++lines;
        }
        at = end + 1;
    }
    EXPECT_GT(lines, 200u);
    EXPECT_EQ(svg.find("nan"), std::string::npos);
    EXPECT_EQ(svg.find("inf"), std::string::npos);
}

TEST(SvgFrame, TheTextsAndColoursOfTheWindow) {
    StartView start;
    const std::string svg = FrameSvg(start.lens, start.view);
    // The status lines with their numbers, as the window prints them.
    EXPECT_NE(svg.find(">fstop 1.4 (aperture 33.6mm) | object 2000.0mm | image -110.7mm | mode: "
                       "precise</text>"),
              std::string::npos);
    EXPECT_NE(svg.find(">F 47.0mm | F' -107.0mm | P -38.0mm | P' -22.1mm | exit pupil "
                       "(-40.8mm, 47.4mm)</text>"),
              std::string::npos);
    // The marks' labels in their colours, the axis labels in cyan.
    for (const char* label : {">F<", ">P<", ">ep<", ">I<"}) {
        EXPECT_EQ(CountOf(svg, label), 1) << label;
    }
    EXPECT_EQ(CountOf(svg, ">F'<"), 1);
    EXPECT_EQ(CountOf(svg, "fill=\"#00ffff\""), 4);
    EXPECT_GE(CountOf(svg, "stroke=\"#4d00ff\""), 24 * 10);  // the fan, many steps per ray
    // The ray origin: a yellow 3-pixel square centred on the axis at the image plane.
    const double x = 385.0 - start.view.scale / 2.0 * start.lens.imageZ;
    EXPECT_EQ(CountOf(svg, "width=\"3\" height=\"3\" fill=\"#ffff00\""), 1);
    const std::regex originAt("<rect x=\"([0-9.]+)\" y=\"238.5\" width=\"3\" height=\"3\"");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(svg, m, originAt));
    EXPECT_NEAR(std::stod(m[1]) + 1.5, x, 1e-3);
}

TEST(SvgFrame, HiddenRaysLeaveOutTheFanAndTheRayOrigin) {
    StartView start;
    start.view.showRays = false;
    const std::string svg = FrameSvg(start.lens, start.view);
    EXPECT_EQ(CountOf(svg, "#4d00ff"), 0);
    EXPECT_EQ(CountOf(svg, "width=\"3\" height=\"3\""), 0);
    EXPECT_EQ(CountOf(svg, "width=\"5\" height=\"5\" fill=\"#ffff00\""), 2);  // F and F'
}

struct ColorCase {
    float r, g, b;
    const char* expected;
};

TEST(SvgColor, RoundsEachChannelToTheNearestStep) {
    const ColorCase cases[] = {{0.05f, 0.05f, 0.15f, "#0d0d26"},
                               {0.3f, 0.0f, 1.0f, "#4d00ff"},
                               {0.25f, 0.25f, 0.25f, "#404040"},
                               {0.75f, 0.75f, 0.75f, "#bfbfbf"},
                               {-1.0f, 2.0f, NAN, "#00ff00"}};
    for (const ColorCase& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(SvgColor(c.r, c.g, c.b), c.expected);
    }
}

TEST(XmlEscape, WritesMarkupCharactersAsEntities) {
    EXPECT_EQ(XmlEscape("F'"), "F'");
    EXPECT_EQ(XmlEscape("a<b & c>\"d\""), "a&lt;b &amp; c&gt;&quot;d&quot;");
}

}  // namespace
