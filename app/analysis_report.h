#pragma once

#include <array>
#include <nlohmann/json.hpp>

#include "analysis/image_analysis.h"

// A float or double as a JSON number, exactly as stored; null when it is infinite or not a
// number.
nlohmann::ordered_json JsonNumber(double value);

// An analysis fan, per ray top of the pupil first: "pupil", "filmHeightMm" (null when blocked),
// "blockedBy" (the file row, null when it passed); an empty array when there is no fan.
nlohmann::ordered_json FanJson(const std::array<AnalysisRay, kAnalysisRays>& fan, bool hasFan);

// The "analysis" object of kavoptic-report: the numbers of the analysis panel, with null for
// every value that is infinite or not a number (farLimitInfinite tells the far limit past the
// hyperfocal distance from one that cannot be had), "valid" and, when false, "reason".
nlohmann::ordered_json AnalysisJson(const ImageAnalysis& analysis);
