#include "dispersion/colour_lenses.h"

#include <algorithm>

namespace {

// Equal in everything a trace or a preparation reads; the drawn rim is left out, since every
// frame writes it.
bool SameOptics(const LensElement& a, const LensElement& b) {
    return a.isStop == b.isStop && a.radius == b.radius && a.vertexZ == b.vertexZ &&
           a.refractiveIndex == b.refractiveIndex && a.aperture == b.aperture &&
           a.enabled == b.enabled && a.asphere.conic == b.asphere.conic &&
           a.asphere.terms == b.asphere.terms;
}

bool SameDispersion(const MediumDispersion& a, const MediumDispersion& b) {
    return a.source == b.source && a.nd == b.nd && a.glass == b.glass && a.model.vd == b.model.vd;
}

}  // namespace

bool ColourLenses::SameSource(const LensSystem& lens) const {
    return updated_ && preparedNm_ == wavelengthsNm &&
           lens.objectDistance == sourceObjectDistance_ &&
           std::equal(lens.elements.begin(), lens.elements.end(), sourceElements_.begin(),
                      sourceElements_.end(), SameOptics) &&
           std::equal(lens.rowDispersion.begin(), lens.rowDispersion.end(),
                      sourceDispersion_.begin(), sourceDispersion_.end(), SameDispersion);
}

bool ColourLenses::Update(const LensSystem& lens) {
    if (SameSource(lens)) return ready_;
    // Assignment keeps the lists' storage: once they have held the lens, this allocates nothing.
    sourceElements_ = lens.elements;
    sourceDispersion_ = lens.rowDispersion;
    sourceObjectDistance_ = lens.objectDistance;
    preparedNm_ = wavelengthsNm;
    updated_ = true;

    lens.RowsWithoutDispersion(missingRows_);
    ready_ = missingRows_.empty();
    failedNm_ = 0.0;
    for (std::size_t i = 0; i < kCount && ready_; ++i) {
        ready_ = lens.PrepareAtWavelength(wavelengthsNm[i], lenses_[i]);
        if (!ready_) failedNm_ = wavelengthsNm[i];
    }
    return ready_;
}
