#pragma once

// Single elements for lenses built in a test rather than loaded from a file.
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
