// The field page and the MTF page in the test window: Tab reaches them with their names in the
// panel's title; every word the pages compose is drawn where it was placed, inside the window;
// their curves are drawn in their colours and read back in them; < and > step the MTF page's
// frequencies and k its diffraction factor, there only; while a mouse button is held the pages
// sample coarsely and say so, and refine on the first frame after; their frames allocate nothing.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis_pages.h"
#include "app/analysis_panel.h"
#include "app/display.h"
#include "app/input.h"
#include "app/viewer_state.h"
#include "tests/gl/gl_capture.h"
#include "tests/gl/panel_capture.h"
#include "tests/support/allocations.h"
#include "tests/support/reference_field.h"
#include "tests/support/test_paths.h"
#include "view/analysis_page_drawing.h"
#include "view/analysis_panel_text.h"

namespace {

constexpr int kTab = 9;
constexpr int kBar = 25;
constexpr double kDLineMm = 587.5618e-6;
constexpr int kField = static_cast<int>(AnalysisPageId::Field);
constexpr int kMtf = static_cast<int>(AnalysisPageId::Mtf);

void StartOn(const std::string& path) {
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(path, &failure)) << failure;
}

std::string ExpectedTitle(int page) {
    std::array<char, kPanelLineCapacity> title;
    ComposePageTitle(kAnalysisPages[page].name, viewer.traceMode, title);
    return title.data();
}

// The composed picture's texts that are drawn (not cut away), by their words.
std::vector<std::string> PictureWords() {
    std::vector<std::string> words;
    const PagePicture& p = LastPanelPicture();
    for (int i = 0; i < p.textCount; ++i) {
        if (p.texts[i].text[0] != '\0') words.emplace_back(p.texts[i].text.data());
    }
    return words;
}

bool Says(const std::string& words) {
    for (const std::string& w : PictureWords()) {
        if (w == words) return true;
    }
    return false;
}

bool SaysStarting(const std::string& start) {
    for (const std::string& w : PictureWords()) {
        if (w.compare(0, start.size(), start) == 0) return true;
    }
    return false;
}

// Every text of the picture is drawn as a run of its length at its place (window y from the
// bottom), inside the window and clear of the bars.
void ExpectPictureTextsDrawn(const Capture& panel) {
    const std::vector<CapturedText> runs = TextRuns(panel);
    const PagePicture& p = LastPanelPicture();
    ASSERT_EQ(p.dropped, 0);
    int drawn = 0;
    for (int i = 0; i < p.textCount; ++i) {
        const PageText& t = p.texts[i];
        const std::size_t length = std::strlen(t.text.data());
        if (length == 0) continue;
        const float x = std::round(t.x);
        const float y = static_cast<float>(viewer.windowHeight) - std::round(t.y);
        bool found = false;
        for (const CapturedText& r : runs) {
            // Runs of neighbouring texts on one line may join: the text lies within one.
            found = found || (std::fabs(r.y - y) < 0.5f && r.x < x + 0.5f &&
                              x + 9.0f * length < r.x + 9.0f * r.length + 0.5f);
        }
        EXPECT_TRUE(found) << '"' << t.text.data() << "\" at " << x << ", " << y;
        EXPECT_GE(x, 0.0f);
        EXPECT_LE(x + 9.0f * length, static_cast<float>(viewer.windowWidth));
        EXPECT_GE(y - 3.0f, static_cast<float>(kBar));
        EXPECT_LE(y + 12.0f, static_cast<float>(viewer.windowHeight - kBar));
        ++drawn;
    }
    EXPECT_GT(drawn, 5);
}

int SegmentsOf(PageInk ink) {
    int n = 0;
    const PagePicture& p = LastPanelPicture();
    for (int i = 0; i < p.segmentCount; ++i) n += p.segments[i].ink == ink ? 1 : 0;
    return n;
}

