#pragma once

#include "geometry/point.h"
#include "lens/lens_system.h"

// A zoom and pan of the viewer.
struct ViewPlacement {
    float scale = 1.0f;
    float panX = 0.0f;
    float panY = 0.0f;
    bool objectPlane = false;  // the framing takes in the object plane too
};

// The pixels kept free around what is framed, and below it for the marks' labels.
constexpr float kFrameMargin = 20.0f;
constexpr float kFrameLabelRoom = 40.0f;

// A rectangle of window pixels, y down from the top edge: x0 <= x < x1, y0 <= y < y1.
struct PixelArea {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The view that shows the whole lens (surfaces, stop blades and marks' lines), the image plane
// and the ray origin in a window of width by height pixels, between the 25-pixel bars with a
// margin, and also the object plane when that still allows a zoom of at least 1. The zoom is
// never below 1; what is not finite is left out of the frame.
ViewPlacement FrameLens(const LensSystem& lens, const Point& rayOrigin, int width, int height);

// The same within a part of the window (the part an overlay leaves free), with the margin and
// the room for labels inside it. FrameLens is FrameLensIn the part between the bars.
ViewPlacement FrameLensIn(const LensSystem& lens, const Point& rayOrigin, int width, int height,
                          const PixelArea& area);

// The part of the window between the bars.
PixelArea BetweenTheBars(int width, int height);
