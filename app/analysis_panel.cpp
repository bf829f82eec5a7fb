#include "app/analysis_panel.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "analysis/colour_analysis.h"
#include "app/gl_primitives.h"
#include "app/viewer_state.h"
#include "view/analysis_page_drawing.h"
#include "view/colour_panel_text.h"
#include "view/panel_canvas.h"

AnalysisPanel analysisPanel;

namespace {

constexpr float kCocSteps[] = {0.005f, 0.01f, 0.015f, 0.02f, 0.025f, 0.03f,
                               0.04f,  0.05f, 0.075f, 0.1f,  0.15f,  0.2f};

// Computed into storage that lives for the run: a frame allocates nothing.
AnalysisPages pages;
PanelText text;
ColourPanelText colourText;  // with colour on, the ray-aberration page's colour lines
PagePicture picture;         // the field or MTF page, composed
std::array<char, kPanelLineCapacity> title;
bool computed = false;

bool Finite(float a, float b) { return std::isfinite(a) && std::isfinite(b); }

// The panel's canvas in the GL window: window pixels under a projection with y down, each
// primitive between its own glBegin and glEnd (consecutive ones of a kind share one), text in
// the 9-by-15 bitmap font. A primitive with a coordinate that is not finite is left out.
class GlPanelCanvas : public PanelCanvas {
public:
    ~GlPanelCanvas() override { End(); }

    void SetColor(float r, float g, float b) override { glColor3f(r, g, b); }

    void Line(float x0, float y0, float x1, float y1) override {
        if (!Finite(x0, y0) || !Finite(x1, y1)) return;
        Begin(GL_LINES, 1.0f);
        glVertex2f(x0, y0);
        glVertex2f(x1, y1);
    }

    void Dot(float x, float y, float size) override {
        if (!Finite(x, y)) return;
        Begin(GL_POINTS, size);
        glVertex2f(x, y);
    }

    void FillRect(int x0, int y0, int x1, int y1) override {
        Begin(GL_QUADS, 1.0f);
        glVertex2i(x0, y0);
        glVertex2i(x0, y1);
        glVertex2i(x1, y1);
        glVertex2i(x1, y0);
    }

    void Text(int x, int baseline, const char* text, int length) override {
        End();
        char piece[kPanelLineCapacity];
        length = std::max(0, std::min(length, kPanelLineCapacity - 1));
        std::copy(text, text + length, piece);
        piece[length] = '\0';
        glRasterPos2i(x, baseline);
        DrawCharacters(GLUT_BITMAP_9_BY_15, piece);
    }

private:
    void Begin(GLenum mode, float pointSize) {
        if (open_ && mode_ == mode && (mode != GL_POINTS || pointSize_ == pointSize)) return;
        End();
        if (mode == GL_POINTS) glPointSize(pointSize);
        glBegin(mode);
        open_ = true;
        mode_ = mode;
        pointSize_ = pointSize;
    }
    void End() {
        if (!open_) return;
        glEnd();
        open_ = false;
        if (mode_ == GL_POINTS) glPointSize(1.0f);
    }

    bool open_ = false;
    GLenum mode_ = 0;
    float pointSize_ = 1.0f;
};

}  // namespace

void ToggleAnalysisPanel() { analysisPanel.visible = !analysisPanel.visible; }

void StepAnalysisPage(int direction) {
    const int step = direction > 0 ? 1 : kAnalysisPageCount - 1;
    analysisPanel.page = (analysisPanel.page + step) % kAnalysisPageCount;
}

namespace {

bool MtfPageShown() {
    return analysisPanel.visible && analysisPanel.page == static_cast<int>(AnalysisPageId::Mtf);
}

}  // namespace

void StepMtfFrequencies(int direction) {
    if (!MtfPageShown()) return;
    const int last = static_cast<int>(kMtfFrequencyPairs.size()) - 1;
    analysisPanel.mtfPair = std::clamp(analysisPanel.mtfPair + (direction < 0 ? -1 : 1), 0, last);
}

void ToggleMtfDiffraction() {
    if (MtfPageShown()) analysisPanel.mtfDiffraction = !analysisPanel.mtfDiffraction;
}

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

const AnalysisPages& LastPanelPages() { return pages; }

const ImageAnalysis& LastPanelAnalysis() { return pages.image; }

const PanelText& LastPanelText() { return text; }

bool LastPanelComputed() { return computed; }

const ColourAnalysis& LastPanelColourAnalysis() { return pages.colour; }

const ColourPanelText& LastPanelColourText() { return colourText; }

const PagePicture& LastPanelPicture() { return picture; }

void DrawAnalysisPanel() {
    if (!analysisPanel.visible) return;
    const int page = analysisPanel.page;
    PageRequest request;
    request.lens = &lensSystem;
    request.rayOrigin = viewer.rayOrigin;
    request.cocMm = analysisPanel.cocMm;
    request.format = kFilmFormats[analysisPanel.formatIndex];
    request.mtfLpmm = kMtfFrequencyPairs[static_cast<std::size_t>(analysisPanel.mtfPair)];
    request.dragging = viewer.buttonHeld[0] || viewer.buttonHeld[1] || viewer.buttonHeld[2];
    // With colour on, the lens at F, d and C as the frame's fans had it (brought up to date again
    // here for a frame that drew no rays).
    if (viewer.colour) {
        viewer.colourLenses.Update(lensSystem);
        request.colour = &viewer.colourLenses;
    }
    computed = UpdatePage(page, request, pages);
    colourText.count = 0;
    if (request.colour != nullptr && page == static_cast<int>(AnalysisPageId::RayAberration)) {
        ComposeColourPanelText(pages.colour, viewer.colourLenses, colourText);
    }
    if (page == static_cast<int>(AnalysisPageId::RayAberration)) {
        ComposePanelText(pages.image, viewer.traceMode, text);
        title = text.lines[0];
    } else {
        ComposePageTitle(kAnalysisPages[page].name, viewer.traceMode, title);
    }

    PanelView view;
    view.pages = &pages;
    view.mode = viewer.traceMode;
    view.colour = request.colour != nullptr;
    view.rayAberrationText = &text;
    view.colourText = &colourText;
    view.mtfDiffraction = analysisPanel.mtfDiffraction;
    view.picture = &picture;

    const int w = viewer.windowWidth;
    const int h = viewer.windowHeight;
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
    {
        GlPanelCanvas canvas;
        DrawAnalysisPanelOn(view, page, title.data(), w, h, canvas);
    }
    glPopAttrib();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
}
