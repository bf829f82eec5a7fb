// The entrance pupil: the image of the aperture stop formed by the elements in front of it, the
// counterpart of the exit pupil seen from the object side.
#include <cmath>

#include "lens/lens_system.h"

namespace {

// The slope (dy/dz) at which the pupil ray leaves the stop's centre: small enough for the ray
// to stay paraxial through any photographic lens, large enough for float heights to keep
// their precision.
constexpr float kPupilRaySlope = 1.0e-3f;

// Inverts `enabled` of every element before the stop in list order (the image-side group
// without the stop). Applying it twice leaves every flag as it was.
void ToggleImageSideElements(std::vector<LensElement>& elements) {
    for (LensElement& e : elements) {
        if (e.isStop) break;
        e.enabled = !e.enabled;
    }
}

}  // namespace

// A ray from the stop's centre is traced out through the object-side group; where it meets the
// axis, extended back, is the pupil, and the ratio of its slopes before and after is the
// pupil's magnification. The group's cardinal points would serve too, but object-side groups
// of telephoto designs are nearly afocal, and their focal points then lie hundreds of metres
// away where a float keeps no useful digits.
bool LensSystem::ComputeEntrancePupil(Point& entrancePupil) {
    const LensElement* stop = ApertureStop();
    if (stop == nullptr) return false;

    ToggleImageSideElements(elements);  // the ray starts at the stop: nothing behind it counts
    const Ray fromStop(Point(0.0f, 0.0f, stop->vertexZ), Vector(0.0f, kPupilRaySlope, 1.0f));
    RayPath scratch;
    Ray out;
    const bool passed = Trace(fromStop, out, scratch);
    ToggleImageSideElements(elements);
    if (!passed) return false;

    const double slope = static_cast<double>(out.direction.y) / out.direction.z;
    const double z = out.origin.z - out.origin.y / slope;
    const double radius = 0.5 * static_cast<double>(stop->aperture) * kPupilRaySlope / slope;
    if (!std::isfinite(z) || !std::isfinite(radius)) return false;
    entrancePupil = Point(0.0f, static_cast<float>(radius), static_cast<float>(z));
    return true;
}
