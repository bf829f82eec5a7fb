#pragma once

#include "geometry/point.h"
#include "lens/lens_system.h"

// How the ray fan is traced: exactly, surface by surface, or through the thick-lens model.
enum class TraceMode { Precise, ThickLens };

// "precise" or "thick lens", as the status line shows the mode.
const char* TraceModeLabel(TraceMode mode);

// The viewer's state for the whole run. The start values are the values a new viewer opens
// with; start-up replaces only scale and rayOrigin.
struct ViewerState {
    int windowWidth = 770;    // pixels
    int windowHeight = 480;   // pixels
    int arcSegments = 16;     // line segments per drawn surface profile
    bool showRays = true;     // the fan and the ray origin are drawn
    TraceMode traceMode = TraceMode::Precise;
    float scale = 1.0f;       // zoom: scale/2 pixels per mm, never below 1
    float focusDistance = 2000.0f;  // object distance asked of the lens, mm
    float panX = 0.0f;        // view offset along z, world units
    float panY = 0.0f;        // view offset along y, world units
    bool buttonHeld[3] = {false, false, false};  // left, middle, right
    int lastMouseX = 0;       // window pixels from the left
    int lastMouseY = 0;       // window pixels from the top
    Point rayOrigin;          // where the fans start, on the image plane; x is always 0
};

// The one viewer and the one lens of the program.
extern ViewerState viewer;
extern LensSystem lensSystem;
