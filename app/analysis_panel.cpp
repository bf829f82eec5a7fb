#include "app/analysis_panel.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "analysis/colour_analysis.h"
#include "app/gl_canvas.h"
#include "app/viewer_state.h"
#include "view/analysis_panel_text.h"
#include "view/colour_panel_text.h"
#include "view/fan_drawing.h"

AnalysisPanel analysisPanel;

namespace {

constexpr float kCocSteps[] = {0.005f, 0.01f, 0.015f, 0.02f, 0.025f, 0.03f,
                               0.04f,  0.05f, 0.075f, 0.1f,  0.15f,  0.2f};

constexpr int kBarHeight = 25;   // the viewer's status bars
constexpr int kMargin = 8;       // between the panel and the window's edges and bars
constexpr int kPadding = 6;      // inside the panel
constexpr int kLineHeight = 15;  // of GLUT_BITMAP_9_BY_15
constexpr int kCharWidth = 9;
constexpr int kBaseline = 11;  // from the top of a text line
constexpr int kMaxWidth = 330;
constexpr int kMaxPlotHeight = 120;
constexpr int kMinPlotHeight = 24;
constexpr int kFocalShiftPlotHeight = 48;  // with colour on, below the colour lines
// The label column left of each plot's box, for its scale; it keeps its width as the scale
// changes, so the box does not jump.
constexpr int kLabelColumn = 7;

// The aberration curve without colour.
constexpr FanColour kCurveColour{1.0f, 0.6f, 0.2f};
constexpr FanColour kFocalShiftCurveColour{0.85f, 0.85f, 0.85f};

// What the panel shows: the analysis of the lens as it stands and its composed words, and with
// colour on the colour analysis and its lines, computed into storage that lives for the run, so
// that a frame allocates nothing.
struct PanelContent {
    ImageAnalysis analysis;
    AnalysisScratch scratch;
    PanelText text;
    // With colour on.
    ColourAnalysis colourAnalysis;
    ColourScratch colourScratch;
    ColourPanelText colourText;

