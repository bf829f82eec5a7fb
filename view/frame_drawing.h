#pragma once

#include <array>

#include "lens/lens_system.h"
#include "view/canvas.h"
#include "view/frame_view.h"
#include "view/label_layout.h"

// One whole frame of the viewer on a canvas, in this order: the axes; the lens's cardinal
// points recomputed (the last f-stop change left the rear group's values in them); with colour
// on, the lens at F, d and C brought up to date; the ray fan (with colour, one per wavelength);
// every line and dot of the lens and its marks; the ray origin (over the image plane, so that
// its dot is whole); the mark labels, laid out so that none overlaps another; the bars; the
// axis labels; the status lines; and, last, the help overlay when it is shown. The canvas
// clears the picture itself.
void DrawFrame(LensSystem& lens, const FrameView& view, Canvas& canvas);

// Steps of DrawFrame on their own.
void DrawMarkLabels(const LensSystem& lens, const FrameView& view, Canvas& canvas);
void DrawHelpOverlay(const FrameView& view, Canvas& canvas);

// The axis labels "+z", "-z", "+y", "-y" at their places, window pixels from the bottom left.
std::array<PlacedText, 4> AxisLabels(const FrameView& view);
