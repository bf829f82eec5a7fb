/*
 * Adds the field curves and the MTF curves to a JSON object that the caller passes in. Both
 * functions walk the samples of a FieldAnalysis, one image height at a time; AddMtfJson also
 * writes the through-focus curve. Products with the diffraction factors are formed here, as the
 * output is written.
 */
#include "app/field_report.h"

#include "app/json_number.h"
#include "dispersion/wavelengths.h"

void AddFieldJson(const FieldAnalysis& a, nlohmann::ordered_json& json) {
    nlohmann::ordered_json field = nlohmann::ordered_json::array();
    for (const FieldSample& s : a.samples) {
        nlohmann::ordered_json entry;
        entry["imageHeightMm"] = JsonNumber(s.imageHeightMm);
        entry["fieldAngleDeg"] = JsonNumber(s.fieldAngleDeg);
        entry["distortionPct"] = JsonNumber(s.distortionPct);
        entry["distortionFThetaPct"] = JsonNumber(s.distortionFThetaPct);
        entry["tangentialFocusMm"] = JsonNumber(s.tangentialFocusMm);
        entry["sagittalFocusMm"] = JsonNumber(s.sagittalFocusMm);
        entry["vignetting"] = JsonNumber(s.vignetting);
        entry["relativeIllumination"] = JsonNumber(s.relativeIllumination);
        field.push_back(entry);
    }
    json["field"] = field;
}

void AddMtfJson(const FieldAnalysis& a, nlohmann::ordered_json& json) {
    nlohmann::ordered_json mtf;
    mtf["lpmm"] = {a.lpmm[0], a.lpmm[1]};
    mtf["workingFStop"] = JsonNumber(a.workingFStop);
    mtf["diffractionWavelengthNm"] = kDLineNm;
    nlohmann::ordered_json points = nlohmann::ordered_json::array();
    for (const FieldSample& s : a.samples) {
        // The points form one flat list, both frequencies of a height before the next height, so
        // 10 samples give 20 points.
        for (int k = 0; k < 2; ++k) {
            nlohmann::ordered_json point;
            point["imageHeightMm"] = JsonNumber(s.imageHeightMm);
            point["lpmm"] = a.lpmm[k];
            point["sagittal"] = JsonNumber(s.sagittal[k]);
            point["meridional"] = JsonNumber(s.meridional[k]);
            // The diffraction factor depends on the frequency alone and is shared by both
            // directions: 0.6 times 0.8 is written as 0.48. A NaN contrast stays NaN in the
            // product, so both become null.
            point["sagittalWithDiffraction"] = JsonNumber(s.sagittal[k] * a.diffraction[k]);
            point["meridionalWithDiffraction"] = JsonNumber(s.meridional[k] * a.diffraction[k]);
            points.push_back(point);
        }
    }
    mtf["points"] = points;
    json["mtf"] = mtf;

    const ThroughFocus& t = a.throughFocus;
    nlohmann::ordered_json focus;
    focus["imageHeightMm"] = JsonNumber(t.imageHeightMm);
    focus["lpmm"] = t.lpmm;
    focus["bestFocusShiftMm"] = JsonNumber(t.bestFocusShiftMm);
    nlohmann::ordered_json curve = nlohmann::ordered_json::array();
    for (int k = 0; k < kThroughFocusSteps; ++k) {
        nlohmann::ordered_json point;
        // Without a valid curve the shifts are still written and only the contrasts are null, so
        // the array keeps its kThroughFocusSteps points.
        const bool light = t.valid;
        point["shiftMm"] = JsonNumber(t.shiftMm[k]);
        point["sagittal"] = light ? JsonNumber(t.sagittal[k]) : nullptr;
        point["meridional"] = light ? JsonNumber(t.meridional[k]) : nullptr;
        // The whole curve uses the factor of the second frequency, so the product fits only while
        // t.lpmm equals a.lpmm[1].
        point["sagittalWithDiffraction"] =
            light ? JsonNumber(t.sagittal[k] * a.diffraction[1]) : nullptr;
        point["meridionalWithDiffraction"] =
            light ? JsonNumber(t.meridional[k] * a.diffraction[1]) : nullptr;
        curve.push_back(point);
    }
    focus["points"] = curve;
    json["throughFocus"] = focus;
}
