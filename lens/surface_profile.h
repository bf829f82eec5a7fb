#pragma once

#include "geometry/point.h"
#include "lens/lens_element.h"

// The point of the surface's cross-section at height y, as (0, y, z) with
// z(y) = s·sqrt(R² - y²) - R + vertexZ, s the sign of R: the arc through the vertex of the
// sphere centred at vertexZ - R. A surface of radius 0 is drawn flat at vertexZ. Heights
// beyond |R|, where the sphere has ended, are taken at its end (|y| = |R|), so that the arc
// stops there instead of yielding no number.
Point ProfilePoint(const LensElement& surface, float y);
