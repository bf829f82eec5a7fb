#pragma once

#include "lens/lens_system.h"

// The zoom at start-up: windowHeight / largest aperture / 3, so that the largest aperture
// spans a sixth of the window at scale/2 pixels per mm; never below 1.0, and 1.0 when the
// lens gives no finite zoom (no aperture above 0).
float InitialScale(int windowHeight, float maxAperture);

enum class PreparationResult { Ready, NoExitPupil, NoCardinalPoints };

// Readies a freshly loaded lens in the order the viewer needs: exit pupil for the file's stop,
// the whole lens's cardinal points, the smallest reachable f-number (the stop sized for it),
// then focus at focusDistance (its result ignored: imageZ then keeps its value). Stops at the
// first step that fails.
PreparationResult PrepareLens(LensSystem& lens, float focusDistance);

// The message shown for a failed preparation, ending in a line feed; "" for Ready.
const char* PreparationMessage(PreparationResult result);
