#pragma once

#include <string>

#include "geometry/point.h"
#include "view/trace_mode.h"

class ColourLenses;

// Everything a frame depends on besides the lens: the window, the zoom and pan, what is shown.
struct FrameView {
    int width = 770;     // window pixels
    int height = 480;    // window pixels
    float scale = 1.0f;  // scale/2 pixels per mm
    float panX = 0.0f;   // world units along z
    float panY = 0.0f;   // world units along y
    int arcSegments = 16;
    bool showRays = true;
    TraceMode traceMode = TraceMode::Precise;
    Point rayOrigin;
    bool showHelp = false;
    std::string notice;  // shown in place of the bottom status line when not empty
    // Colour on: the lens at F, d and C, which the frame brings up to date and draws the fans
    // of; nullptr for colour off.
    ColourLenses* colour = nullptr;
};

// Window pixels of a world point, from the left and from the bottom edge: z grows to the left.
float WindowX(const FrameView& view, float z);
float WindowY(const FrameView& view, float y);
