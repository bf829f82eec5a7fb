#pragma once

#include <nlohmann/json.hpp>

#include "analysis/image_analysis.h"

// The "analysis" object of kavoptic-report: the numbers of the analysis panel, with null for
// every value that is infinite or not a number (the far limit past the hyperfocal distance).
nlohmann::ordered_json AnalysisJson(const ImageAnalysis& analysis);
