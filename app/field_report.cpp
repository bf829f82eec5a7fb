#include "app/field_report.h"

#include <cmath>

#include "dispersion/wavelengths.h"

namespace {

nlohmann::ordered_json Number(double value) {
    if (!std::isfinite(value)) return nullptr;
    return value;
}

}  // namespace

void AddFieldJson(const FieldAnalysis& a, nlohmann::ordered_json& json) {
    nlohmann::ordered_json field = nlohmann::ordered_json::array();
    for (const FieldSample& s : a.samples) {
        nlohmann::ordered_json entry;
        entry["imageHeightMm"] = Number(s.imageHeightMm);
        entry["fieldAngleDeg"] = Number(s.fieldAngleDeg);
        entry["distortionPct"] = Number(s.distortionPct);
        entry["distortionFThetaPct"] = Number(s.distortionFThetaPct);
        entry["tangentialFocusMm"] = Number(s.tangentialFocusMm);
        entry["sagittalFocusMm"] = Number(s.sagittalFocusMm);
        entry["vignetting"] = Number(s.vignetting);
        entry["relativeIllumination"] = Number(s.relativeIllumination);
        field.push_back(entry);
    }
    json["field"] = field;
}

void AddMtfJson(const FieldAnalysis& a, nlohmann::ordered_json& json) {
    nlohmann::ordered_json mtf;
    mtf["lpmm"] = {a.lpmm[0], a.lpmm[1]};
    mtf["workingFStop"] = Number(a.workingFStop);
    mtf["diffractionWavelengthNm"] = kDLineNm;
    nlohmann::ordered_json points = nlohmann::ordered_json::array();
    for (const FieldSample& s : a.samples) {
        for (int k = 0; k < 2; ++k) {
            nlohmann::ordered_json point;
            point["imageHeightMm"] = Number(s.imageHeightMm);
            point["lpmm"] = a.lpmm[k];
            point["sagittal"] = Number(s.sagittal[k]);
            point["meridional"] = Number(s.meridional[k]);
            point["sagittalWithDiffraction"] = Number(s.sagittal[k] * a.diffraction[k]);
            point["meridionalWithDiffraction"] = Number(s.meridional[k] * a.diffraction[k]);
            points.push_back(point);
        }
    }
    mtf["points"] = points;
    json["mtf"] = mtf;

    const ThroughFocus& t = a.throughFocus;
    nlohmann::ordered_json focus;
    focus["imageHeightMm"] = Number(t.imageHeightMm);
    focus["lpmm"] = t.lpmm;
    focus["bestFocusShiftMm"] = Number(t.bestFocusShiftMm);
    nlohmann::ordered_json curve = nlohmann::ordered_json::array();
    for (int k = 0; k < kThroughFocusSteps; ++k) {
        nlohmann::ordered_json point;
        const bool light = t.valid;
        point["shiftMm"] = Number(t.shiftMm[k]);
        point["sagittal"] = light ? Number(t.sagittal[k]) : nullptr;
        point["meridional"] = light ? Number(t.meridional[k]) : nullptr;
        point["sagittalWithDiffraction"] =
            light ? Number(t.sagittal[k] * a.diffraction[1]) : nullptr;
        point["meridionalWithDiffraction"] =
            light ? Number(t.meridional[k] * a.diffraction[1]) : nullptr;
        curve.push_back(point);
    }
    focus["points"] = curve;
    json["throughFocus"] = focus;
}