// Of the captured lines in colour c, how many read back in that colour within a pixel of their
// middle (curves cross each other and the boxes, so not every one).
int LinesReadBackIn(const Capture& frame, const PixelBlock& window, const float c[3]) {
    int hits = 0;
    for (const CapturedPrimitive& line : frame.LinesOfColor(c[0], c[1], c[2])) {
        const int x = static_cast<int>((line.vertices[0].x + line.vertices[1].x) * 0.5f);
        const int y = static_cast<int>((line.vertices[0].y + line.vertices[1].y) * 0.5f);
        bool hit = false;
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                const int px = x + dx, py = y + dy;
                if (px < 0 || py < 0 || px >= window.width || py >= window.height) continue;
                hit = hit || window.Near(px, py, Rgb(c));
            }
        }
        hits += hit ? 1 : 0;
    }
    return hits;
}

TEST(FieldAndMtfPages, TabReachesThemWithTheirNamesAndWordsInsideTheWindow) {
    StartOn(BundledLensPath());
    Keyboard('a', 0, 0);
    for (int i = 0; i < kField; ++i) KeyPressed(kTab, 0);
    ASSERT_EQ(analysisPanel.page, kField);
    Capture panel = CapturePanel();
    ASSERT_FALSE(panel.overflowed);
    EXPECT_EQ(Title(panel).length, ExpectedTitle(kField).size());
    EXPECT_EQ(ExpectedTitle(kField), "across the frame, exact trace");
    EXPECT_TRUE(Says("field, 36x24"));
    for (const char* caption :
         {"distortion %", "focus mm T dashed", "vignetting %", "illumination %", "21.6mm"}) {
        EXPECT_TRUE(Says(caption)) << caption;
    }
    EXPECT_FALSE(SaysStarting("coarse"));
    ExpectPictureTextsDrawn(panel);

    KeyPressed(kTab, 0);
    ASSERT_EQ(analysisPanel.page, kMtf);
    panel = CapturePanel();
    EXPECT_EQ(Title(panel).length, ExpectedTitle(kMtf).size());
    EXPECT_EQ(ExpectedTitle(kMtf), "MTF chart, exact trace");
    EXPECT_TRUE(Says("MTF 10/30 lp/mm, geometric"));
    EXPECT_TRUE(Says("sag solid, mer dashed"));
    EXPECT_TRUE(Says("through focus 30 lp/mm at 0.0mm"));
    EXPECT_TRUE(SaysStarting("best focus "));
    ExpectPictureTextsDrawn(panel);

    // Shift+Tab from the first page goes round to the MTF page, the last.
    KeyPressed(kTab, 0);
    EXPECT_EQ(analysisPanel.page, 0);
    KeyPressed(kTab, GLUT_ACTIVE_SHIFT);
    EXPECT_EQ(analysisPanel.page, kMtf);
}

// Each page's curves are drawn as the lines of the composed picture in their inks' colours (the
// field page's in one, the MTF page's lower and higher frequencies each in its own, the best
// focus's mark in another), and most of them read back in those colours.
TEST(FieldAndMtfPages, TheCurvesAreDrawnAndReadBackInTheirColours) {
    StartOn(BundledLensPath());
    analysisPanel.visible = true;
    viewer.rayOrigin.y = 7.0f;

    analysisPanel.page = kField;
    Capture frame = CaptureDisplay();
    Display();
    PixelBlock window = ReadBackWindow();
    ASSERT_TRUE(LastPanelPages().field.valid);
    const int fieldLines = SegmentsOf(PageInk::First);
    EXPECT_GT(fieldLines, 4 * 20);  // four plots of 20 pieces at least
    EXPECT_EQ(
        static_cast<int>(frame.LinesOfColor(kFieldCurve[0], kFieldCurve[1], kFieldCurve[2]).size()),
        fieldLines);
    EXPECT_GE(LinesReadBackIn(frame, window, kFieldCurve), fieldLines * 3 / 4);

    analysisPanel.page = kMtf;
    frame = CaptureDisplay();
    Display();
    window = ReadBackWindow();
    const FieldAnalysis& mtf = LastPanelPages().mtf;
    ASSERT_TRUE(mtf.valid);
    ASSERT_TRUE(mtf.throughFocus.valid);
    const struct {
        PageInk ink;
        const float* colour;
    } inks[] = {{PageInk::First, kMtfLowerCurve},
                {PageInk::Second, kMtfHigherCurve},
                {PageInk::Marker, kBestFocusMark}};
    for (const auto& ink : inks) {
        const int lines = SegmentsOf(ink.ink);
        EXPECT_GT(lines, 0);
        EXPECT_EQ(static_cast<int>(
                      frame.LinesOfColor(ink.colour[0], ink.colour[1], ink.colour[2]).size()),
                  lines);
        EXPECT_GE(LinesReadBackIn(frame, window, ink.colour), lines / 2);
    }
    // The chart draws both frequencies (sagittal and meridional each) at 21 heights; the
    // through-focus curve only the higher one.
    EXPECT_GT(SegmentsOf(PageInk::First), 2 * 20);
    EXPECT_GT(SegmentsOf(PageInk::Second), 2 * 20 + 2 * 40);
    // No other page's curve colours on these pages.
    EXPECT_TRUE(
        frame.LinesOfColor(kMeridionalCurve[0], kMeridionalCurve[1], kMeridionalCurve[2]).empty());
}

