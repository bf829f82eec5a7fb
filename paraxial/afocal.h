#pragma once

#include "lens/lens_system.h"

// Whether a lens forms an image at all: an afocal lens (a relay of two lenses a sum of focal
// lengths apart, a telescope) sends light that enters parallel to the axis out parallel.

// Focal lengths longer than this, in mm, are taken as an afocal lens's.
constexpr double kAfocalFocalLength = 1e6;

// The paraxial focal length of the lens as loaded, in double precision: a y-nu trace of a ray
// parallel to the axis through every surface (stops refract nothing; an asphere's r^2 term adds
// to its curvature), -1 / (n'u') behind the lens. Infinite when the ray leaves parallel.
double ParaxialLensFocalLength(const LensSystem& lens);

// True when the lens is afocal: the focal length of its cardinal points (P' - F', as last
// computed) is not finite or longer than kAfocalFocalLength, or the paraxial trace gives one
// longer than that. Changes nothing.
bool IsAfocal(const LensSystem& lens);
