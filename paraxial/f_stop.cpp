// Sizing the stop for an f-number: the marginal ray of the image-space cone, sin θ = 1/(2N),
// is sent from F' back through the lens and the stop is opened exactly wide enough to pass it.
#include <cmath>

#include "lens/lens_system.h"

bool LensSystem::SetFStop(float n) {
    if (n < minFStop) return false;
    LensElement* stop = ApertureStop();
    if (stop == nullptr) return false;  // nothing to size

    const float theta = static_cast<float>(std::asin(1.0 / (2.0 * static_cast<double>(n))));
    const float l = elements.front().vertexZ - rearFocalZ;  // F' to the rearmost surface
    const Vector v(0.0f, std::fabs(l * std::tan(theta)), l);
    const Ray marginal(Point(0.0f, 0.0f, rearFocalZ), v * (1.0f / v.Length()));

    stop->enabled = false;  // the stop must not block the ray that sizes it
    RayPath scratch;
    Ray out;
    bool sized = false;
    if (Trace(marginal, out, scratch)) {
        ToggleObjectSideGroup();
        if (Trace(marginal, out, scratch)) {
            // Where the ray, through the image-side group alone, crosses the stop's plane.
            const float t = std::fabs((stop->vertexZ - out.origin.z) / out.direction.z);
            const Point p = out.origin + out.direction * t;
            stop->aperture = 2.0f * std::fabs(p.y);
            sized = true;
        }
        ToggleObjectSideGroup();
    }
    fStop = n;
    stop->enabled = true;
    return sized;
}

void LensSystem::FindMinFStop() {
    maxFStop = 22.0f;
    minFStop = 1.0f;
    float n = 1.0f;
    if (!SetFStop(n)) {
        while (n < maxFStop) {
            n = n + 0.01f;
            if (SetFStop(n)) break;
        }
    }
    minFStop = fStop;
}
