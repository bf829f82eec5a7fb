#pragma once

// What became of a ray at one surface of the lens.
enum class CrossingResult {
    Refracted,         // met the surface inside its clear aperture and went on into the medium
    Missed,            // its line misses the surface, or meets it outside [tMin, tMax]
    OutsideAperture,   // met the surface beyond its clear aperture
    TotallyReflected,  // no refracted ray (grazing emergence included)
};
