#pragma once

#include <array>
#include <cstddef>

#include "analysis/colour_analysis.h"
#include "dispersion/colour_lenses.h"
#include "view/analysis_panel_text.h"

// The words of colour: why a lens shows no colour (the status line's and the panel's), and the
// analysis panel's colour lines, composed without any drawing.

// Why colour shows no fans but the d-line's: "colour: no dispersion for rows 3, 5" (file rows, 1
// at the front), or "colour: the lens cannot be traced at 486.1nm". Cut to fit `size`.
void ColourFailureText(const ColourLenses& colour, char* text, std::size_t size);

constexpr int kColourPanelLines = 4;

struct ColourPanelText {
    int count = 0;  // lines in use
    std::array<std::array<char, kPanelLineCapacity>, kColourPanelLines> lines{};
};

// The panel's colour lines, for colour at F, d and C (or whatever wavelengths `lenses` has):
//   "axial colour F-C +0.123mm"   the first wavelength's paraxial image minus the last's
//   "lateral colour F-C +3.2um"   the first's chief ray's film height minus the last's
//   "RMS F d C 12.1 10.4 13.0um"  each wavelength's RMS blur
//   "RMS white 14.2um"            the three fans' rays about their common centroid
// A value that cannot be had is "--" without its unit, with the reason in parentheses where it
// is not the analysis's own failure, which the panel's lines above already give. For a lens
// without colour, one line: ColourFailureText's.
void ComposeColourPanelText(const ColourAnalysis& colour, const ColourLenses& lenses,
                            ColourPanelText& text);

// A wavelength's name in the panel: "F", "d", "C" and "g" for the Fraunhofer lines, otherwise its
// nm as "450nm". Writes into name (cut to fit).
void WavelengthName(double wavelengthNm, char* name, std::size_t size);
