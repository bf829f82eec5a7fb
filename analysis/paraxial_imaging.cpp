#include "analysis/paraxial_imaging.h"

#include <cmath>
#include <limits>

namespace {

// A paraxial ray: its height on the plane z, its slope dy/dz and the index it travels in.
struct ParaxialRay {
    double y = 0.0;
    double slope = 0.0;
    double z = 0.0;
    double index = 1.0;
};

// Carries the ray from the plane of its height through every row in the sequence's order.
ParaxialRay Carry(const LensSequence& lens, ParaxialRay ray) {
    for (const SequenceSurface& s : lens) {
        ray.y += ray.slope * (s.vertexZ - ray.z);
        ray.z = s.vertexZ;
        if (s.isStop || s.indexBefore == s.indexAfter) continue;
        const double c = s.curvature + 2.0 * s.asphere.terms[0];
        ray.slope = (ray.index * ray.slope + (s.indexAfter - ray.index) * c * ray.y) / s.indexAfter;
        ray.index = s.indexAfter;
    }
    return ray;
}

}  // namespace

ParaxialImaging ImagePlaneParaxially(const LensSequence& lens, double objectZ) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    ParaxialImaging imaging{kNaN, kNaN, kNaN, kNaN};
    if (lens.empty()) return imaging;

    // Parallel to the axis at unit height: behind the lens it crosses the axis at F', and its
    // slope there is 1/f'.
    const double objectIndex = lens[0].indexBefore;
    const ParaxialRay parallel = Carry(lens, ParaxialRay{1.0, 0.0, lens[0].vertexZ, objectIndex});
    if (parallel.slope != 0.0 && std::isfinite(parallel.slope)) {
        imaging.focalLength = 1.0 / parallel.slope;
    }

    // From the axial object point at unit slope (the trace is linear in it).
    const double objectSlope = 1.0;
    const ParaxialRay axial = Carry(lens, ParaxialRay{0.0, objectSlope, objectZ, objectIndex});
    if (axial.slope != 0.0 && std::isfinite(axial.slope)) {
        imaging.imageZ = axial.z - axial.y / axial.slope;
        imaging.magnification = objectIndex * objectSlope / (axial.index * axial.slope);
    }
    const ParaxialPupil& pupil = lens.Pupil();
    if (pupil.finite && std::isfinite(imaging.magnification)) {
        imaging.imageScale = std::fabs(imaging.magnification) * (objectZ - pupil.z);
    }
    return imaging;
}
