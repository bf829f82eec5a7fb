#pragma once

#include <string>

#include "dispersion/colour_lenses.h"
#include "geometry/point.h"
#include "lens/lens_system.h"
#include "view/frame_view.h"
#include "view/trace_mode.h"

// The viewer's state for the whole run. The start values are the values a new viewer opens
// with; start-up replaces only scale, startScale, rayOrigin and lensPath.
struct ViewerState {
    int windowWidth = 770;   // pixels
    int windowHeight = 480;  // pixels
    int arcSegments = 16;    // line segments per drawn surface profile
    bool showRays = true;    // the fan and the ray origin are drawn
    TraceMode traceMode = TraceMode::Precise;
    float scale = 1.0f;                          // zoom: scale/2 pixels per mm, never below 1
    float focusDistance = 2000.0f;               // object distance asked of the lens, mm
    float panX = 0.0f;                           // view offset along z, world units
    float panY = 0.0f;                           // view offset along y, world units
    bool buttonHeld[3] = {false, false, false};  // left, middle, right
    int lastMouseX = 0;                          // window pixels from the left
    int lastMouseY = 0;                          // window pixels from the top
    Point rayOrigin;  // where the fans start, on the image plane; x is always 0

    float startScale = 1.0f;  // the start-up zoom, which f goes back to
    bool framed = false;      // f has framed the view; the next f goes back to the start view
    bool showHelp = false;    // the help overlay is shown
    std::string notice;       // where the last saved picture went, until the next change
    int pngRequests = 0;      // PNGs the next frame is saved as once drawn, one per p
    std::string lensPath;     // the lens file, whose name the saved pictures take
    bool colour = false;      // c: the fans at F, d and C
    // The lens at F, d and C while colour is on: a cache that each frame brings up to date with
    // the lens (ColourLenses::Update), so it may change under a const state.
    mutable ColourLenses colourLenses;

    // What a frame of this state shows.
    FrameView View() const {
        FrameView view;
        view.width = windowWidth;
        view.height = windowHeight;
        view.scale = scale;
        view.panX = panX;
        view.panY = panY;
        view.arcSegments = arcSegments;
        view.showRays = showRays;
        view.traceMode = traceMode;
        view.rayOrigin = rayOrigin;
        view.showHelp = showHelp;
        view.notice = notice;
        view.colour = colour ? &colourLenses : nullptr;
        return view;
    }
};

// The one viewer and the one lens of the program.
extern ViewerState viewer;
extern LensSystem lensSystem;
