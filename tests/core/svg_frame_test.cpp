// The frame as an SVG document: the picture the window shows, written as plain SVG text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "lens/lens_system.h"
#include "paraxial/lens_preparation.h"
#include "tests/support/test_paths.h"
#include "view/canvas.h"
#include "view/frame_drawing.h"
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

// ---------------------------------------------------------------------------------------------
// Element by element against the frame's drawing calls

// One element of the document as the frame's drawing calls describe it, in SVG's pixels (y down
// from the top), worked out here from the view: a world point (z, y) lies at
// x = width/2 - scale/2 (z + panX), y = height/2 - scale/2 (y + panY).
struct Element {
    std::string kind;  // "line", "rect" or "text"
    std::vector<double> numbers;
    std::string colour;
    std::string text;
};

// A canvas that writes down what the frame asks of it, as the elements it should become.
class ExpectedElements : public Canvas {
public:
    explicit ExpectedElements(const FrameView& view) : view_(view) {}

    void SetColor(float r, float g, float b) override { colour_ = SvgColor(r, g, b); }
    void SetLineWidth(float width) override { width_ = width; }
    void Segment(float z0, float y0, float z1, float y1) override {
        if (!std::isfinite(z0) || !std::isfinite(y0) || !std::isfinite(z1) || !std::isfinite(y1))
            return;
        elements.push_back({"line", {X(z0), Y(y0), X(z1), Y(y1), width_}, colour_, ""});
    }
    void Dot(float z, float y, float size) override {
        elements.push_back(
            {"rect", {X(z) - size / 2.0, Y(y) - size / 2.0, size, size}, colour_, ""});
    }
    void FillRect(int x0, int y0, int x1, int y1) override {
        elements.push_back({"rect",
                            {double(std::min(x0, x1)), double(std::min(y0, y1)),
                             double(std::abs(x1 - x0)), double(std::abs(y1 - y0))},
                            colour_,
                            ""});
    }
    void Label(float x, float y, const char* text) override {
        if (x < 0.0f || y < 0.0f || x > view_.width || y > view_.height || text[0] == '\0') return;
        elements.push_back(
            {"text", {x, view_.height - double(y), 9.0 * std::string(text).size()}, colour_, text});
    }
    void StatusText(int x, int y, const char* text) override {
        // The status lines' pixel space runs from 0 to size - 1 across the window.
        Label(float(x * double(view_.width) / (view_.width - 1)),
              float(y * double(view_.height) / (view_.height - 1)), text);
    }

    std::vector<Element> elements;

private:
    double X(float z) const {
        return view_.width / 2.0 - view_.scale / 2.0 * (double(z) + view_.panX);
    }
    double Y(float y) const {
        return view_.height / 2.0 - view_.scale / 2.0 * (double(y) + view_.panY);
    }

    FrameView view_;
    std::string colour_ = "#ffffff";
    double width_ = 1.0;
};

// The elements of the document after its background, in order.
std::vector<Element> DocumentElements(const std::string& svg) {
    const std::regex line(
        "<line x1=\"([^\"]+)\" y1=\"([^\"]+)\" x2=\"([^\"]+)\" y2=\"([^\"]+)\" "
        "stroke=\"(#[0-9a-f]+)\" stroke-width=\"([^\"]+)\"/>");
    const std::regex rect(
        "<rect x=\"([^\"]+)\" y=\"([^\"]+)\" width=\"([^\"]+)\" "
        "height=\"([^\"]+)\" fill=\"(#[0-9a-f]+)\"/>");
    const std::regex text(
        "<text x=\"([^\"]+)\" y=\"([^\"]+)\" fill=\"(#[0-9a-f]+)\" "
        "textLength=\"([^\"]+)\" lengthAdjust=\"spacingAndGlyphs\">(.*)</text>");
    std::vector<Element> elements;
    std::istringstream rows(svg);
    std::string row;
    int rects = 0;
    std::smatch m;
    while (std::getline(rows, row)) {
        if (std::regex_match(row, m, line)) {
            elements.push_back({"line",
                                {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]),
                                 std::stod(m[6])},
                                m[5],
                                ""});
        } else if (std::regex_match(row, m, rect)) {
            if (rects++ == 0) continue;  // the background
            elements.push_back(
                {"rect",
                 {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])},
                 m[5],
                 ""});
        } else if (std::regex_match(row, m, text)) {
            elements.push_back(
                {"text", {std::stod(m[1]), std::stod(m[2]), std::stod(m[4])}, m[3], m[5]});
        }
    }
    return elements;
}

struct PanCase {
    const char* name;
    float scaleFactor;
    float panX, panY;
    float originY;
    TraceMode mode;
};

void PrintTo(const PanCase& c, std::ostream* os) { *os << c.name; }

class SvgElements : public testing::TestWithParam<PanCase> {};

// Every line, dot, rectangle and text of the document is the frame's, in its order, colour,
// width and place: after a vertical pan and with the ray origin off the axis, where a picture
// turned upside down (or any part of it) no longer looks like the one the right way up.
TEST_P(SvgElements, AreTheFramesDrawingCallsInTheirPlaces) {
    const PanCase& c = GetParam();
    StartView start;
    start.view.scale *= c.scaleFactor;
    start.view.panX = c.panX;
    start.view.panY = c.panY;
    start.view.rayOrigin.y = c.originY;
    start.view.traceMode = c.mode;

    LensSystem copy = start.lens;
    ExpectedElements expected(start.view);
    DrawFrame(copy, start.view, expected);
    const std::vector<Element> written = DocumentElements(FrameSvg(start.lens, start.view));

    ASSERT_EQ(written.size(), expected.elements.size());
    ASSERT_GT(written.size(), 200u);
    for (std::size_t i = 0; i < written.size(); ++i) {
        const Element& e = expected.elements[i];
        const Element& w = written[i];
        SCOPED_TRACE("element " + std::to_string(i) + ": " + e.kind + " " + e.text);
        ASSERT_EQ(w.kind, e.kind);
        EXPECT_EQ(w.colour, e.colour);
        EXPECT_EQ(w.text, XmlEscape(e.text));
        ASSERT_EQ(w.numbers.size(), e.numbers.size());
        for (std::size_t k = 0; k < e.numbers.size(); ++k) {
            EXPECT_NEAR(w.numbers[k], e.numbers[k], 1e-3 + 1e-6 * std::fabs(e.numbers[k]));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Views, SvgElements,
    testing::Values(PanCase{"PannedUpOriginAbove", 1.0f, 0.0f, 37.5f, 6.0f, TraceMode::Precise},
                    PanCase{"PannedDownOriginBelow", 2.5f, 12.0f, -21.0f, -4.5f,
                            TraceMode::Precise},
                    PanCase{"ThickLensPannedUp", 1.7f, -30.0f, 15.0f, 9.0f, TraceMode::ThickLens}),
    [](const testing::TestParamInfo<PanCase>& info) { return std::string(info.param.name); });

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
