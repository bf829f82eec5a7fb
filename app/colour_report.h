#pragma once

#include <nlohmann/json.hpp>

#include "analysis/colour_analysis.h"

// The "colour" object of kavoptic-report --analysis: the wavelengths, axial and lateral colour,
// the white light's RMS, per wavelength its fan and numbers, and the chromatic focal shift; null
// for every value that is infinite or not a number. The analysis must be ready.
nlohmann::ordered_json ColourJson(const ColourAnalysis& colour);
