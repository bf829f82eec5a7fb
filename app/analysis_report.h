#pragma once

#include <nlohmann/json.hpp>

#include "analysis/image_analysis.h"

// The "analysis" object of kavoptic-report: the numbers of the analysis panel, with null for
// every value that is infinite or not a number (farLimitInfinite tells the far limit past the
// hyperfocal distance from one that cannot be had), "valid" and, when false, "reason".
nlohmann::ordered_json AnalysisJson(const ImageAnalysis& analysis);
