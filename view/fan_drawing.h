#pragma once

#include "geometry/point.h"
#include "lens/lens_system.h"
#include "trace/ray_path.h"
#include "view/canvas.h"

class ColourLenses;

// Traced rays drawn on a canvas in world coordinates (z, y).

// The colour of a fan, RGB in 0 to 1.
struct FanColour {
    float r, g, b;
};

// The viewer's fan colour.
constexpr FanColour kFanColour{0.3f, 0.0f, 1.0f};

// The colours of the fans at the F, d and C lines (ColourLenses' default wavelengths, in that
// order): blue, green and red, each distinct from the marks' pure red and green.
constexpr FanColour kColourFanColours[3] = {
    {0.3f, 0.6f, 1.0f}, {0.3f, 0.9f, 0.3f}, {1.0f, 0.35f, 0.3f}};

// Each step of the path as its own segment, from its end back to its start, in the fan colour
// (or `colour`); nothing for fewer than two points.
void DrawRayPath(const RayPath& path, Canvas& canvas);
void DrawRayPath(const RayPath& path, const FanColour& colour, Canvas& canvas);

// `count` fan rays from start toward the lens's exit pupil, traced exactly, each drawn as far as
// it got.
void DrawPreciseFan(const LensSystem& lens, int count, const Point& start, Canvas& canvas);

// `count` fan rays from start through the thick-lens model. end receives the last point of the
// last ray drawn and is left as it was when none is drawn.
void DrawThickLensFan(const LensSystem& lens, int count, const Point& start, Point& end,
                      Canvas& canvas);

// The same fans aimed at `pupil` (y its radius, z its position) instead of the lens's own exit
// pupil, and drawn in `colour`: exactly (thick false) or through the lens's thick-lens model, end
// then receiving the last point of the last ray drawn.
void DrawFanToward(const LensSystem& lens, const Point& pupil, bool thick, int count,
                   const Point& start, const FanColour& colour, Point& end, Canvas& canvas);

// The fans of colour at the wavelengths of `colour` (which must be Ready), each through that
// wavelength's lens (its indices, and in thick-lens mode its cardinal points) and every one aimed
// at `lens`'s exit pupil, as the d-line fan is: the d-line's is traced through `lens` itself and
// drawn last, so that where the three coincide the fan reads as the d-line's. end receives the
// last point of the d-line's last thick-lens ray.
void DrawColourFans(const LensSystem& lens, const ColourLenses& colour, bool thick, int count,
                    const Point& start, Point& end, Canvas& canvas);
