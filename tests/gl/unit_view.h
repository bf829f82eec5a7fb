#pragma once

// The test window at one pixel per millimetre, and window vertices read back in world
// coordinates under the viewer's projection.

#include "app/display.h"
#include "app/input.h"
#include "app/viewer_state.h"
#include "tests/gl/gl_capture.h"

// World coordinates of a window vertex under the viewer's projection.
struct WorldPoint {
    double z;
    double y;
};

inline WorldPoint ToWorld(const CapturedVertex& v) {
    const double half = viewer.scale / 2.0;
    return {(viewer.windowWidth / 2.0 - v.x) / half - viewer.panX,
            (v.y - viewer.windowHeight / 2.0) / half - viewer.panY};
}

// A fresh viewer at one pixel per millimetre, centred on the lens's front vertex (z = 0, y = 0).
inline void UseUnitView() {
    viewer = ViewerState{};
    Reshape(viewer.windowWidth, viewer.windowHeight);
    viewer.scale = 2.0f;
    SetViewProjection();
}