    void Update() {
        AnalyzeImage(lensSystem, viewer.rayOrigin, analysisPanel.cocMm, scratch, analysis,
                     kFilmFormats[analysisPanel.formatIndex]);
        ComposePanelText(analysis, viewer.traceMode, text);
        colourText.count = 0;
        colourAnalysis.ready = false;
        if (viewer.colour) {
            // The lens at F, d and C as the frame's fans had it (brought up to date again here
            // for a frame that drew no rays).
            viewer.colourLenses.Update(lensSystem);
            AnalyzeColour(lensSystem, viewer.colourLenses, analysis, viewer.rayOrigin,
                          colourScratch, colourAnalysis);
            ComposeColourPanelText(colourAnalysis, viewer.colourLenses, colourText);
        }
    }
};
PanelContent shown;  // what the last frame drew
PanelContent asked;  // for the panel's area between frames, which leaves `shown` as drawn

// A rectangle in window pixels, y downward.
struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

// Where the panel's parts go in a window.
struct PanelLayout {
    Box panel;
    int maxChars = 0;    // characters a text line holds
    int plotHeight = 0;  // the aberration plot's box, 0 for no plot
    int plotArea = 0;    // that box and the row of its pupil labels below it
    int focalArea = 0;   // with colour, the focal shift plot, its labels' row and the padding
};

// 1, 2 or 5 times a power of ten, at least value (and at least 1).
double RoundScale(double value) {
    if (!(value > 1.0) || !std::isfinite(value)) return 1.0;
    const double decade = std::pow(10.0, std::floor(std::log10(value)));
    for (double step : {1.0, 2.0, 5.0, 10.0}) {
        if (step * decade >= value) return step * decade;
    }
    return 10.0 * decade;
}

// Draws length characters of text with the baseline at window pixel row `baseline`, in the
// colour set last.
void DrawPiece(GlCanvas& canvas, int x, int baseline, const char* begin, int length) {
    char piece[kPanelLineCapacity];
    length = std::max(0, std::min(length, kPanelLineCapacity - 1));
    std::memcpy(piece, begin, static_cast<std::size_t>(length));
    piece[length] = '\0';
    // The panel's pixels, y down from the top edge.
    TextSpace space;
    space.right = viewer.windowWidth;
    space.bottom = viewer.windowHeight;
    space.top = 0.0;
    space.width = viewer.windowWidth;
    space.height = viewer.windowHeight;
    canvas.Text(space, static_cast<float>(x), static_cast<float>(baseline), piece);
}

// The number of panel lines a composed line takes at maxChars characters.
int WrappedLineCount(const char* line, int maxChars) {
    int count = 0;
    WrapLine(line, maxChars, [&](int, const char*, int) { ++count; });
    return count;
}

void DrawBacking(GlCanvas& canvas, const Box& panel) {
    // Darker than the background, so the text reads over rays.
    canvas.SetColor(0.01f, 0.01f, 0.03f);
    canvas.FillRect(panel.x, panel.y, panel.x + panel.width, panel.y + panel.height);
    // The frame, as separate segments like every other line of the viewer.
    const float left = panel.x + 0.5f;
    const float right = panel.x + panel.width - 0.5f;
    const float top = panel.y + 0.5f;
    const float bottom = panel.y + panel.height - 0.5f;
    canvas.SetColor(0.45f, 0.45f, 0.45f);
    canvas.Segment(left, top, left, bottom);
    canvas.Segment(left, bottom, right, bottom);
    canvas.Segment(right, bottom, right, top);
    canvas.Segment(right, top, left, top);
}

// One curve of the aberration plot: a fan's film heights in a colour.
struct Curve {
    const std::array<AnalysisRay, kAnalysisRays>* fan = nullptr;
    FanColour colour;
};

// The scale's labels ("+100um" at the top of the box, "-100um" at its bottom) in the label
// column left of the box.
void DrawScaleLabels(GlCanvas& canvas, const Box& area, const Box& box, const char* top,
                     const char* bottom) {
    DrawPiece(canvas, area.x, box.y + kBaseline, top, static_cast<int>(std::strlen(top)));
    DrawPiece(canvas, area.x, box.y + box.height, bottom, static_cast<int>(std::strlen(bottom)));
}

// The plot's box in `area`: right of the label column, above the row of labels below it.
Box PlotBox(const Box& area, const char* top, const char* bottom) {
    const int labelChars = std::max<int>(
        kLabelColumn, static_cast<int>(std::max(std::strlen(top), std::strlen(bottom))) + 1);
    Box box = area;
    box.x = area.x + labelChars * kCharWidth;
    box.width = area.width - labelChars * kCharWidth;
    box.height = area.height - kLineHeight;
    return box;
}

// The transverse ray aberration plot in `area`: film height (um) against pupil coordinate, for
// each curve a polyline through the passing rays broken where rays are blocked and a dot per
// passing ray, the axes, and a round scale that covers the largest height of them all. The
// scale's labels stand left of the plot's box and the pupil coordinate's ends (-1, +1) under it,
// clear of the curves; with no ray to plot there is no scale. The labels are drawn before the
// curves, and the curves in order, the last over the others.
void DrawPlot(GlCanvas& canvas, const Box& area, const Curve* curves, int curveCount) {
    double largest = 0.0;
    bool anyPoint = false;
    for (int c = 0; c < curveCount; ++c) {
        for (const AnalysisRay& ray : *curves[c].fan) {
            const double um = ray.filmHeight * 1000.0;
            if (!ray.passed || !std::isfinite(um)) continue;
            anyPoint = true;
            largest = std::max(largest, std::fabs(um));
        }
    }
    const double scale = RoundScale(largest);
    char top[24], bottom[24];
    std::snprintf(top, sizeof top, "+%gum", scale);
    std::snprintf(bottom, sizeof bottom, "-%gum", scale);
    const Box box = PlotBox(area, top, bottom);
    if (box.width < 4 * kCharWidth || box.height < 2) return;

    const float midY = box.y + box.height * 0.5f;
    const float halfHeight = box.height * 0.5f;
    const float midX = box.x + box.width * 0.5f;
    const float halfWidth = box.width * 0.5f;

    canvas.SetColor(0.4f, 0.4f, 0.4f);
    canvas.Segment(static_cast<float>(box.x), midY, static_cast<float>(box.x + box.width), midY);
    canvas.Segment(midX, static_cast<float>(box.y), midX, static_cast<float>(box.y + box.height));
    if (anyPoint) {
        for (int end : {box.y, box.y + box.height}) {  // scale ticks
            canvas.Segment(midX - 3.0f, static_cast<float>(end), midX + 3.0f,
                           static_cast<float>(end));
        }
    }

    canvas.SetColor(0.75f, 0.75f, 0.75f);
    if (anyPoint) DrawScaleLabels(canvas, area, box, top, bottom);
    const int labelRow = box.y + box.height + kBaseline + 2;
    DrawPiece(canvas, box.x, labelRow, "-1", 2);
    DrawPiece(canvas, box.x + box.width - 2 * kCharWidth, labelRow, "+1", 2);

    auto at = [&](const AnalysisRay& ray, float& x, float& y) {
        const double um = ray.filmHeight * 1000.0;
        if (!ray.passed || !std::isfinite(um)) return false;
        x = midX + halfWidth * ray.pupil;
        y = midY - halfHeight * static_cast<float>(um / scale);
        return true;
    };
    for (int c = 0; c < curveCount; ++c) {
        const std::array<AnalysisRay, kAnalysisRays>& fan = *curves[c].fan;
        canvas.SetColor(curves[c].colour.r, curves[c].colour.g, curves[c].colour.b);
        // The polyline: a segment between each pair of neighbouring passing rays (the canvas
        // draws the labels queued before it first).
        float lastX = 0.0f, lastY = 0.0f;
        bool last = false;
        for (const AnalysisRay& ray : fan) {
            float x = 0.0f, y = 0.0f;
            const bool here = at(ray, x, y);
            if (here && last) canvas.Segment(lastX, lastY, x, y);
            last = here;
            lastX = x;
            lastY = y;
        }
        for (const AnalysisRay& ray : fan) {
            float x = 0.0f, y = 0.0f;
            if (at(ray, x, y)) canvas.Dot(x, y, 3.0f);
        }
    }
}

// The aberration plot of the frame: the d-line's fan alone in the panel's curve colour without
// colour; with colour on, one curve per wavelength in its fan's colour, the d-line's last (or the
// d-line's alone in its colour when the lens has no colour).
void DrawAberrationPlot(GlCanvas& canvas, const PanelContent& content, const Box& area) {
    const ImageAnalysis& analysis = content.analysis;
    const ColourAnalysis& colourAnalysis = content.colourAnalysis;
    Curve curves[ColourLenses::kCount];
    int count = 0;
    if (!viewer.colour) {
        curves[count++] = {&analysis.fan, kCurveColour};
    } else if (!colourAnalysis.ready) {
        curves[count++] = {&analysis.fan, kColourFanColours[1]};
    } else {
        const std::size_t d = DLineIndex(viewer.colourLenses);
        for (std::size_t i = 0; i < ColourLenses::kCount; ++i) {
            if (i != d)
                curves[count++] = {&colourAnalysis.wavelengths[i].fan.fan, kColourFanColours[i]};
        }
        if (d < ColourLenses::kCount) curves[count++] = {&analysis.fan, kColourFanColours[d]};
    }
    DrawPlot(canvas, area, curves, count);
}

// The chromatic focal shift in `area`: the paraxial image's shift from the d-line's (um or mm,
// vertical, + toward the lens) against the wavelength from 400 nm at the left to 700 nm at the
// right, a polyline broken where the lens has no paraxial image, with the colour lenses'
// wavelengths marked by dots in their fans' colours. The scale, round as the aberration plot's,
// stands left of the box; "400" and "700nm" under its ends.
void DrawFocalShiftPlot(GlCanvas& canvas, const ColourAnalysis& c, const Box& area) {
    double largest = 0.0;
    for (const FocalShiftPoint& p : c.focalShift) {
        if (std::isfinite(p.shiftMm)) largest = std::max(largest, std::fabs(p.shiftMm * 1000.0));
    }
    for (const WavelengthImage& w : c.wavelengths) {
        const double shift = (w.paraxialImageZ - c.dParaxialImageZ) * 1000.0;
        if (std::isfinite(shift)) largest = std::max(largest, std::fabs(shift));
    }
    const double scale = RoundScale(largest);  // um
    char top[24], bottom[24];
    if (scale >= 1000.0) {
        std::snprintf(top, sizeof top, "+%gmm", scale / 1000.0);
        std::snprintf(bottom, sizeof bottom, "-%gmm", scale / 1000.0);
    } else {
        std::snprintf(top, sizeof top, "+%gum", scale);
        std::snprintf(bottom, sizeof bottom, "-%gum", scale);
    }
    const Box box = PlotBox(area, top, bottom);
    if (box.width < 4 * kCharWidth || box.height < 2) return;

    const double firstNm = kFocalShiftFirstNm;
    const double lastNm = kFocalShiftFirstNm + (kFocalShiftPoints - 1) * kFocalShiftStepNm;
    const float midY = box.y + box.height * 0.5f;
    const float halfHeight = box.height * 0.5f;
    auto at = [&](double nm, double shiftUm, float& x, float& y) {
        if (!std::isfinite(shiftUm) || nm < firstNm || nm > lastNm) return false;
        x = box.x + static_cast<float>((nm - firstNm) / (lastNm - firstNm)) * box.width;
        y = midY - halfHeight * static_cast<float>(shiftUm / scale);
        return true;
    };

    // The zero line (the d-line's image), the box's left edge with the scale's ticks.
    canvas.SetColor(0.4f, 0.4f, 0.4f);
    canvas.Segment(static_cast<float>(box.x), midY, static_cast<float>(box.x + box.width), midY);
    canvas.Segment(static_cast<float>(box.x), static_cast<float>(box.y), static_cast<float>(box.x),
                   static_cast<float>(box.y + box.height));
    for (int end : {box.y, box.y + box.height}) {
        canvas.Segment(static_cast<float>(box.x), static_cast<float>(end),
                       static_cast<float>(box.x) + 3.0f, static_cast<float>(end));
    }

    canvas.SetColor(0.75f, 0.75f, 0.75f);
    DrawScaleLabels(canvas, area, box, top, bottom);
    // The wavelengths under the box's ends, as one piece of text.
    char ends[kPanelLineCapacity];
    const int endsLength = std::min<int>(box.width / kCharWidth, kPanelLineCapacity - 1);
    std::memset(ends, ' ', sizeof ends);
    if (endsLength >= 9) {
        std::memcpy(ends, "400", 3);
        std::memcpy(ends + endsLength - 5, "700nm", 5);
        DrawPiece(canvas, box.x, box.y + box.height + kBaseline + 2, ends, endsLength);
    }

    canvas.SetColor(kFocalShiftCurveColour.r, kFocalShiftCurveColour.g, kFocalShiftCurveColour.b);
    for (int k = 1; k < kFocalShiftPoints; ++k) {
        const FocalShiftPoint& a = c.focalShift[static_cast<std::size_t>(k - 1)];
        const FocalShiftPoint& b = c.focalShift[static_cast<std::size_t>(k)];
        float ax = 0.0f, ay = 0.0f, bx = 0.0f, by = 0.0f;
        if (at(a.wavelengthNm, a.shiftMm * 1000.0, ax, ay) &&
            at(b.wavelengthNm, b.shiftMm * 1000.0, bx, by)) {
            canvas.Segment(ax, ay, bx, by);
        }
    }
    for (std::size_t i = 0; i < ColourLenses::kCount; ++i) {
        const WavelengthImage& w = c.wavelengths[i];
        float x = 0.0f, y = 0.0f;
        if (!at(w.wavelengthNm, (w.paraxialImageZ - c.dParaxialImageZ) * 1000.0, x, y)) continue;
        canvas.SetColor(kColourFanColours[i].r, kColourFanColours[i].g, kColourFanColours[i].b);
        canvas.Dot(x, y, 5.0f);
    }
}

// Draws the composed lines first to last, wrapped to maxChars, from the line whose top is at
// `top` down; a line that would not fit above bottom is left out. Returns the top of the next
// line.
template <typename Lines>
int DrawLines(GlCanvas& canvas, const Lines& lines, int x, int top, int bottom, int maxChars,
              int first, int last) {
    int baseline = top + kBaseline;
    for (int i = first; i <= last; ++i) {
        WrapLine(lines[i].data(), maxChars, [&](int indent, const char* begin, int length) {
            if (baseline > bottom) return;
            DrawPiece(canvas, x + indent * kCharWidth, baseline, begin, length);
            baseline += kLineHeight;
        });
    }
    return baseline - kBaseline;
}

// The panel's box for the composed lines in a window of w by h pixels: as wide as the window
// allows up to its widest, as tall as the wrapped lines and the plots make it within the room
// between the bars; the focal shift plot left out where the aberration plot would lose its
// least height beside it, and the aberration plot where it would be smaller than that. False
// when there is no room for even one line.
bool LayOutPanel(const PanelContent& content, int w, int h, PanelLayout& layout) {
    Box& panel = layout.panel;
    panel.x = kMargin;
    panel.y = kBarHeight + kMargin;
    panel.width = std::min(kMaxWidth, w - 2 * kMargin);
    const int maxChars = (panel.width - 2 * kPadding) / kCharWidth;
    layout.maxChars = maxChars;
    const int room = h - 2 * kBarHeight - 2 * kMargin;  // between the bars
    if (maxChars < 1 || room < kLineHeight + 2 * kPadding) return false;

    int lineCount = 0;
    for (const auto& line : content.text.lines) {
        lineCount += WrappedLineCount(line.data(), maxChars);
    }
    for (int i = 0; i < content.colourText.count; ++i) {
        lineCount += WrappedLineCount(content.colourText.lines[i].data(), maxChars);
    }
    const int textHeight = lineCount * kLineHeight;
    // With colour, the focal shift plot and the row of its labels below the colour lines, when
    // the aberration plot keeps its least height beside it.
    int focalArea =
        content.colourAnalysis.ready ? kFocalShiftPlotHeight + kLineHeight + kPadding : 0;
    const auto plotHeightBeside = [&](int otherArea) {
        return std::min(kMaxPlotHeight, room - textHeight - 3 * kPadding - kLineHeight - otherArea);
    };
    if (focalArea > 0 && plotHeightBeside(focalArea) < kMinPlotHeight) focalArea = 0;
    // The plot and the row of its pupil labels below it, when there is room for both.
    int plotHeight = plotHeightBeside(focalArea);
    if (plotHeight < kMinPlotHeight) plotHeight = 0;
    layout.plotHeight = plotHeight;
    layout.plotArea = plotHeight > 0 ? plotHeight + kLineHeight : 0;
    layout.focalArea = focalArea;
    panel.height = std::min(room, textHeight + 3 * kPadding + layout.plotArea + focalArea);
    return true;
}

}  // namespace

