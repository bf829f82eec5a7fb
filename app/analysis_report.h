#pragma once

#include <array>
#include <nlohmann/json.hpp>

#include "analysis/analysis_pages.h"
#include "analysis/image_analysis.h"
#include "app/json_number.h"

// An analysis fan, per ray top of the pupil first: "pupil", "filmHeightMm" (null when blocked),
// "blockedBy" (the file row, null when it passed); an empty array when there is no fan.
nlohmann::ordered_json FanJson(const std::array<AnalysisRay, kAnalysisRays>& fan, bool hasFan);

// The "analysis" object of kavoptic-report: the numbers of the analysis panel, with null for
// every value that is infinite or not a number (farLimitInfinite tells the far limit past the
// hyperfocal distance from one that cannot be had), "valid" and, when false, "reason".
nlohmann::ordered_json AnalysisJson(const ImageAnalysis& analysis);

// What each page of the analysis adds to the "analysis" object, in the order of kAnalysisPages:
// the ray-aberration page "sagittalFan", the spot-diagram page "spots", the beam page "beam", the
// field page "field", the MTF page "mtf" and "throughFocus" (app/field_report.h).
struct PageReport {
    void (*write)(const AnalysisPages& pages, nlohmann::ordered_json& analysis);
};
extern const std::array<PageReport, kAnalysisPageCount> kPageReports;

// The whole "analysis" object for pages computed by ComputeAllPages: AnalysisJson of the image
// analysis, then each page's keys.
nlohmann::ordered_json AnalysisPagesJson(const AnalysisPages& pages);
