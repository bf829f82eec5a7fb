#include "app/analysis_panel.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "analysis/colour_analysis.h"
#include "app/gl_canvas.h"
#include "app/viewer_state.h"
#include "view/analysis_page_drawing.h"
#include "view/colour_panel_text.h"
#include "view/panel_canvas.h"

AnalysisPanel analysisPanel;

namespace {

constexpr float kCocSteps[] = {0.005f, 0.01f, 0.015f, 0.02f, 0.025f, 0.03f,
                               0.04f,  0.05f, 0.075f, 0.1f,  0.15f,  0.2f};

// What the panel shows: the results of the pages shown so far, the ray-aberration page's words
// and colour lines and the page's title, computed into storage that lives for the run, so that a
// frame allocates nothing.
struct PanelContent {
    AnalysisPages pages;
    PanelText text;
    ColourPanelText colourText;  // with colour on, the ray-aberration page's colour lines
    PagePicture picture;         // the field or MTF page, composed
    std::array<char, kPanelLineCapacity> title{};
    bool computed = false;

    // Brings the page shown up to date with the lens as it stands and composes its words; the
    // view to draw it from.
    PanelView Update();
};
PanelContent shown;  // what the last frame drew
PanelContent asked;  // for the panel's area between frames, which leaves `shown` as drawn

PanelView PanelContent::Update() {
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
    return view;
}

// The panel's canvas in the GL window, over the viewer's canvas (app/gl_canvas.h): window pixels
// under a projection with y down, lines, dots and rectangles in batches, text from the glyph
// atlas. A primitive with a coordinate that is not finite is left out.
class GlPanelCanvas : public PanelCanvas {
public:
    explicit GlPanelCanvas(int windowWidth, int windowHeight) {
        // The panel's pixels, y down from the top edge.
        space_.right = windowWidth;
        space_.bottom = windowHeight;
        space_.top = 0.0;
        space_.width = windowWidth;
        space_.height = windowHeight;
    }

    void SetColor(float r, float g, float b) override { canvas_.SetColor(r, g, b); }

    void Line(float x0, float y0, float x1, float y1) override { canvas_.Segment(x0, y0, x1, y1); }

    void Dot(float x, float y, float size) override {
        if (std::isfinite(x) && std::isfinite(y)) canvas_.Dot(x, y, size);
    }

    void FillRect(int x0, int y0, int x1, int y1) override { canvas_.FillRect(x0, y0, x1, y1); }

    void Text(int x, int baseline, const char* text, int length) override {
        char piece[kPanelLineCapacity];
        length = std::max(0, std::min(length, kPanelLineCapacity - 1));
        std::copy(text, text + length, piece);
        piece[length] = '\0';
        canvas_.Text(space_, static_cast<float>(x), static_cast<float>(baseline), piece);
    }

    // Draws what is batched and queued so far.
    void Flush() { canvas_.Flush(); }

private:
    GlCanvas canvas_;  // without a view: in the projection in force
    TextSpace space_;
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

const AnalysisPages& LastPanelPages() { return shown.pages; }

const ImageAnalysis& LastPanelAnalysis() { return shown.pages.image; }

const PanelText& LastPanelText() { return shown.text; }

bool LastPanelComputed() { return shown.computed; }

const ColourAnalysis& LastPanelColourAnalysis() { return shown.pages.colour; }

const ColourPanelText& LastPanelColourText() { return shown.colourText; }

PixelArea AnalysisPanelArea(int width, int height) {
    if (!analysisPanel.visible) return {};
    const PanelView view = asked.Update();  // the content the next frame will show
    return AnalysisPanelAreaOf(view, analysisPanel.page, asked.title.data(), width, height);
}

const PagePicture& LastPanelPicture() { return shown.picture; }

void DrawAnalysisPanel() {
    if (!analysisPanel.visible) return;
    const PanelView view = shown.Update();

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
        GlPanelCanvas canvas(w, h);
        DrawAnalysisPanelOn(view, analysisPanel.page, shown.title.data(), w, h, canvas);
        canvas.Flush();
    }
    glPopAttrib();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
}
