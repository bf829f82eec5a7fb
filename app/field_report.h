#pragma once

#include <nlohmann/json.hpp>

#include "analysis/field_analysis.h"

// The curves across the frame as kavoptic-report --analysis writes them, each a number or null
// where it cannot be had. From the field page's analysis: "field" (per image height the
// distortion, the two foci, the vignetting and the relative illumination).
void AddFieldJson(const FieldAnalysis& analysis, nlohmann::ordered_json& json);

// From the MTF page's analysis: "mtf" (per height and frequency the geometric MTF in x and y,
// alone and times the diffraction MTF) and "throughFocus".
void AddMtfJson(const FieldAnalysis& analysis, nlohmann::ordered_json& json);
