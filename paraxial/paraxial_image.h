#pragma once

#include "lens/lens_system.h"

// The paraxial image of the focused object: where rays from the axial object point at
// z = objectDistance cross the axis behind the lens in the limit of vanishing height, by a
// paraxial (y-nu) trace in double precision from the front surface to the last:
// n'u' = nu − y·(n' − n)·c at each surface, c its vertex curvature (1 / radius, and twice an
// asphere's r² term besides: its conic and higher terms bend only rays off the axis), y += u'·t
// between surfaces. Passes over the stop, disabled elements and surfaces between equal media, as
// the exact trace does. Writes imageZ (absolute z) and returns true; false, writing nothing,
// when the object does not lie in front of the front surface or the image lies at infinity.
bool ParaxialImageZ(const LensSystem& lens, double& imageZ);
