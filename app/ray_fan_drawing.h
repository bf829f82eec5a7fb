#pragma once

#include "geometry/point.h"
#include "lens/lens_system.h"
#include "trace/ray_path.h"

// Drawing of traced rays in world coordinates (z, y), with the GL projection in force: the fan
// drawing of view/fan_drawing.h on the GL canvas.

// Draws each step of the path as its own line segment, in the fan colour; nothing for fewer
// than two points. A step with a non-finite end is left out.
void DrawPath(const RayPath& path);

// Traces `count` fan rays from start toward the lens's exit pupil exactly and draws each as far
// as it got.
void DrawPreciseRayFan(const LensSystem& lens, int count, const Point& start);

// Traces `count` fan rays from start through the thick-lens model and draws them. end receives
// the last point of the last ray drawn and is left as it was when none is drawn.
void DrawThickLensRayFan(const LensSystem& lens, int count, const Point& start, Point& end);