PixelArea AnalysisPanelArea(int width, int height) {
    if (!analysisPanel.visible) return {};
    asked.Update();  // the lines the next frame will show, which set the panel's height
    PanelLayout layout;
    if (!LayOutPanel(asked, width, height, layout)) return {};
    const Box& panel = layout.panel;
    return {panel.x, panel.y, panel.x + panel.width, panel.y + panel.height};
}

void ToggleAnalysisPanel() { analysisPanel.visible = !analysisPanel.visible; }

void StepCircleOfConfusion(int direction) {
    float& coc = analysisPanel.cocMm;
    if (direction < 0) {
        for (auto s = std::rbegin(kCocSteps); s != std::rend(kCocSteps); ++s) {
            if (*s < coc) {
                coc = *s;
                return;
            }
        }
    } else {
        for (float s : kCocSteps) {
            if (s > coc) {
                coc = s;
                return;
            }
        }
    }
}

void StepFilmFormat() {
    analysisPanel.formatIndex = (analysisPanel.formatIndex + 1) % kFilmFormats.size();
    analysisPanel.cocMm = DefaultCircleOfConfusionMm(kFilmFormats[analysisPanel.formatIndex]);
}

const ImageAnalysis& LastPanelAnalysis() { return shown.analysis; }

const PanelText& LastPanelText() { return shown.text; }

