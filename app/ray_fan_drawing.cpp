/*
 * Gives each fan drawing of the view code a GlCanvas that lives for just that call; thick-lens
 * tracing also passes end through.
 */
#include "app/ray_fan_drawing.h"

#include "app/gl_canvas.h"
#include "view/fan_drawing.h"

void DrawPath(const RayPath& path) {
    GlCanvas canvas;
    DrawRayPath(path, canvas);
}

void DrawPreciseRayFan(const LensSystem& lens, int count, const Point& start) {
    GlCanvas canvas;
    DrawPreciseFan(lens, count, start, canvas);
}

void DrawThickLensRayFan(const LensSystem& lens, int count, const Point& start, Point& end) {
    GlCanvas canvas;
    DrawThickLensFan(lens, count, start, end, canvas);
}
