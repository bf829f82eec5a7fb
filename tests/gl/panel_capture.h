#pragma once

// The analysis panel captured alone, as the end of a frame draws it, and what the GL tests read
// off a capture of it: its title, its backing's box, colours as the window stores them.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/analysis_panel.h"
#include "tests/gl/gl_capture.h"

// The panel alone, as the end of a frame draws it (the frame's cardinal points in place).
inline Capture CapturePanel() {
    return CaptureDrawing([] { DrawAnalysisPanel(); });
}

// The panel's top line of text: its title.
inline CapturedText Title(const Capture& panel) {
    CapturedText top;
    for (const CapturedText& t : TextRuns(panel)) {
        if (t.length > 0 && (top.length == 0 || t.y > top.y)) top = t;
    }
    return top;
}

// A colour as 0xRRGGBB, each channel rounded to the window's 8 bits.
inline std::uint32_t Rgb(const float c[3]) {
    const auto byte = [](float v) { return static_cast<std::uint32_t>(std::lround(v * 255.0f)); };
    return byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]);
}

// The box the panel's dark backing covers in a capture, window pixels from the bottom left;
// left > right when none is drawn.
struct DrawnBox {
    float left = 1e9f, right = -1e9f, low = 1e9f, high = -1e9f;
};

inline DrawnBox PanelBacking(const Capture& capture) {
    DrawnBox box;
    for (const CapturedPrimitive& p : capture.Polygons()) {
        if (!p.vertices[0].HasColor(0.01f, 0.01f, 0.03f)) continue;
        for (const CapturedVertex& v : p.vertices) {
            box.left = std::min(box.left, v.x);
            box.right = std::max(box.right, v.x);
            box.low = std::min(box.low, v.y);
            box.high = std::max(box.high, v.y);
        }
    }
    return box;
}
