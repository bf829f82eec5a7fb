#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lens/lens_system.h"

// Puts a lens file through everything the viewer does with a lens, without a window: loading,
// start-up (zoom, exit pupil, cardinal points, f-number search, focus), the work of a frame
// (cardinal points, both ray fans, the analysis panel's image analysis, the lens at F, d and C
// with their fans and the panel's colour analysis, the surface profiles), rays of the analyses'
// double-precision trace aimed at the stop from both sides, and a few f-number and focus changes
// chosen by `controls`, as key presses and middle drags would make them. Returns the broken
// invariants it saw (the element list not restored by an operation, a lens field changed by the
// image analysis, a path longer than the lens allows, a profile point not finite for a finite
// surface, an aimed ray that misses the point it was aimed at, a skew ray that passes with no
// finite end); empty when all held.
std::vector<std::string> WorkOutLens(const std::string& path, const std::uint8_t* controls,
                                     std::size_t controlCount);

// The same workout for a lens already loaded (a converted lens loaded from its text, say).
std::vector<std::string> WorkOutLens(const LensSystem& loaded, const std::uint8_t* controls,
                                     std::size_t controlCount);
