#include "view/fan_drawing.h"

#include "dispersion/colour_lenses.h"
#include "trace/ray_fan.h"

void DrawRayPath(const RayPath& path, Canvas& canvas) { DrawRayPath(path, kFanColour, canvas); }

void DrawRayPath(const RayPath& path, const FanColour& colour, Canvas& canvas) {
    canvas.SetColor(colour.r, colour.g, colour.b);
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const Point& from = path[i];
        const Point& to = path[i + 1];
        canvas.Segment(to.z, to.y, from.z, from.y);
    }
}

void DrawPreciseFan(const LensSystem& lens, int count, const Point& start, Canvas& canvas) {
    Point unused;
    DrawFanToward(lens, lens.exitPupil, false, count, start, kFanColour, unused, canvas);
}

void DrawThickLensFan(const LensSystem& lens, int count, const Point& start, Point& end,
                      Canvas& canvas) {
    DrawFanToward(lens, lens.exitPupil, true, count, start, kFanColour, end, canvas);
}

void DrawFanToward(const LensSystem& lens, const Point& pupil, bool thick, int count,
                   const Point& start, const FanColour& colour, Point& end, Canvas& canvas) {
    if (thick) {
        ForEachFanRay(pupil, count, start, [&](const Ray& ray) {
            RayPath path;
            Ray out;
            if (!lens.TraceThick(ray, out, path)) return;
            DrawRayPath(path, colour, canvas);
            end = path.back();
        });
        return;
    }
    // One path for every ray of every frame: cleared, it keeps the storage of the longest ray
    // drawn so far, so that a lens too long for the path's inline store allocates on its first
    // frame only.
    static RayPath path;
    ForEachFanRay(pupil, count, start, [&](const Ray& ray) {
        path.clear();
        Ray out;
        lens.Trace(ray, out, path);  // a blocked ray is drawn as far as it got
        if (!path.empty()) DrawRayPath(path, colour, canvas);
    });
}

void DrawColourFans(const LensSystem& lens, const ColourLenses& colour, bool thick, int count,
                    const Point& start, Point& end, Canvas& canvas) {
    std::size_t d = ColourLenses::kCount;
    for (std::size_t i = 0; i < ColourLenses::kCount; ++i) {
        if (colour.wavelengthsNm[i] == kDLineNm) {
            d = i;
            continue;
        }
        Point unused;
        DrawFanToward(colour.At(i), lens.exitPupil, thick, count, start, kColourFanColours[i],
                      unused, canvas);
    }
    if (d < ColourLenses::kCount) {
        DrawFanToward(lens, lens.exitPupil, thick, count, start, kColourFanColours[d], end, canvas);
    }
}
