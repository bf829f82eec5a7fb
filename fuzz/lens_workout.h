#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Puts a lens file through everything the viewer does with a lens, without a window: loading,
// start-up (zoom, exit pupil, cardinal points, f-number search, focus), the work of a frame
// (cardinal points, both ray fans, the analysis panel's image analysis, the lens at F, d and C
// with their fans and the panel's colour analysis, the surface profiles)
// and a few f-number and focus changes chosen by `controls`, as key presses and middle drags
// would make them. Returns the broken invariants it saw (the element list not restored by an
// operation, a lens field changed by the image analysis, a path longer than the lens allows, a
// profile point not finite for a finite surface); empty when all held.
std::vector<std::string> WorkOutLens(const std::string& path, const std::uint8_t* controls,
                                     std::size_t controlCount);
