#pragma once

#include <string>
#include <vector>

#include "zmx/glass_matching.h"
#include "zmx/lens_prescription.h"

// The glass stage of a conversion: the d-line index of the medium behind each surface of a
// prescription, from the user's --glass, the index a model glass stores, the glass table, or the
// index the file stores, with a header line per glass saying which.

// An index given on the command line for a glass by name (--glass NAME=INDEX).
struct GlassOverride {
    std::string name;
    double index = 0.0;
};

// Reads "NAME=INDEX" (an index from 1 to 4, finite). False, naming the fault in why, otherwise.
bool ParseGlassOverride(const std::string& text, GlassOverride& glass, std::string& why);

// An index a lens can have: finite, from 1 to 4.
bool UsableIndex(double nd);

// Writes the index behind each surface into media (1 for air), one per surface of lens, and a
// line per glass into notes.glasses. False, with one line in why naming the surface and the
// glass, when a glass's index cannot be found or the image would lie in glass. table may be null
// when no table could be read; it is needed only for catalogue glasses.
bool ResolveGlasses(const LensPrescription& lens, const GlassTable* table,
                    const std::vector<GlassOverride>& overrides, std::vector<double>& media,
                    ConversionNotes& notes, std::string& why);