// The solid curves' pieces of one ink, keyed by where they start and end across the plot (a
// piece between two heights keeps its x as the values change), with their two y.
std::map<std::pair<float, float>, std::pair<float, float>> SolidPieces(PageInk ink) {
    std::map<std::pair<float, float>, std::pair<float, float>> pieces;
    const PagePicture& p = LastPanelPicture();
    for (int i = 0; i < p.segmentCount; ++i) {
        const PageSegment& s = p.segments[i];
        if (s.ink == ink) pieces[{s.x0, s.x1}] = {s.y0, s.y1};
    }
    return pieces;
}

// The factor by which k scales the drawn curve of one frequency: the chart's and the
// through-focus curve's pieces keep their x, and their y move toward the plots' zero lines in
// proportion, y_on = f·y_off + c within each plot; f from the pieces farthest apart vertically in
// the chart (the pieces of the upper plot, the chart, lie above the through-focus plot's).
double DrawnFactor(const std::map<std::pair<float, float>, std::pair<float, float>>& off,
                   const std::map<std::pair<float, float>, std::pair<float, float>>& on,
                   float chartBottom) {
    float lowY = 1e9f, highY = -1e9f, lowOn = 0.0f, highOn = 0.0f;
    for (const auto& [x, y] : off) {
        const auto match = on.find(x);
        if (match == on.end() || y.first > chartBottom) continue;
        if (y.first < lowY) {
            lowY = y.first;
            lowOn = match->second.first;
        }
        if (y.first > highY) {
            highY = y.first;
            highOn = match->second.first;
        }
    }
    if (!(highY - lowY > 10.0f)) return std::nan("");
    return (highOn - lowOn) / (highY - lowY);
}

