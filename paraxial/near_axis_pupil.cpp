// The pupils as images of the stop, each found with one near-axis ray from the stop's centre.
#include "paraxial/near_axis_pupil.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

// The slope (dy/dz) at which the pupil ray crosses the stop's centre: small enough for the ray
// to stay paraxial through any photographic lens, large enough for float heights to keep their
// precision.
constexpr float kPupilRaySlope = 1.0e-3f;
// How far short of the stop, along the axis, the ray starts: far enough beyond the trace's
// smallest step (tMin) that a surface in the stop's own plane lies ahead of it.
constexpr float kRunUp = 1.0f;

// The index of the medium at position `stop` of the list: that of the nearest surface before
// it, whose index is that of the medium it leads into; air when there is none.
float MediumBefore(const std::vector<LensElement>& elements, std::size_t stop) {
    for (std::size_t i = stop; i-- > 0;) {
        if (!elements[i].isStop) return elements[i].refractiveIndex;
    }
    return 1.0f;
}

// Inverts `enabled` of every element before position `stop` in list order. Applying it twice
// leaves every flag as it was.
void ToggleElementsBefore(std::vector<LensElement>& elements, std::size_t stop) {
    for (std::size_t i = 0; i < stop; ++i) elements[i].enabled = !elements[i].enabled;
}

// Traces the pupil ray from the stop at position `stopIndex` through the elements after it in
// list order (the list running in the direction of travel, toward +z for toward = 1, toward -z
// for -1). False when it is blocked or gives no finite image.
bool ImageThroughElementsAfter(LensSystem& lens, std::size_t stopIndex, float toward,
                               Point& pupil) {
    LensElement& stop = lens.elements[stopIndex];
    const float n = MediumBefore(lens.elements, stopIndex);
    const float stopZ = stop.vertexZ;
    const Ray ray(Point(0.0f, -toward * kPupilRaySlope * kRunUp, stopZ - toward * kRunUp),
                  Vector(0.0f, toward * kPupilRaySlope, toward));

    // Only the elements on the far side of the stop image it, and its own rim must not cut off
    // the ray that runs through its centre.
    ToggleElementsBefore(lens.elements, stopIndex);
    const bool stopEnabled = stop.enabled;
    stop.enabled = false;
    RayPath scratch = RayPath::Discarding();
    Ray out;
    const bool passed = lens.Trace(ray, out, scratch, n);
    stop.enabled = stopEnabled;
    ToggleElementsBefore(lens.elements, stopIndex);
    if (!passed) return false;

    const double stopRadius = 0.5 * static_cast<double>(stop.aperture);
    if (out.origin.y == ray.origin.y && out.origin.z == ray.origin.z) {
        pupil = Point(0.0f, static_cast<float>(stopRadius), stopZ);  // nothing refracted it
        return true;
    }
    // The paraxial magnification of the stop's image, n·u / (n'·u'), with n' = 1 outside the lens.
    const double slope = static_cast<double>(out.direction.y) / out.direction.z;
    const double z = out.origin.z - out.origin.y / slope;
    const double radius = stopRadius * (static_cast<double>(n) * kPupilRaySlope) / slope;
    if (!std::isfinite(z) || !std::isfinite(radius)) return false;
    pupil = Point(0.0f, static_cast<float>(radius), static_cast<float>(z));
    return true;
}

}  // namespace

float StopMediumIndex(const LensSystem& lens) {
    const LensElement* stop = lens.ApertureStop();
    if (stop == nullptr) return 1.0f;
    return MediumBefore(lens.elements, static_cast<std::size_t>(stop - lens.elements.data()));
}

bool NearAxisPupil(LensSystem& lens, PupilSide side, Point& pupil) {
    const LensElement* stop = lens.ApertureStop();
    if (stop == nullptr) return false;
    const std::size_t stopIndex = static_cast<std::size_t>(stop - lens.elements.data());
    // The list runs from the image side: a ray toward the object meets the elements in front of
    // the stop after it; a ray toward the film needs the list from the front, where the same
    // stop (the first in stored order, whatever other stop rows there are) stands mirrored.
    if (side == PupilSide::Entrance) return ImageThroughElementsAfter(lens, stopIndex, 1.0f, pupil);
    lens.Reverse();
    const bool found =
        ImageThroughElementsAfter(lens, lens.elements.size() - 1 - stopIndex, -1.0f, pupil);
    lens.Reverse();
    return found;
}
