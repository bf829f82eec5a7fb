// Focusing by the classic two-ray construction: a ray parallel to the axis leaves through F',
// a ray aimed at F leaves parallel to the axis at the image's height.
#include "lens/lens_system.h"

bool LensSystem::Focus(float distance) {
    if (distance < 0.0f) return false;
    if (elements.empty()) return false;  // no surface to take the test rays' height from
    if (distance > 100000.0f) distance = 100000.0f;

    Ray a;
    Ray unused;
    MakeTestRays(a, unused);
    a.origin.z = distance;  // the object point O = (0, h, distance)
    Ray b = a;
    b.direction = Vector(0.0f - a.origin.x, 0.0f - a.origin.y, frontFocalZ - distance);

    RayPath scratch = RayPath::Discarding();
    Ray aOut;
    Ray bOut;
    Reverse();  // trace from the front surface
    const bool passed = Trace(b, bOut, scratch) && Trace(a, aOut, scratch);
    Reverse();
    if (!passed) return false;

    // The image lies where the ray through F' reaches the height of the ray leaving parallel.
    const float t = (aOut.origin.y - bOut.origin.y) / (aOut.origin.y - aOut(1.0f).y);
    imageZ = aOut(t).z;
    objectDistance = distance;
    return true;
}