TEST(FieldAndMtfPages, LessAndGreaterStepTheFrequenciesAndKTheDiffractionOnTheMtfPageOnly) {
    StartOn(BundledLensPath());
    analysisPanel.visible = true;
    viewer.rayOrigin.y = 10.0f;

    // On another page the keys do nothing.
    analysisPanel.page = static_cast<int>(AnalysisPageId::SpotDiagram);
    for (const unsigned char key : {'>', '<', 'k', '>'}) Keyboard(key, 0, 0);
    EXPECT_EQ(analysisPanel.mtfPair, kDefaultMtfFrequencyPair);
    EXPECT_FALSE(analysisPanel.mtfDiffraction);

    analysisPanel.page = kMtf;
    struct Step {
        unsigned char key;
        double lower, higher;
    };
    const Step steps[] = {{'>', 20, 40}, {'>', 40, 80}, {'>', 40, 80}, {'<', 20, 40},
                          {'<', 10, 30}, {'<', 5, 15},  {'<', 5, 15},  {'>', 10, 30}};
    for (const Step& s : steps) {
        Keyboard(s.key, 0, 0);
        const Capture panel = CapturePanel();
        const FieldAnalysis& mtf = LastPanelPages().mtf;
        EXPECT_EQ(mtf.lpmm[0], s.lower);
        EXPECT_EQ(mtf.lpmm[1], s.higher);
        char title[64], focus[64];
        std::snprintf(title, sizeof title, "MTF %g/%g lp/mm, geometric", s.lower, s.higher);
        std::snprintf(focus, sizeof focus, "through focus %g lp/mm at 10.0mm", s.higher);
        EXPECT_TRUE(Says(title)) << title;
        EXPECT_TRUE(Says(focus)) << focus;
        ExpectPictureTextsDrawn(panel);
    }

    // k: the page says it shows the product, and draws each frequency's curves scaled by the
    // diffraction MTF at the working f-number (the tests' own formula); k again: geometric.
    CapturePanel();
    const auto lowerOff = SolidPieces(PageInk::First);
    const auto higherOff = SolidPieces(PageInk::Second);
    const PagePicture& p = LastPanelPicture();
    // The chart's box is drawn first: its bottom edge is the third piece.
    ASSERT_GE(p.segmentCount, 4);
    const float chartBottom = p.segments[2].y0;
    Keyboard('k', 0, 0);
    EXPECT_TRUE(analysisPanel.mtfDiffraction);
    const Capture panel = CapturePanel();
    const FieldAnalysis& mtf = LastPanelPages().mtf;
    ASSERT_TRUE(std::isfinite(mtf.workingFStop));
    char title[64];
    std::snprintf(title, sizeof title, "MTF 10/30 lp/mm x diffraction f/%.1f", mtf.workingFStop);
    EXPECT_TRUE(Says(title)) << title;
    EXPECT_FALSE(SaysStarting("MTF 10/30 lp/mm, geometric"));
    ExpectPictureTextsDrawn(panel);
    const double lower = reference::DiffractionFormula(10.0, mtf.workingFStop, kDLineMm);
    const double higher = reference::DiffractionFormula(30.0, mtf.workingFStop, kDLineMm);
    ASSERT_LT(higher, lower);
    ASSERT_LT(lower, 1.0);
    EXPECT_NEAR(DrawnFactor(lowerOff, SolidPieces(PageInk::First), chartBottom), lower, 2e-3);
    EXPECT_NEAR(DrawnFactor(higherOff, SolidPieces(PageInk::Second), chartBottom), higher, 2e-3);
    Keyboard('k', 0, 0);
    CapturePanel();
    EXPECT_TRUE(Says("MTF 10/30 lp/mm, geometric"));
    EXPECT_EQ(SolidPieces(PageInk::Second), higherOff);
}

// A middle drag refocuses: while the button is held the pages sample 8 rays across the stop
// and say so on their last line; the first frame after it is let go samples 32 and the note
// goes. A frame that changes nothing the curves depend on (a pan) computes nothing.
TEST(FieldAndMtfPages, CoarseWhileDraggingAndRefinedWhenTheButtonIsLetGo) {
    for (const int page : {kField, kMtf}) {
        SCOPED_TRACE(kAnalysisPages[page].name);
        StartOn(BundledLensPath());
        analysisPanel.visible = true;
        analysisPanel.page = page;
        const FieldAnalysis& shown = page == kField ? LastPanelPages().field : LastPanelPages().mtf;
        CapturePanel();
        EXPECT_EQ(shown.gridSize, kFieldGrid);
        EXPECT_FALSE(SaysStarting("coarse"));

        const int x = viewer.windowWidth / 2, y = viewer.windowHeight / 2;
        Mouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, x, y);
        Motion(x + 10, y - 5);
        Capture panel = CapturePanel();
        EXPECT_TRUE(LastPanelComputed());
        EXPECT_EQ(shown.gridSize, kFieldGridCoarse);
        EXPECT_TRUE(Says("coarse while dragging"));
        ExpectPictureTextsDrawn(panel);
        // Held still: the coarse curves stand.
        CapturePanel();
        EXPECT_FALSE(LastPanelComputed());

        Mouse(GLUT_MIDDLE_BUTTON, GLUT_UP, x + 10, y - 5);
        panel = CapturePanel();
        EXPECT_TRUE(LastPanelComputed());
        EXPECT_EQ(shown.gridSize, kFieldGrid);
        EXPECT_FALSE(SaysStarting("coarse"));

        Mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, x, y);
        Motion(x + 30, y + 20);
        CapturePanel();
        EXPECT_FALSE(LastPanelComputed()) << "a pan changes no curve";
        EXPECT_EQ(shown.gridSize, kFieldGrid);
        Mouse(GLUT_LEFT_BUTTON, GLUT_UP, x + 30, y + 20);
        CapturePanel();
        EXPECT_FALSE(LastPanelComputed());
        DrawRequestedFrames();
    }
}

