#pragma once

#include <array>
#include <cstddef>

#include "lens/lens_system.h"
#include "view/canvas.h"

// The lens cross-section drawn on a canvas in world coordinates: surface profiles, the edges
// that close each glass element, the stop's blades and the marks F, F', P, P', ep, I and O.

// The profile of one surface as `segments` segments through equally spaced heights from
// -aperture/2 to +aperture/2; records its upper end in rimZ, rimY. Nothing for segments < 1.
void DrawSurfaceProfile(LensElement& surface, Canvas& canvas, int segments);

// Every line and dot of the cross-section and its marks, without their labels. Leaves line
// width 2 and the image-plane colour in force. Nothing for segments < 1.
void DrawLensLines(LensSystem& lens, Canvas& canvas, int segments);

// A mark's label: its text and colour, and the world point (z, y) that it hangs below: the
// label's baseline sits 20 pixels below that point.
struct MarkLabel {
    const char* text;
    float r, g, b;
    float z, y;
};

// The labels F, F', P, P', ep, I and O, in that order (a fixed array: frames allocate nothing).
constexpr std::size_t kMarkCount = 7;
std::array<MarkLabel, kMarkCount> MarkLabels(const LensSystem& lens);

// How far below its point a mark's label sits, in pixels.
constexpr float kMarkLabelDrop = 20.0f;
