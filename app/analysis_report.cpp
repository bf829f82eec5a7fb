#include "app/analysis_report.h"

#include <cmath>

namespace {

nlohmann::ordered_json Number(float value) { return JsonNumber(value); }

// A file row, or null for none (0).
nlohmann::ordered_json Row(int row) {
    if (row <= 0) return nullptr;
    return row;
}

}  // namespace

nlohmann::ordered_json JsonNumber(double value) {
    if (!std::isfinite(value)) return nullptr;
    return value;
}

nlohmann::ordered_json FanJson(const std::array<AnalysisRay, kAnalysisRays>& rays, bool hasFan) {
    nlohmann::ordered_json fan = nlohmann::ordered_json::array();
    if (!hasFan) return fan;
    for (const AnalysisRay& ray : rays) {
        nlohmann::ordered_json entry;
        entry["pupil"] = Number(ray.pupil);
        entry["filmHeightMm"] = ray.passed ? Number(ray.filmHeight) : nullptr;
        entry["blockedBy"] =
            ray.passed ? nlohmann::ordered_json() : nlohmann::ordered_json(ray.blockedBy);
        fan.push_back(entry);
    }
    return fan;
}

nlohmann::ordered_json AnalysisJson(const ImageAnalysis& a) {
    nlohmann::ordered_json json;
    nlohmann::ordered_json blockedBy = nlohmann::ordered_json::array();
    if (a.hasFan) {
        for (const AnalysisRay& ray : a.fan) {
            if (!ray.passed) blockedBy.push_back(ray.blockedBy);
        }
    }
    json["valid"] = a.valid;
    if (!a.valid) json["reason"] = AnalysisFailureText(a.failure);
    json["raysPassed"] = a.raysPassed;
    json["blockedBy"] = blockedBy;
    json["rmsBlurUm"] = Number(a.rmsBlurUm);
    json["blurDiameterUm"] = Number(a.blurDiameterUm);
    json["bestFocusShiftMm"] = Number(a.bestFocusShiftMm);
    json["magnification"] = Number(a.magnification);
    json["entrancePupilZ"] = Number(a.entrancePupil.z);
    json["entrancePupilDiameter"] = Number(2.0f * a.entrancePupil.y);
    json["analysisExitPupilZ"] = Number(a.exitPupil.z);
    json["analysisExitPupilDiameter"] = Number(2.0f * a.exitPupil.y);
    json["workingFStop"] = Number(a.workingFStop);
    json["fieldAngleDeg"] = Number(a.fieldAngleDeg);
    json["fieldClippedBy"] = Row(a.fieldClippedBy);
    nlohmann::ordered_json format;
    format["name"] = a.format.label;
    format["widthMm"] = Number(a.format.widthMm);
    format["heightMm"] = Number(a.format.heightMm);
    json["format"] = format;
    json["angleOfViewDeg"] = Number(a.angleOfViewDeg);
    json["angleOfViewClippedBy"] = Row(a.angleOfViewClippedBy);
    json["coveredImageHeightMm"] = Number(a.coveredImageHeightMm);
    json["coveredAngleDeg"] = Number(a.coveredAngleDeg);
    json["cocMm"] = Number(a.cocMm);
    json["nearLimitMm"] = Number(a.nearLimitMm);
    json["farLimitMm"] = Number(a.farLimitMm);
    json["farLimitInfinite"] = std::isinf(a.farLimitMm) && a.farLimitMm > 0.0f;
    json["hyperfocalMm"] = Number(a.hyperfocalMm);
    json["fan"] = FanJson(a.fan, a.hasFan);
    return json;
}
