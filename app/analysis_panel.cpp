#include "app/analysis_panel.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "app/gl_canvas.h"
#include "app/viewer_state.h"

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
constexpr int kTextLines = 9;

// Computed once per frame into storage that lives for the run: a frame allocates nothing.
ImageAnalysis analysis;
AnalysisScratch scratch;

// A rectangle in window pixels, y downward.
struct Box {
    int x = 0, y = 0, width = 0, height = 0;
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

// Draws one line of text with its baseline at window pixel row `baseline`, cut to maxChars.
void DrawLine(GlCanvas& canvas, int x, int baseline, int maxChars, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void DrawLine(GlCanvas& canvas, int x, int baseline, int maxChars, const char* format, ...) {
    char text[128];
    va_list values;
    va_start(values, format);
    std::vsnprintf(text, sizeof text, format, values);
    va_end(values);
    if (maxChars < 1) return;
    if (maxChars < static_cast<int>(sizeof text)) text[maxChars] = '\0';
    // The panel's pixels, y down from the top edge.
    TextSpace space;
    space.right = viewer.windowWidth;
    space.bottom = viewer.windowHeight;
    space.top = 0.0;
    space.width = viewer.windowWidth;
    space.height = viewer.windowHeight;
    canvas.Text(space, static_cast<float>(x), static_cast<float>(baseline), text);
}

// A value for the text lines: "--" where there is none.
const char* Value(char* buffer, int size, const char* format, double value) {
    if (!std::isfinite(value)) return "--";
    std::snprintf(buffer, static_cast<std::size_t>(size), format, value);
    return buffer;
}

// "surface 3", or "stop" for the stop's row.
void SurfaceName(char* buffer, int size, int row) {
    if (row == analysis.stopRow) {
        std::snprintf(buffer, static_cast<std::size_t>(size), "stop");
    } else if (row == 0) {
        std::snprintf(buffer, static_cast<std::size_t>(size), "the exit");
    } else {
        std::snprintf(buffer, static_cast<std::size_t>(size), "surface %d", row);
    }
}

// "rays 24/24", or "rays 17/24, 7 blocked by surface 3" with the two surfaces that block most.
void RaysLine(char* line, int size) {
    int rows[kAnalysisRays];
    int counts[kAnalysisRays];
    int distinct = 0;
    for (const AnalysisRay& ray : analysis.fan) {
        if (ray.passed) continue;
        int i = 0;
        while (i < distinct && rows[i] != ray.blockedBy) ++i;
        if (i == distinct) {
            rows[distinct] = ray.blockedBy;
            counts[distinct++] = 0;
        }
        ++counts[i];
    }
    for (int i = 1; i < distinct; ++i) {  // most first, then front first
        for (int j = i; j > 0 && (counts[j] > counts[j - 1] ||
                                  (counts[j] == counts[j - 1] && rows[j] < rows[j - 1]));
             --j) {
            std::swap(counts[j], counts[j - 1]);
            std::swap(rows[j], rows[j - 1]);
        }
    }
    int n = std::snprintf(line, static_cast<std::size_t>(size), "rays %d/%d", analysis.raysPassed,
                          kAnalysisRays);
    char name[32];
    for (int i = 0; i < distinct && i < 2 && n < size; ++i) {
        SurfaceName(name, sizeof name, rows[i]);
        n += std::snprintf(line + n, static_cast<std::size_t>(size - n),
                           i == 0 ? ", %d blocked by %s" : ", %d by %s", counts[i], name);
    }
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

// The transverse ray aberration plot: film height (um) against pupil coordinate, a polyline
// through the passing rays broken where rays are blocked, a dot per passing ray, the axes and
// a round scale that covers the largest height.
void DrawPlot(GlCanvas& canvas, const Box& plot, int maxChars) {
    double largest = 0.0;
    for (const AnalysisRay& ray : analysis.fan) {
        const double um = ray.filmHeight * 1000.0;
        if (ray.passed && std::isfinite(um)) largest = std::max(largest, std::fabs(um));
    }
    const double scale = RoundScale(largest);
    const float midY = plot.y + plot.height * 0.5f;
    const float halfHeight = plot.height * 0.5f;
    const float midX = plot.x + plot.width * 0.5f;
    const float halfWidth = plot.width * 0.5f;

    canvas.SetColor(0.4f, 0.4f, 0.4f);
    canvas.Segment(static_cast<float>(plot.x), midY, static_cast<float>(plot.x + plot.width), midY);
    canvas.Segment(midX, static_cast<float>(plot.y), midX,
                   static_cast<float>(plot.y + plot.height));
    for (int end : {plot.y, plot.y + plot.height}) {  // scale ticks
        canvas.Segment(midX - 3.0f, static_cast<float>(end), midX + 3.0f, static_cast<float>(end));
    }

    canvas.SetColor(0.75f, 0.75f, 0.75f);
    const int labelChars = std::max(0, maxChars / 2 - 1);
    DrawLine(canvas, plot.x, plot.y + kBaseline, labelChars, "+%gum", scale);
    DrawLine(canvas, plot.x, plot.y + plot.height - 2, labelChars, "-%gum", scale);
    DrawLine(canvas, plot.x + plot.width - 2 * kCharWidth, static_cast<int>(midY) - 3, 2, "+1");
    DrawLine(canvas, plot.x, static_cast<int>(midY) - 3, 2, "-1");

    auto at = [&](const AnalysisRay& ray, float& x, float& y) {
        const double um = ray.filmHeight * 1000.0;
        if (!ray.passed || !std::isfinite(um)) return false;
        x = midX + halfWidth * ray.pupil;
        y = midY - halfHeight * static_cast<float>(um / scale);
        return true;
    };
    // The polyline: a segment between each pair of neighbouring passing rays, over the scale
    // labels (the canvas draws the queued text first).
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

// The title on the first line at titleTop, the numbers from numbersTop down to bottom; a line
// that would not fit above bottom is left out.
void DrawNumbers(GlCanvas& canvas, int x, int titleTop, int numbersTop, int bottom, int maxChars) {
    char a[48], b[48], c[48];
    char line[160];
    int baseline = titleTop + kBaseline;
    auto next = [&](const char* text) {
        if (baseline > bottom) return;
        DrawLine(canvas, x, baseline, maxChars, "%s", text);
        baseline += kLineHeight;
    };

    canvas.SetColor(0.6f, 0.9f, 1.0f);
    next(viewer.traceMode == TraceMode::Precise ? "ray aberration, exact trace"
                                                : "exact trace (the model has none)");
    baseline = std::max(baseline, numbersTop + kBaseline);
    canvas.SetColor(1.0f, 1.0f, 1.0f);
    if (!analysis.valid) {
        next("no entrance pupil: no fan");
    } else {
        RaysLine(line, sizeof line);
        next(line);
    }
    std::snprintf(line, sizeof line, "RMS %sum  blur %sum",
                  Value(a, sizeof a, "%.1f", analysis.rmsBlurUm),
                  Value(b, sizeof b, "%.1f", analysis.blurDiameterUm));
    next(line);
    std::snprintf(line, sizeof line, "best focus %smm",
                  Value(a, sizeof a, "%+.3f", analysis.bestFocusShiftMm));
    next(line);
    const double m = analysis.magnification;
    std::snprintf(line, sizeof line, "magnification %s (1:%s)", Value(a, sizeof a, "%.4f", m),
                  Value(b, sizeof b, "%.1f", 1.0 / std::fabs(m)));
    next(line);
    std::snprintf(line, sizeof line, "working f/%s  field %sdeg",
                  Value(a, sizeof a, "%.2f", analysis.workingFStop),
                  Value(b, sizeof b, "%.1f", analysis.fieldAngleDeg));
    next(line);
    std::snprintf(line, sizeof line, "angle of view %sdeg (36x24)",
                  Value(a, sizeof a, "%.1f", analysis.angleOfViewDeg));
    next(line);
    const bool farInfinite = std::isinf(analysis.farLimitMm) && analysis.farLimitMm > 0.0f;
    std::snprintf(line, sizeof line, "DOF c=%.3f: %s to %s", static_cast<double>(analysis.cocMm),
                  Value(a, sizeof a, "%.1f", analysis.nearLimitMm),
                  farInfinite ? "infinity" : Value(b, sizeof b, "%.1fmm", analysis.farLimitMm));
    next(line);
    std::snprintf(line, sizeof line, "hyperfocal %smm",
                  Value(c, sizeof c, "%.1f", analysis.hyperfocalMm));
    next(line);
}

// The panel's box in a window of w by h pixels and the height of its plot (0 for none); false
// when there is no room for even one line.
bool LayOutPanel(int w, int h, Box& panel, int& plotHeight) {
    panel.x = kMargin;
    panel.y = kBarHeight + kMargin;
    panel.width = std::min(kMaxWidth, w - 2 * kMargin);
    const int room = h - 2 * kBarHeight - 2 * kMargin;  // between the bars
    const int textHeight = kTextLines * kLineHeight;
    plotHeight = std::min(kMaxPlotHeight, room - textHeight - 3 * kPadding);
    if (plotHeight < kMinPlotHeight) plotHeight = 0;
    panel.height = std::min(room, textHeight + 3 * kPadding + plotHeight);
    return panel.width >= kCharWidth + 2 * kPadding && panel.height >= kLineHeight + 2 * kPadding;
}

}  // namespace

PixelArea AnalysisPanelArea(int width, int height) {
    Box panel;
    int plotHeight = 0;
    if (!analysisPanel.visible || !LayOutPanel(width, height, panel, plotHeight)) return {};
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

const ImageAnalysis& LastPanelAnalysis() { return analysis; }

void DrawAnalysisPanel() {
    if (!analysisPanel.visible) return;
    AnalyzeImage(lensSystem, viewer.rayOrigin, analysisPanel.cocMm, scratch, analysis);

    const int w = viewer.windowWidth;
    const int h = viewer.windowHeight;
    Box panel;
    int plotHeight = 0;
    if (!LayOutPanel(w, h, panel, plotHeight)) return;
    const int maxChars = (panel.width - 2 * kPadding) / kCharWidth;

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

    GlCanvas canvas;  // in the panel's pixels; draws what it holds when it goes
    DrawBacking(canvas, panel);
    const int titleTop = panel.y + kPadding;
    int numbersTop = titleTop + kLineHeight;
    if (plotHeight > 0) {
        Box plot;
        plot.x = panel.x + kPadding;
        plot.y = panel.y + kPadding + kLineHeight;  // below the title line
        plot.width = panel.width - 2 * kPadding;
        plot.height = plotHeight;
        DrawPlot(canvas, plot, maxChars);
        numbersTop = plot.y + plot.height + kPadding;
    }
    DrawNumbers(canvas, panel.x + kPadding, titleTop, numbersTop, panel.y + panel.height - kPadding,
                maxChars);
    canvas.Flush();

    glPopAttrib();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
}
