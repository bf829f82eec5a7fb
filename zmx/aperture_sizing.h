#pragma once

#include <string>

#include "zmx/lens_prescription.h"
#include "zmx/lens_rows.h"
#include "zmx/stop_placement.h"

// The aperture stage of a conversion: the clear apertures a file leaves open, sized from the
// design's aperture and its largest field, at each surface the paraxial marginal ray's height
// plus the full-field chief ray's height, the stop from the marginal ray alone. The aperture is
// the entrance pupil's diameter, or the entrance pupil of the f-number, or else the stop's own
// size. Then every aperture is kept within its sphere, and sized ones are reduced where
// neighbouring surfaces would meet before their rims. Also finds the rows' paraxial focal length
// and the design's f-number for the header.

// A clear aperture is kept within this fraction of its surface's widest diameter.
constexpr double kSphereFraction = 0.95;

// The widest clear diameter the row may keep: kSphereFraction of its sphere's diameter, or for
// an asphere of the diameter within which its conic is defined, 2·|radius|/sqrt(1 + k); infinite
// for a stop, a plane and a conic with k <= -1.
double WidestClearAperture(const LensRow& row);

// Sizes the rows still to be sized and keeps every row within its surface. False, with one line
// in why, when the lens is afocal (paraxially, a focal length beyond 10^6 mm), when apertures
// must be sized and the file gives no aperture, or when the paraxial rays give a row no usable
// height.
bool SizeApertures(const LensPrescription& lens, PlacedLens& placed, ConversionNotes& notes,
                   std::string& why);
