#pragma once

// Single elements for lenses built in a test rather than loaded from a file.
#include <string>

#include "lens/lens_element.h"

// A refracting surface: radius, vertex position, the index of the medium a ray enters crossing
// it in list order, and clear diameter.
inline LensElement Surface(float radius, float vertexZ, float index, float aperture) {
    LensElement e;
    e.radius = radius;
    e.vertexZ = vertexZ;
    e.refractiveIndex = index;
    e.aperture = aperture;
    return e;
}

// The aperture stop: flat, no medium of its own.
inline LensElement Stop(float vertexZ, float aperture) {
    LensElement e = Surface(0.0f, vertexZ, 0.0f, aperture);
    e.isStop = true;
    return e;
}

// The text of a 63-row lens file: 30 flat glass plates in front of the stop and a singlet, so
// that a traced ray passes more points than a path holds without the heap.
inline std::string LongLensText() {
    std::string text = "# 30 plates, then the stop and a singlet\n";
    for (int i = 0; i < 30; ++i) text += "1e8 1 1.5 40\n1e8 1 1 40\n";
    return text + "0 5 0 30\n50 5 1.5 40\n-50 60 1 40\n";
}

// The same lens with every glass's dispersion (an Abbe number per glass row: the plates' rows 1,
// 3, ..., 59 and the singlet's row 62), so that it can be traced in colour.
inline std::string LongLensWithGlassesText() {
    std::string text = LongLensText();
    for (int row = 1; row <= 59; row += 2) text += "# abbe: " + std::to_string(row) + " 64.2\n";
    return text + "# abbe: 62 64.2\n";
}
