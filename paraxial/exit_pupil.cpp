// The exit pupil: the image of the aperture stop formed by the elements behind it.
#include "lens/lens_system.h"

void LensSystem::ToggleObjectSideGroup() {
    for (auto e = elements.rbegin(); e != elements.rend(); ++e) {
        if (e->isStop) break;
        e->enabled = !e->enabled;
    }
}

bool LensSystem::ComputeExitPupil() {
    const LensElement* stop = ApertureStop();
    if (stop == nullptr) return false;  // no stop, nothing to image

    ToggleObjectSideGroup();
    RayPath scratch = RayPath::Discarding();
    const bool found = ComputeCardinalPoints(scratch, scratch);
    ToggleObjectSideGroup();
    if (!found) return false;

    // Gaussian image of the stop's rim through the image-side group, whose cardinal points
    // the four fields now hold; m is the group's lateral magnification for the stop's plane.
    const float rs = stop->aperture * 0.5f;
    const float d = stop->vertexZ - frontPrincipalZ;
    const float delta = rearPrincipalZ - frontPrincipalZ;
    const float g = 1.0f / (rearFocalZ - rearPrincipalZ);
    const float m = 1.0f / (g * d + 1.0f);
    exitPupil = Point(m * 0.0f, m * rs, m * (delta + d * (g * delta + 1.0f)) + frontPrincipalZ);
    return true;
}
