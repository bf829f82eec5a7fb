// The exit pupil: the image of the aperture stop formed by the elements behind it.
#include <cmath>

#include "lens/lens_system.h"
#include "paraxial/near_axis_pupil.h"

void LensSystem::ToggleObjectSideGroup() {
    for (auto e = elements.rbegin(); e != elements.rend(); ++e) {
        if (e->isStop) break;
        e->enabled = !e->enabled;
    }
}

bool LensSystem::ComputeExitPupil() {
    const LensElement* stop = ApertureStop();
    if (stop == nullptr) return false;  // no stop, nothing to image

    // The group's object side is the medium the stop sits in: a ray from the stop enters the
    // group's first surface from there, even when that is glass.
    const float n = StopMediumIndex(*this);
    ToggleObjectSideGroup();
    RayPath scratch = RayPath::Discarding();
    const bool found = ComputeCardinalPoints(scratch, scratch, n);
    ToggleObjectSideGroup();
    if (!found) return false;

    // Gaussian image of the stop's rim through the image-side group, whose cardinal points
    // the four fields now hold; m is the group's lateral magnification for the stop's plane.
    // In a medium of index n in front of the group the stop images as if it stood at d / n.
    const float rs = stop->aperture * 0.5f;
    const float d = (stop->vertexZ - frontPrincipalZ) / n;
    const float delta = rearPrincipalZ - frontPrincipalZ;
    const float g = 1.0f / (rearFocalZ - rearPrincipalZ);
    const float m = 1.0f / (g * d + 1.0f);
    exitPupil = Point(m * 0.0f, m * rs, m * (delta + d * (g * delta + 1.0f)) + frontPrincipalZ);

    // Nothing with power behind the stop: parallel rays leave parallel, and the group has no
    // focal points to image by. A near-axis ray still images the stop (through plates, say); with
    // nothing at all behind it, the stop is its own exit pupil.
    if (!std::isfinite(rearFocalZ) || !std::isfinite(rearPrincipalZ) ||
        !std::isfinite(frontPrincipalZ)) {
        Point pupil;
        if (NearAxisPupil(*this, PupilSide::Exit, pupil)) exitPupil = pupil;
    }
    return true;
}
