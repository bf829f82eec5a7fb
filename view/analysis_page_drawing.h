#pragma once

#include <array>

#include "analysis/analysis_pages.h"
#include "view/analysis_panel_text.h"
#include "view/colour_panel_text.h"
#include "view/page_picture.h"
#include "view/panel_canvas.h"
#include "view/trace_mode.h"
#include "view/view_framing.h"

// The analysis panel as drawn, page by page, on a PanelCanvas: a dark backing in the top-left
// corner of the view below the top bar, the page's title ("spot diagram, exact trace"), then
// the page's content. At most 330 pixels wide (35 characters); in a smaller window it narrows,
// its plots shrink or go and lines that do not fit are left out, so nothing leaves the window or
// covers the status bars. No GL.

constexpr int kPanelBarHeight = 25;   // the viewer's status bars
constexpr int kPanelMargin = 8;       // between the panel and the window's edges and bars
constexpr int kPanelPadding = 6;      // inside the panel
constexpr int kPanelLineHeight = 15;  // of the 9-by-15 font
constexpr int kPanelCharWidth = 9;
constexpr int kPanelBaseline = 11;  // from the top of a text line
constexpr int kPanelMaxWidth = 330;

// What a page's drawing reads.
struct PanelView {
    const AnalysisPages* pages = nullptr;
    TraceMode mode = TraceMode::Precise;
    bool colour = false;  // colour is on
    // The ray-aberration page's words (ComposePanelText of pages->image) and, with colour on,
    // its colour lines (ComposeColourPanelText of pages->colour; count 0 otherwise).
    const PanelText* rayAberrationText = nullptr;
    const ColourPanelText* colourText = nullptr;
    // The MTF page shows the geometric MTF times the diffraction MTF (k), else the geometric.
    bool mtfDiffraction = false;
    // Storage the field and MTF pages are composed into before they are drawn (PagePicture);
    // without it they draw nothing below their title.
    PagePicture* picture = nullptr;
};

// Where the panel stands in the window, window pixels with y down.
struct PanelPlace {
    int x = 0, y = 0, width = 0;  // the panel's top-left corner and width
    int room = 0;                 // the most height it may take, between the bars
    int maxChars = 0;             // characters per line of text inside it
    int titleLines = 0;           // lines its title takes, wrapped to maxChars
    int contentTop = 0;           // the first pixel row below the title
};

// A page's drawing: returns the height the panel takes for the page (from its top edge, at most
// place.room); given a canvas, also draws the page's content from place.contentTop down (the
// panel draws the backing and the title). Called once without a canvas to lay the panel out,
// then with one.
struct PageDrawing {
    int (*draw)(const PanelView& view, const PanelPlace& place, PanelCanvas* canvas);
};

// The drawings of the pages of kAnalysisPages, in the same order.
extern const std::array<PageDrawing, kAnalysisPageCount> kPageDrawings;

// Draws the panel for page `page` (0 to kAnalysisPageCount − 1) with the title `title` in a
// window of windowWidth × windowHeight pixels. Draws nothing when the window has no room for one
// line between the bars.
void DrawAnalysisPanelOn(const PanelView& view, int page, const char* title, int windowWidth,
                         int windowHeight, PanelCanvas& canvas);

// The window pixels the panel takes for page `page` with the title `title` in a window of
// windowWidth × windowHeight pixels, y down from the top: what DrawAnalysisPanelOn covers, an
// empty area where it draws nothing.
PixelArea AnalysisPanelAreaOf(const PanelView& view, int page, const char* title, int windowWidth,
                              int windowHeight);

// The colours the pages draw in, RGB: the ray aberration curves, meridional and sagittal; the
// spots without colour; the beam's cells that pass, that no ray reaches or that leave with no
// finite end, and those a surface stops (BeamClipperColour); the curves across the frame.
constexpr float kMeridionalCurve[3] = {1.0f, 0.6f, 0.2f};
constexpr float kSagittalCurve[3] = {0.8f, 0.5f, 1.0f};
constexpr float kSpotDots[3] = {1.0f, 0.6f, 0.2f};
constexpr float kBeamPassed[3] = {1.0f, 0.95f, 0.7f};
constexpr float kBeamLost[3] = {0.3f, 0.3f, 0.3f};
// The field page's curves; the MTF page's curves of the lower and of the higher frequency, and
// the best focus's mark.
constexpr float kFieldCurve[3] = {1.0f, 0.8f, 0.3f};
constexpr float kMtfLowerCurve[3] = {0.3f, 0.9f, 0.4f};
constexpr float kMtfHigherCurve[3] = {0.4f, 0.7f, 1.0f};
constexpr float kBestFocusMark[3] = {1.0f, 0.4f, 0.4f};

// The colour of the cells stopped by file row `row` in `beam`: each row that stops cells its
// own, from a palette of eight in the order of the rows from the front (so a surface keeps its
// colour while the set of clipping surfaces stays the same). Writes rgb and returns true for a
// row among the beam's clippers.
bool BeamClipperColour(const BeamFootprint& beam, int row, float rgb[3]);
