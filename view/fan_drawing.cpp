#include "view/fan_drawing.h"

#include "trace/ray_fan.h"

void DrawRayPath(const RayPath& path, Canvas& canvas) {
    canvas.SetColor(0.3f, 0.0f, 1.0f);
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const Point& from = path[i];
        const Point& to = path[i + 1];
        canvas.Segment(to.z, to.y, from.z, from.y);
    }
}

void DrawPreciseFan(const LensSystem& lens, int count, const Point& start, Canvas& canvas) {
    // One path for every ray of every frame: cleared, it keeps the storage of the longest ray
    // drawn so far, so that a lens too long for the path's inline store allocates on its first
    // frame only.
    static RayPath path;
    ForEachFanRay(lens.exitPupil, count, start, [&](const Ray& ray) {
        path.clear();
        Ray out;
        lens.Trace(ray, out, path);  // a blocked ray is drawn as far as it got
        if (!path.empty()) DrawRayPath(path, canvas);
    });
}

void DrawThickLensFan(const LensSystem& lens, int count, const Point& start, Point& end,
                      Canvas& canvas) {
    ForEachFanRay(lens.exitPupil, count, start, [&](const Ray& ray) {
        RayPath path;
        Ray out;
        if (!lens.TraceThick(ray, out, path)) return;
        DrawRayPath(path, canvas);
        end = path.back();
    });
}
