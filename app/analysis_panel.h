#pragma once

#include "analysis/image_analysis.h"
#include "view/view_framing.h"

// The analysis panel: a transverse ray aberration plot of the analysis fan and the image's
// numbers (rays passing, blur, best focus, magnification, working f-number, field angle, angle
// of view, depth of field), drawn over the top-left corner of the view, below the top bar.
// Hidden at start-up; while hidden it draws and computes nothing.
struct AnalysisPanel {
    bool visible = false;
    float cocMm = kDefaultCocMm;  // circle of confusion for the depth of field
};

extern AnalysisPanel analysisPanel;

// Shows or hides the panel ("a").
void ToggleAnalysisPanel();

// Moves the circle of confusion one step along 0.005, 0.01, 0.015, 0.02, 0.025, 0.03, 0.04,
// 0.05, 0.075, 0.1, 0.15, 0.2 mm: down for a negative direction ("["), up otherwise ("]").
// Stays at either end of the list.
void StepCircleOfConfusion(int direction);

// Analyses the lens as it stands and draws the panel in window pixels, when it is visible.
// Called at the end of a frame, with the whole lens's cardinal points in place. Leaves both
// matrices, the matrix mode (GL_PROJECTION) and the GL attributes as it found them.
void DrawAnalysisPanel();

// The window pixels the panel covers in a window of width by height, y down from the top: an
// empty area while it is hidden or where it finds no room.
PixelArea AnalysisPanelArea(int width, int height);

// What the panel showed in the last frame it was drawn in.
const ImageAnalysis& LastPanelAnalysis();
