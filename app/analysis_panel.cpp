#include "app/analysis_panel.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/gl_canvas.h"
#include "app/viewer_state.h"
#include "view/analysis_panel_text.h"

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

// What the panel shows: the analysis of the lens as it stands and its composed words, computed
// into storage that lives for the run, so that a frame allocates nothing.
struct PanelContent {
    ImageAnalysis analysis;
    AnalysisScratch scratch;
    PanelText text;

    void Update() {
        AnalyzeImage(lensSystem, viewer.rayOrigin, analysisPanel.cocMm, scratch, analysis,
                     kFilmFormats[analysisPanel.formatIndex]);
        ComposePanelText(analysis, viewer.traceMode, text);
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
    int plotHeight = 0;  // the plot's box, 0 for no plot
    int plotArea = 0;    // the plot's box and the row of its pupil labels below it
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

// The transverse ray aberration plot in `area`: film height (um) against pupil coordinate, a
// polyline through the passing rays broken where rays are blocked, a dot per passing ray, the
// axes, and a round scale that covers the largest height. The scale's labels stand left of the
// plot's box and the pupil coordinate's ends (-1, +1) under it, clear of the curve; with no ray
// to plot there is no scale. The labels are drawn before the curve and its dots, which lie over
// them where they meet.
void DrawPlot(GlCanvas& canvas, const ImageAnalysis& analysis, const Box& area) {
    double largest = 0.0;
    bool anyPoint = false;
    for (const AnalysisRay& ray : analysis.fan) {
        const double um = ray.filmHeight * 1000.0;
        if (!ray.passed || !std::isfinite(um)) continue;
        anyPoint = true;
        largest = std::max(largest, std::fabs(um));
    }
    const double scale = RoundScale(largest);
    char top[24], bottom[24];
    std::snprintf(top, sizeof top, "+%gum", scale);
    std::snprintf(bottom, sizeof bottom, "-%gum", scale);
    // The label column keeps its width as the scale changes, so the box does not jump.
    constexpr int kLabelColumn = 7;
    const int labelChars = std::max<int>(
        kLabelColumn, static_cast<int>(std::max(std::strlen(top), std::strlen(bottom))) + 1);
    Box box = area;
    box.x = area.x + labelChars * kCharWidth;
    box.width = area.width - labelChars * kCharWidth;
    box.height = area.height - kLineHeight;  // the row of -1 and +1 below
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
    if (anyPoint) {
        DrawPiece(canvas, area.x, box.y + kBaseline, top, static_cast<int>(std::strlen(top)));
        DrawPiece(canvas, area.x, box.y + box.height, bottom,
                  static_cast<int>(std::strlen(bottom)));
    }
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
    // The polyline: a segment between each pair of neighbouring passing rays (the canvas draws
    // the labels queued before it first).
    canvas.SetColor(1.0f, 0.6f, 0.2f);
    float lastX = 0.0f, lastY = 0.0f;
    bool last = false;
    for (const AnalysisRay& ray : analysis.fan) {
        float x = 0.0f, y = 0.0f;
        const bool here = at(ray, x, y);
        if (here && last) canvas.Segment(lastX, lastY, x, y);
        last = here;
        lastX = x;
        lastY = y;
    }
    for (const AnalysisRay& ray : analysis.fan) {
        float x = 0.0f, y = 0.0f;
        if (at(ray, x, y)) canvas.Dot(x, y, 3.0f);
    }
}

// Draws the composed lines first to last, wrapped to maxChars, from the line whose top is at
// `top` down; a line that would not fit above bottom is left out. Returns the top of the next
// line.
int DrawLines(GlCanvas& canvas, const PanelText& text, int x, int top, int bottom, int maxChars,
              int first, int last) {
    int baseline = top + kBaseline;
    for (int i = first; i <= last; ++i) {
        WrapLine(text.lines[i].data(), maxChars, [&](int indent, const char* begin, int length) {
            if (baseline > bottom) return;
            DrawPiece(canvas, x + indent * kCharWidth, baseline, begin, length);
            baseline += kLineHeight;
        });
    }
    return baseline - kBaseline;
}

// The panel's box for the composed text in a window of w by h pixels: as wide as the window
// allows up to its widest, as tall as the wrapped lines and the plot make it within the room
// between the bars, the plot left out where it would be too small. False when there is no room
// for even one line.
bool LayOutPanel(const PanelText& text, int w, int h, PanelLayout& layout) {
    Box& panel = layout.panel;
    panel.x = kMargin;
    panel.y = kBarHeight + kMargin;
    panel.width = std::min(kMaxWidth, w - 2 * kMargin);
    layout.maxChars = (panel.width - 2 * kPadding) / kCharWidth;
    const int room = h - 2 * kBarHeight - 2 * kMargin;  // between the bars
    if (layout.maxChars < 1 || room < kLineHeight + 2 * kPadding) return false;

    int lineCount = 0;
    for (const auto& line : text.lines) lineCount += WrappedLineCount(line.data(), layout.maxChars);
    const int textHeight = lineCount * kLineHeight;
    // The plot and the row of its pupil labels below it, when there is room for both.
    layout.plotHeight = std::min(kMaxPlotHeight, room - textHeight - 3 * kPadding - kLineHeight);
    if (layout.plotHeight < kMinPlotHeight) layout.plotHeight = 0;
    layout.plotArea = layout.plotHeight > 0 ? layout.plotHeight + kLineHeight : 0;
    panel.height = std::min(room, textHeight + 3 * kPadding + layout.plotArea);
    return true;
}

}  // namespace

PixelArea AnalysisPanelArea(int width, int height) {
    if (!analysisPanel.visible) return {};
    asked.Update();  // the words the next frame will show, which set the panel's height
    PanelLayout layout;
    if (!LayOutPanel(asked.text, width, height, layout)) return {};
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

void DrawAnalysisPanel() {
    if (!analysisPanel.visible) return;
    shown.Update();

    const int w = viewer.windowWidth;
    const int h = viewer.windowHeight;
    PanelLayout layout;
    if (!LayOutPanel(shown.text, w, h, layout)) return;  // no room for one line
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
    int top = DrawLines(canvas, shown.text, x, panel.y + kPadding, bottom, maxChars, 0, 0);
    if (layout.plotHeight > 0) {
        Box plot;
        plot.x = x;
        plot.y = top;
        plot.width = panel.width - 2 * kPadding;
        plot.height = layout.plotArea;
        DrawPlot(canvas, shown.analysis, plot);
        top = plot.y + plot.height + kPadding;
    }
    canvas.SetColor(1.0f, 1.0f, 1.0f);
    DrawLines(canvas, shown.text, x, top, bottom, maxChars, 1, kPanelTextLines - 1);
    canvas.Flush();

    glPopAttrib();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
}
