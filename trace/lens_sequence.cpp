#include "trace/lens_sequence.h"

#include <cmath>
#include <limits>

void LensSequence::Assign(const LensSystem& lens, LightTravel travel) {
    travel_ = travel;
    surfaces_.clear();
    stopIndex_ = -1;
    maxAperture_ = 0.0;
    const std::vector<LensElement>& elements = lens.elements;
    const std::size_t count = elements.size();
    surfaces_.resize(count);

    // In stored order (the image side first) an element's refractiveIndex is the medium on its
    // object side; the medium on its image side is that of the nearest refracting element behind
    // it, or air behind the rear row. A stop sits in the medium on both of its sides.
    double behind = 1.0;
    for (std::size_t i = 0; i < count; ++i) {
        const LensElement& e = elements[i];
        const double inFront = e.isStop ? behind : double(e.refractiveIndex);
        const bool fromObject = travel == LightTravel::FromObjectSide;
        SequenceSurface& s = surfaces_[fromObject ? count - 1 - i : i];
        s.row = static_cast<int>(count - i);
        s.isStop = e.isStop;
        s.vertexZ = e.vertexZ;
        s.radius = e.isStop ? 0.0 : double(e.radius);
        s.curvature = AsphereCurvature(s.radius);
        s.asphere = AsphereD(e.asphere);
        s.aspheric = !e.isStop && !e.asphere.IsSphere();
        s.aperture = e.aperture;
        s.indexBefore = fromObject ? inFront : behind;
        s.indexAfter = fromObject ? behind : inFront;
        behind = inFront;
        if (s.aperture > maxAperture_) maxAperture_ = s.aperture;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (surfaces_[i].isStop) {
            stopIndex_ = static_cast<int>(i);
            break;
        }
    }
    FindPupil();
}

// A paraxial ray from the stop's centre at unit slope dy/dz, traced back through the rows before
// the stop by n'·m' = n·m + (n' − n)·c·y (slopes along z, the same for either way of travel; c
// the paraxial curvature, 1/radius + 2·A2) and y += m·Δz. Where it leaves, extended, it meets the
// axis at the pupil; by the Lagrange invariant a stop point at height h is seen at
// n_stop·h / (n·m) there.
void LensSequence::FindPupil() {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    pupil_ = ParaxialPupil{false, kNaN, kNaN};
    if (stopIndex_ < 0) return;
    const SequenceSurface& stop = surfaces_[stopIndex_];
    const double stopIndex = stop.indexBefore;
    double n = stopIndex;
    double y = 0.0;
    double m = 1.0;
    double z = stop.vertexZ;
    for (int k = stopIndex_ - 1; k >= 0; --k) {
        const SequenceSurface& s = surfaces_[k];
        y += m * (s.vertexZ - z);
        z = s.vertexZ;
        if (s.isStop || s.indexBefore == s.indexAfter) continue;
        const double c = s.curvature + 2.0 * s.asphere.terms[0];
        m = (n * m + (s.indexBefore - n) * c * y) / s.indexBefore;
        n = s.indexBefore;
    }
    const double pupilZ = z - y / m;
    const double magnification = stopIndex / (n * m);
    if (!std::isfinite(pupilZ) || !std::isfinite(magnification)) return;
    pupil_ = ParaxialPupil{true, pupilZ, magnification};
}

bool LensSequence::SameAs(const LensSequence& other) const {
    if (travel_ != other.travel_ || surfaces_.size() != other.surfaces_.size()) return false;
    for (std::size_t i = 0; i < surfaces_.size(); ++i) {
        const SequenceSurface& a = surfaces_[i];
        const SequenceSurface& b = other.surfaces_[i];
        if (a.row != b.row || a.isStop != b.isStop || a.vertexZ != b.vertexZ ||
            a.radius != b.radius || a.aspheric != b.aspheric || a.aperture != b.aperture ||
            a.indexBefore != b.indexBefore || a.indexAfter != b.indexAfter ||
            a.asphere.conic != b.asphere.conic || a.asphere.terms != b.asphere.terms) {
            return false;
        }
    }
    return true;
}