// Lenses that give the pages little or nothing to plot: a lens of unknown dispersion with colour
// on (the d-line's MTF, no F d C), an afocal relay, a lens that clips the beam with a window
// rim, and a ray origin far beyond the field. The pages stay inside the window with finite
// input and their titles. (A lens without a stop never reaches the viewer: start-up refuses it.)
TEST(FieldAndMtfPages, SayWhatTheyCannotShowAndStayInsideTheWindow) {
    struct Case {
        const char* fixture;
        bool colour;
        float originY;
    };
    const Case cases[] = {
        {"missing_dispersion.lens", true, 3.0f},
        {"afocal_relay.lens", false, 2.0f},
        {"window_clips_beam.lens", false, 10.0f},
        {"singlet_n_bk7_f100.lens", false, 400.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        StartOn(FixturePath(c.fixture));
        analysisPanel.visible = true;
        viewer.colour = c.colour;
        viewer.rayOrigin.y = c.originY;
        for (const int page : {kField, kMtf}) {
            SCOPED_TRACE(kAnalysisPages[page].name);
            analysisPanel.page = page;
            const Capture panel = CapturePanel();
            ASSERT_FALSE(panel.overflowed);
            for (const CapturedPrimitive& p : panel.items) {
                for (const CapturedVertex& v : p.vertices) {
                    for (const float value : {v.x, v.y, v.r, v.g, v.b, v.a}) {
                        ASSERT_TRUE(std::isfinite(value));
                    }
                    EXPECT_GE(v.y, static_cast<float>(kBar));
                    EXPECT_LE(v.y, static_cast<float>(viewer.windowHeight - kBar));
                }
            }
            EXPECT_EQ(Title(panel).length, ExpectedTitle(page).size());
            EXPECT_GE(PictureWords().size(), 1u);
            if (page == kMtf) {
                EXPECT_FALSE(LastPanelPages().mtf.colour);
                if (LastPanelPages().mtf.valid) {
                    EXPECT_TRUE(Says("sag solid, mer dashed"));
                }
            }
        }
    }
    viewer.colour = false;
}

// After the first frames of each page, refined and coarse: frames of the field and MTF pages,
// with colour off and on, through a drag, its end, the f-number keys and the MTF page's keys,
// allocate nothing.
TEST(FieldAndMtfPages, TheirFramesAllocateNothing) {
    StartOn(SourcePath("lenses/micro_nikkor_200mm_f4_US5402268.lens"));
    const int x = viewer.windowWidth / 2, y = viewer.windowHeight / 2;
    Keyboard('a', x, y);
    auto session = [&] {
        for (const int page : {kField, kMtf}) {
            analysisPanel.page = page;
            Display();
            Mouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, x, y);
            Motion(x + 10, y - 5);
            Display();
            Mouse(GLUT_MIDDLE_BUTTON, GLUT_UP, x + 10, y - 5);
            Display();
            Keyboard('=', x, y);
            Display();
            Keyboard('-', x, y);
            Keyboard('>', x, y);
            Keyboard('k', x, y);
            Display();
            Keyboard('<', x, y);
            Keyboard('k', x, y);
            Display();
        }
    };
    for (const bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "colour on" : "colour off");
        viewer.colour = colour;
        session();  // the first frames
        glFinish();
        const std::size_t before = allocations::Count();
        session();
        glFinish();
        EXPECT_EQ(allocations::Count() - before, 0u);
        DrawRequestedFrames();
    }
    EXPECT_EQ(LastPanelPages().mtf.colour, true);
    viewer.colour = false;
}

}  // namespace
