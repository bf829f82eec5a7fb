#pragma once

#include "geometry/point.h"
#include "lens/lens_system.h"
#include "trace/ray_path.h"
#include "view/canvas.h"

// Traced rays drawn on a canvas in world coordinates (z, y), in the fan colour.

// Each step of the path as its own segment, from its end back to its start; nothing for fewer
// than two points.
void DrawRayPath(const RayPath& path, Canvas& canvas);

// `count` fan rays from start toward the lens's exit pupil, traced exactly, each drawn as far as
// it got.
void DrawPreciseFan(const LensSystem& lens, int count, const Point& start, Canvas& canvas);

// `count` fan rays from start through the thick-lens model. end receives the last point of the
// last ray drawn and is left as it was when none is drawn.
void DrawThickLensFan(const LensSystem& lens, int count, const Point& start, Point& end,
                      Canvas& canvas);
