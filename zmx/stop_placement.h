#pragma once

#include <string>
#include <vector>

#include "zmx/lens_prescription.h"
#include "zmx/lens_rows.h"

// The stop stage of a conversion: the prescription's surfaces as lens rows, object side first,
// with the stop as a row of its own. A stop on a flat surface with the same medium on both sides
// is the stop row itself; a stop on a curved or glass surface becomes a stop row of thickness 0
// at the surface's vertex, on the side the surface bulges away from, so that the surface never
// crosses the stop's plane. A flat surface with the same medium on both sides is left out in
// front of the lens (its distance goes to the object's) or where it has no clear aperture (its
// distance goes to the row before). Aspheric surfaces keep their terms on their rows.

// The rows and what the later stages need to know about them.
struct PlacedLens {
    std::vector<LensRow> rows;
    std::vector<bool> sized;  // per row: its clear aperture is still to be sized
    bool objectAtInfinity = true;
    double objectDistance = 0.0;  // from the object to the first row, when finite
};

// Builds the rows from the surfaces and the index behind each (media, as the glass stage found
// them). False, with one line in why, when a term is beyond a lens file's range or no refracting
// surface is left.
bool PlaceStop(const LensPrescription& lens, const std::vector<double>& media, PlacedLens& placed,
               ConversionNotes& notes, std::string& why);
