#pragma once

#include <string>
#include <vector>

#include "dispersion/medium_dispersion.h"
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

// How the index of the glass behind a surface varies with wavelength: a catalogue glass the
// table has, by its formula; a model glass, or a glass taken at the index the file stores, by
// the Abbe number the file stores with it (from 10 to 120); unknown for a glass given with
// --glass, or one whose stored Abbe number is no Abbe number. `how` says which, for the header.
struct SurfaceDispersion {
    MediumDispersion dispersion;
    std::string how;
};

// Writes the index behind each surface into media (1 for air), one per surface of lens, and a
// line per glass into notes.glasses; with dispersion given, also each surface's dispersion
// there (unknown for air). False, with one line in why naming the surface and the glass, when a
// glass's index cannot be found or the image would lie in glass. table may be null when no
// table could be read; it is needed only for catalogue glasses.
bool ResolveGlasses(const LensPrescription& lens, const GlassTable* table,
                    const std::vector<GlassOverride>& overrides, std::vector<double>& media,
                    ConversionNotes& notes, std::string& why,
                    std::vector<SurfaceDispersion>* dispersion = nullptr);
