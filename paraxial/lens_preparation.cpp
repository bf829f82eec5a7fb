/*
 * Takes a freshly loaded lens through the start-up steps in a fixed order and picks the first
 * zoom. A step that fails ends the preparation with its own result, which PreparationMessage turns
 * into text.
 */
#include "paraxial/lens_preparation.h"

#include <cmath>

float InitialScale(int windowHeight, float maxAperture) {
    const float scale = static_cast<float>(windowHeight) / maxAperture * 0.33333334f;
    // An aperture of 0 gives infinity, or NaN at height 0; both become 1, as does 200 px over 100
    // mm, 0.67.
    if (!std::isfinite(scale) || scale < 1.0f) return 1.0f;
    return scale;
}

PreparationResult PrepareLens(LensSystem& lens, float focusDistance) {
    if (!lens.ComputeExitPupil()) return PreparationResult::NoExitPupil;
    // The exit pupil left the rear group's values in the cardinal-point fields.
    RayPath imageSidePath;
    RayPath objectSidePath;
    if (!lens.ComputeCardinalPoints(imageSidePath, objectSidePath)) {
        return PreparationResult::NoCardinalPoints;
    }
    lens.FindMinFStop();
    lens.Focus(focusDistance);
    return PreparationResult::Ready;
}

const char* PreparationMessage(PreparationResult result) {
    switch (result) {
        case PreparationResult::Ready:
            return "";
        case PreparationResult::NoExitPupil:
            return "Failed to compute exit pupil.\n";
        case PreparationResult::NoCardinalPoints:
            return "Failed to compute cardinal points.\n";
    }
    return "";
}
