#pragma once

#include <string>
#include <vector>

#include "dispersion/glass_table.h"

// How a lens-design file's glass names are found in the glass table, by the rules of .zmx files.

// How a file's glass name is found: first in the catalogues the file lists, in their order,
// SCHOTT standing in for the list when the file lists none (the format's default); then, for a
// name in none of them, among the other makers, if every glass of that name there has the same
// d-line index to within kSameGlassIndex.
struct GlassMatch {
    const Glass* glass = nullptr;  // the glass taken; nullptr when none is, or it is ambiguous
    bool listed = false;           // glass is in a catalogue the file lists
    // The glasses of that name outside the listed catalogues, when glass is not in one of them
    // (one entry: glass itself; several with indices apart: the choice the file leaves open).
    std::vector<const Glass*> others;
};

// Two makers' glasses of one name whose indices differ by no more than this are the same glass
// for the d-line.
constexpr double kSameGlassIndex = 0.001;

// The catalogues a file's glasses are looked for in first: those it lists, or SCHOTT.
std::vector<std::string> PreferredCatalogues(const std::vector<std::string>& listed);

GlassMatch MatchGlass(const GlassTable& table, const std::string& name,
                      const std::vector<std::string>& listed);

// The table's name for one of the other usual spellings of fused silica (F_SILICA, FUSED_SILICA,
// SIO2, ...: SILICA) or of calcium fluoride (CALCIUM_FLUORIDE, FLUORITE, ...: CAF2), with the
// material's name in words; nullptr for any other name. Case is ignored.
struct GlassAlias {
    const char* tableName;
    const char* material;
};
const GlassAlias* FindGlassAlias(const std::string& name);
