#pragma once

#include "geometry/point.h"
#include "lens/lens_system.h"

// A zoom and pan of the viewer.
struct ViewPlacement {
    float scale = 1.0f;
    float panX = 0.0f;
    float panY = 0.0f;
};

// The pixels kept free around what is framed, and below it for the marks' labels.
constexpr float kFrameMargin = 20.0f;
constexpr float kFrameLabelRoom = 40.0f;

// The view that shows the whole lens (surfaces, stop blades and marks' lines), the image plane
// and the ray origin in a window of width by height pixels, between the 25-pixel bars with a
// margin, and also the object plane when that still allows a zoom of at least 1. The zoom is
// never below 1; what is not finite is left out of the frame.
ViewPlacement FrameLens(const LensSystem& lens, const Point& rayOrigin, int width, int height);
