// The lens at other wavelengths than the d-line of its index column: each glass medium's index
// from its row's dispersion, the rest of the lens as it is.
#include <cstddef>

#include "dispersion/wavelengths.h"
#include "lens/lens_system.h"

namespace {

// Calls visit(row, element) for the medium behind each surface row of the file that has another
// surface behind it: row is the file row's index (0 for the front row), element the index in
// `elements` of the element that records that medium's index. In the stored order (image side
// first) a surface records the medium a ray enters crossing it toward the object, so the medium
// behind row k is recorded by the next surface behind it, stops looked past. The medium behind
// the last surface is air whatever the file says, and is not visited. Stops into which a lens
// file writes no medium are passed over. Stops at the first false visit and returns false.
template <typename Visit>
bool ForEachMedium(const std::vector<LensElement>& elements, Visit&& visit) {
    const std::size_t n = elements.size();
    std::size_t previous = 0;  // the last surface row seen
    bool seen = false;
    for (std::size_t row = 0; row < n; ++row) {
        const std::size_t at = n - 1 - row;
        if (elements[at].isStop) continue;
        if (seen && !visit(previous, at)) return false;
        previous = row;
        seen = true;
    }
    return true;
}

const MediumDispersion* DispersionOf(const LensSystem& lens, std::size_t row) {
    if (row >= lens.rowDispersion.size()) return nullptr;
    const MediumDispersion& d = lens.rowDispersion[row];
    return d.source == MediumDispersion::Source::Unknown ? nullptr : &d;
}

}  // namespace

void LensSystem::RowsWithoutDispersion(std::vector<int>& rows) const {
    rows.clear();
    ForEachMedium(elements, [&](std::size_t row, std::size_t at) {
        if (elements[at].refractiveIndex != 1.0f && DispersionOf(*this, row) == nullptr) {
            rows.push_back(static_cast<int>(row + 1));
        }
        return true;
    });
}

bool LensSystem::AtWavelength(double wavelengthNm, LensSystem& out) const {
    const bool atD = wavelengthNm == kDLineNm;
    // Every glass must have an index there before anything is written.
    const bool known = ForEachMedium(elements, [&](std::size_t row, std::size_t at) {
        if (elements[at].refractiveIndex == 1.0f) return true;  // air
        const MediumDispersion* d = DispersionOf(*this, row);
        double n = 0.0;
        return d != nullptr ? d->IndexAt(wavelengthNm, n) : atD;
    });
    if (!known) return false;

    out = *this;
    ForEachMedium(elements, [&](std::size_t row, std::size_t at) {
        const MediumDispersion* d = DispersionOf(*this, row);
        double n = 0.0;
        if (out.elements[at].refractiveIndex != 1.0f && d != nullptr &&
            d->IndexAt(wavelengthNm, n)) {
            out.elements[at].refractiveIndex = static_cast<float>(n);
        }
        return true;
    });
    return true;
}

bool LensSystem::PrepareAtWavelength(double wavelengthNm, LensSystem& out) const {
    if (!AtWavelength(wavelengthNm, out)) return false;
    if (!out.ComputeExitPupil()) return false;
    RayPath scratch = RayPath::Discarding();
    if (!out.ComputeCardinalPoints(scratch, scratch)) return false;
    return out.Focus(objectDistance);
}
