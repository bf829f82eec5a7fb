#pragma once

#include "geometry/point.h"
#include "geometry/ray.h"

// The rays of a display fan: from start toward the centres of `count` equal slices of the exit
// pupil's diameter, from the top down (y = r - step/2, r - 3·step/2, ...), none on the axis
// for an even count. exitPupil.y is the pupil's radius, exitPupil.z its position. Calls
// visit(ray) once per ray; nothing for count < 1.
template <typename Visit>
void ForEachFanRay(const Point& exitPupil, int count, const Point& start, Visit&& visit) {
    if (count < 1) return;
    const float step = 2.0f * exitPupil.y / static_cast<float>(count);
    float y = exitPupil.y - step / 2.0f;
    for (int k = 0; k < count; ++k) {
        visit(Ray(start, Vector(0.0f - start.x, y - start.y, exitPupil.z - start.z)));
        y = y - step;
    }
}