const ColourAnalysis& LastPanelColourAnalysis() { return shown.colourAnalysis; }

const ColourPanelText& LastPanelColourText() { return shown.colourText; }

void DrawAnalysisPanel() {
    if (!analysisPanel.visible) return;
    shown.Update();

    const int w = viewer.windowWidth;
    const int h = viewer.windowHeight;
    PanelLayout layout;
    if (!LayOutPanel(shown, w, h, layout)) return;  // no room for one line
    const Box& panel = layout.panel;
    const int maxChars = layout.maxChars;

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0, w, h, 0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_POINT_BIT | GL_LINE_BIT |
                 GL_POLYGON_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_TEXTURE_2D);
    glLineWidth(1.0f);

    GlCanvas canvas;  // in the panel's pixels; draws what it holds by the Flush below
    DrawBacking(canvas, panel);
    const int x = panel.x + kPadding;
    const int bottom = panel.y + panel.height - kPadding;
    canvas.SetColor(0.6f, 0.9f, 1.0f);
    int top = DrawLines(canvas, shown.text.lines, x, panel.y + kPadding, bottom, maxChars, 0, 0);
    if (layout.plotHeight > 0) {
        Box plot;
        plot.x = x;
        plot.y = top;
        plot.width = panel.width - 2 * kPadding;
        plot.height = layout.plotArea;
        DrawAberrationPlot(canvas, shown, plot);
        top = plot.y + plot.height + kPadding;
    }
    canvas.SetColor(1.0f, 1.0f, 1.0f);
    top = DrawLines(canvas, shown.text.lines, x, top, bottom, maxChars, 1, kPanelTextLines - 1);
    if (shown.colourText.count > 0) {
        top = DrawLines(canvas, shown.colourText.lines, x, top, bottom, maxChars, 0,
                        shown.colourText.count - 1);
    }
    if (layout.focalArea > 0 && top + layout.focalArea <= bottom) {
        Box plot;
        plot.x = x;
        plot.y = top + kPadding;
        plot.width = panel.width - 2 * kPadding;
        plot.height = kFocalShiftPlotHeight + kLineHeight;
        DrawFocalShiftPlot(canvas, shown.colourAnalysis, plot);
    }
    canvas.Flush();

    glPopAttrib();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
}
