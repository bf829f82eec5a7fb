#include "app/analysis_report.h"

#include <cmath>

namespace {

nlohmann::ordered_json Number(float value) {
    if (!std::isfinite(value)) return nullptr;
    return static_cast<double>(value);
}

}  // namespace

nlohmann::ordered_json AnalysisJson(const ImageAnalysis& a) {
    nlohmann::ordered_json json;
    nlohmann::ordered_json blockedBy = nlohmann::ordered_json::array();
    nlohmann::ordered_json fan = nlohmann::ordered_json::array();
    if (a.hasFan) {
        for (const AnalysisRay& ray : a.fan) {
            if (!ray.passed) blockedBy.push_back(ray.blockedBy);
            nlohmann::ordered_json entry;
            entry["pupil"] = Number(ray.pupil);
            entry["filmHeightMm"] = ray.passed ? Number(ray.filmHeight) : nullptr;
            entry["blockedBy"] =
                ray.passed ? nlohmann::ordered_json() : nlohmann::ordered_json(ray.blockedBy);
            fan.push_back(entry);
        }
    }
    json["raysPassed"] = a.raysPassed;
    json["blockedBy"] = blockedBy;
    json["rmsBlurUm"] = Number(a.rmsBlurUm);
    json["blurDiameterUm"] = Number(a.blurDiameterUm);
    json["bestFocusShiftMm"] = Number(a.bestFocusShiftMm);
    json["magnification"] = Number(a.magnification);
    json["workingFStop"] = Number(a.workingFStop);
    json["fieldAngleDeg"] = Number(a.fieldAngleDeg);
    json["angleOfViewDeg"] = Number(a.angleOfViewDeg);
    json["cocMm"] = Number(a.cocMm);
    json["nearLimitMm"] = Number(a.nearLimitMm);
    json["farLimitMm"] = Number(a.farLimitMm);
    json["hyperfocalMm"] = Number(a.hyperfocalMm);
    json["fan"] = fan;
    return json;
}
