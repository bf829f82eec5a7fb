// The cardinal points F, F', P, P' found by tracing one axis-parallel ray in from each side
// and intersecting each emerging ray with the axis and with its own entry height.
#include <cfloat>

#include "lens/lens_system.h"

void LensSystem::MakeTestRays(Ray& objectSideRay, Ray& imageSideRay) const {
    float largest = 0.0f;
    float smallest = FLT_MAX;
    for (const LensElement& e : elements) {
        if (e.aperture > largest) largest = e.aperture;
        if (e.aperture < smallest) smallest = e.aperture;
    }
    const float h = smallest * 0.125f;  // a quarter of the smallest clear radius
    const float margin = largest * 0.5f;

    objectSideRay =
        Ray(Point(0.0f, h, elements.back().vertexZ + margin), Vector(0.0f, 0.0f, -1.0f));
    imageSideRay =
        Ray(Point(0.0f, -h, elements.front().vertexZ - margin), Vector(0.0f, 0.0f, 1.0f));
}

bool LensSystem::ComputeCardinalPoints(RayPath& imageSidePath, RayPath& objectSidePath,
                                       float objectSideIndex) {
    // No lens loaded: there is no element to place the test rays by.
    if (elements.empty()) return false;
    Ray a;
    Ray b;
    MakeTestRays(a, b);

    Ray bOut;
    if (!Trace(b, bOut, imageSidePath)) return false;

    Reverse();  // trace the object-side ray from the front surface
    Ray aOut;
    const bool aPassed = Trace(a, aOut, objectSidePath, objectSideIndex);
    Reverse();
    if (!aPassed) return false;

    // Change of height per unit parameter along each emerging ray.
    const float sA = aOut(1.0f).y - aOut.origin.y;
    const float sB = bOut(1.0f).y - bOut.origin.y;

    // Principal planes: where each emerging ray is back at the height it entered at.
    rearPrincipalZ = aOut((a.origin.y - aOut.origin.y) / sA).z;
    frontPrincipalZ = bOut((b.origin.y - bOut.origin.y) / sB).z;
    // Focal points: where each emerging ray crosses the axis.
    rearFocalZ = aOut(-aOut.origin.y / sA).z;
    frontFocalZ = bOut(-bOut.origin.y / sB).z;
    return true;
}
