#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "dispersion/wavelengths.h"
#include "lens/lens_system.h"

// One lens readied at a few wavelengths (F, d and C unless set otherwise), and kept so as the
// lens changes: Update compares the lens with the one the copies were made from and prepares
// them again only when something they depend on has changed (an element, its flags or index, the
// stop's size, a row's dispersion, the focused distance). Once its lists are sized it allocates
// nothing, so a frame can call it every time.
class ColourLenses {
public:
    static constexpr std::size_t kCount = 3;

    // The wavelengths, nm, in the order of At(); set before the first Update.
    std::array<double, kCount> wavelengthsNm = {kFLineNm, kDLineNm, kCLineNm};

    // Brings the copies up to date with `lens`. True when each wavelength's lens is ready (see
    // LensSystem::PrepareAtWavelength); false when the lens has glass rows of unknown dispersion
    // (MissingRows lists them) or a wavelength's lens cannot be readied.
    bool Update(const LensSystem& lens);

    // Whether the last Update readied every wavelength.
    bool Ready() const { return ready_; }

    // The lens at wavelengthsNm[i] as the last successful Update readied it.
    const LensSystem& At(std::size_t i) const { return lenses_[i]; }

    // The file rows of unknown dispersion found by the last Update (LensSystem::
    // RowsWithoutDispersion); empty when there are none.
    const std::vector<int>& MissingRows() const { return missingRows_; }

    // When the last Update found every dispersion but could not ready a wavelength's lens (a
    // formula without an index there, a test ray blocked at that wavelength only): which one,
    // nm; 0 otherwise.
    double FailedWavelengthNm() const { return failedNm_; }

private:
    bool SameSource(const LensSystem& lens) const;

    std::array<LensSystem, kCount> lenses_;
    std::array<double, kCount> preparedNm_{};
    std::vector<LensElement> sourceElements_;
    std::vector<MediumDispersion> sourceDispersion_;
    float sourceObjectDistance_ = 0.0f;
    bool updated_ = false;
    bool ready_ = false;
    double failedNm_ = 0.0;
    std::vector<int> missingRows_;
};
