#pragma once

#include <nlohmann/json.hpp>

#include "analysis/field_analysis.h"

// The curves across the frame as kavoptic-report --analysis writes them: "field" (per image
// height the distortion, the two foci, the vignetting and the relative illumination), "mtf"
// (per height and frequency the geometric MTF in x and y, alone and times the diffraction MTF)
// and "throughFocus", each a number or null where it cannot be had.
void AddFieldJson(const FieldAnalysis& analysis, nlohmann::ordered_json& json);
