#include "trace/ray_fan_drawing.h"

#include <GL/gl.h>

#include "trace/ray_fan.h"

void DrawPath(const RayPath& path) {
    glColor3f(0.3f, 0.0f, 1.0f);
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const Point& from = path[i];
        const Point& to = path[i + 1];
        if (!IsFinite(from) || !IsFinite(to)) continue;
        glBegin(GL_LINES);
        glVertex2f(to.z, to.y);
        glVertex2f(from.z, from.y);
        glEnd();
    }
}

void DrawPreciseRayFan(const LensSystem& lens, int count, const Point& start) {
    // One path for every ray of every frame: cleared, it keeps the storage of the longest ray
    // drawn so far, so that a lens too long for the path's inline store allocates on its first
    // frame only.
    static RayPath path;
    ForEachFanRay(lens.exitPupil, count, start, [&](const Ray& ray) {
        path.clear();
        Ray out;
        lens.Trace(ray, out, path);  // a blocked ray is drawn as far as it got
        if (!path.empty()) DrawPath(path);
    });
}

void DrawThickLensRayFan(const LensSystem& lens, int count, const Point& start, Point& end) {
    ForEachFanRay(lens.exitPupil, count, start, [&](const Ray& ray) {
        RayPath path;
        Ray out;
        if (!lens.TraceThick(ray, out, path)) return;
        DrawPath(path);
        end = path.back();
    });
}
