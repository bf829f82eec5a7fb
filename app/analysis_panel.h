#pragma once

#include <cstddef>

#include "analysis/analysis_pages.h"
#include "analysis/colour_analysis.h"
#include "analysis/image_analysis.h"
#include "view/analysis_panel_text.h"
#include "view/colour_panel_text.h"
#include "view/page_picture.h"
#include "view/view_framing.h"

// The analysis panel: pages of the image's analysis drawn over the top-left corner of the view,
// below the top bar (view/analysis_page_drawing.h): the ray-aberration page (the meridional and
// sagittal transverse ray aberration curves and the image's numbers), the spot diagrams and the
// beam at the stop, the curves across the frame and the MTF chart. Hidden at start-up; while hidden
// it draws and computes nothing. Only the page shown is computed, and only when what it depends on
// has changed (UpdatePage).
struct AnalysisPanel {
    bool visible = false;
    int page = 0;                 // into kAnalysisPages: the page shown
    float cocMm = kDefaultCocMm;  // circle of confusion for the depth of field
    std::size_t formatIndex = 0;  // into kFilmFormats: the format the angle of view is on
    int mtfPair = kDefaultMtfFrequencyPair;  // into kMtfFrequencyPairs: the MTF page's
    bool mtfDiffraction = false;             // the MTF page multiplies by the diffraction MTF
};

extern AnalysisPanel analysisPanel;

// Shows or hides the panel ("a").
void ToggleAnalysisPanel();

// Steps to the next page (Tab) for a positive direction, to the one before (Shift+Tab)
// otherwise, from the last back to the first and the other way round. The page is kept while
// the panel is hidden.
void StepAnalysisPage(int direction);

// Moves the circle of confusion one step along 0.005, 0.01, 0.015, 0.02, 0.025, 0.03, 0.04,
// 0.05, 0.075, 0.1, 0.15, 0.2 mm: down for a negative direction ("["), up otherwise ("]").
// Stays at either end of the list.
void StepCircleOfConfusion(int direction);

// Steps to the next film format of kFilmFormats ("g"), after the last back to 36x24, and sets the
// circle of confusion to that format's default.
void StepFilmFormat();

// On the MTF page only (shown, the panel visible), steps its frequency pair along 5/15, 10/30,
// 20/40 and 40/80 lp/mm: down for a negative direction ("<"), up otherwise (">"); stays at either
// end. Elsewhere does nothing.
void StepMtfFrequencies(int direction);

// On the MTF page only, switches between the geometric MTF and the geometric MTF times the
// diffraction MTF at the working f-number ("k"). Elsewhere does nothing.
void ToggleMtfDiffraction();

// With colour on (c), the ray-aberration page also shows colour: the aberration plot with one
// meridional curve per wavelength in its fan's colour (F blue, d green drawn last, C red), below
// the numbers the colour lines (ComposeColourPanelText) and under them the chromatic focal shift
// from 400 to 700 nm with F, d and C marked in their colours; the spot diagrams show F, d and C;
// the MTF page sums the F, d and C OTFs.
// A lens without colour shows its d-line curve in green and the one line that says why.

// Brings the shown page up to date with the lens as it stands and draws the panel in window
// pixels, when it is visible. Called at the end of a frame, with the whole lens's cardinal points
// in place. Leaves both matrices, the matrix mode (GL_PROJECTION) and the GL attributes as it
// found them.
void DrawAnalysisPanel();

// The window pixels the panel covers in a window of width by height, y down from the top: an
// empty area while it is hidden or where it finds no room. Its height follows its page's content,
// so the page shown is computed for the lens as it stands, as the next frame will compute it
// (with the whole lens's cardinal points in place); what the last frame showed stays as it was.
PixelArea AnalysisPanelArea(int width, int height);

// What the panel showed in the last frame it was drawn in: every page's results (of the pages
// shown so far), the ray-aberration page's analysis and its composed text, and whether that
// frame computed its page afresh.
const AnalysisPages& LastPanelPages();
const ImageAnalysis& LastPanelAnalysis();
const PanelText& LastPanelText();
bool LastPanelComputed();
// With colour on: its colour analysis and colour lines (count 0 with colour off).
const ColourAnalysis& LastPanelColourAnalysis();
const ColourPanelText& LastPanelColourText();
// The field or MTF page as last composed, when one of them was drawn.
const PagePicture& LastPanelPicture();
