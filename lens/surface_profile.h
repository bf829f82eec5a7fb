#pragma once

#include "geometry/point.h"
#include "lens/lens_element.h"

// The point of the surface's cross-section at height y, as (0, y, z) with
// z(y) = s·sqrt(R² - y²) - R + vertexZ, s the sign of R: the arc through the vertex of the
// sphere centred at vertexZ - R. A surface of radius 0 is drawn flat at vertexZ. Heights
// beyond |R|, where the sphere has ended, are taken at its end (|y| = |R|), so that the arc
// stops there instead of yielding no number.
//
// An aspheric surface (asphere not its sphere) gives instead z(y) = vertexZ − sag(y), its sag
// form (lens/asphere.h). Heights beyond the conic's domain, where 1 − (1 + k)·c²·y² < 0, are taken
// at the domain's edge; a sag too large for a float is held at the float range.
Point ProfilePoint(const LensElement& surface, float y);

// The number of line segments a profile is drawn with when the lens is drawn with `segments`
// per surface: that number for a sphere, whose arc it has always been drawn with, and four times
// as many for an asphere, whose polynomial terms can bend it more than once over the aperture
// (64 for the viewer's 16: a chord then strays from the curve by about a micrometre on a
// strongly curved 20 mm surface).
int ProfileSegments(const LensElement& surface, int segments);
