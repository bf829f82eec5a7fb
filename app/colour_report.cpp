/*
 * Builds the colour object by walking the wavelengths twice, first for a plain list and then for
 * one entry each with its fan from the shared FanJson, and last by walking the separate list of
 * focal shift points.
 */
#include "app/colour_report.h"

#include "app/analysis_report.h"

nlohmann::ordered_json ColourJson(const ColourAnalysis& c) {
    nlohmann::ordered_json json;
    nlohmann::ordered_json wavelengths = nlohmann::ordered_json::array();
    for (const WavelengthImage& w : c.wavelengths) wavelengths.push_back(w.wavelengthNm);
    json["wavelengthsNm"] = wavelengths;
    json["axialColourMm"] = JsonNumber(c.axialColourMm);
    json["lateralColourUm"] = JsonNumber(c.lateralColourUm);
    json["whiteRmsUm"] = JsonNumber(c.whiteRmsUm);
    json["dParaxialImageZ"] = JsonNumber(c.dParaxialImageZ);

    nlohmann::ordered_json each = nlohmann::ordered_json::array();
    // Same order as wavelengthsNm, so an index means the same wavelength in both arrays.
    for (const WavelengthImage& w : c.wavelengths) {
        nlohmann::ordered_json entry;
        entry["wavelengthNm"] = w.wavelengthNm;
        entry["raysPassed"] = w.fan.raysPassed;
        entry["rmsBlurUm"] = JsonNumber(w.fan.rmsBlurUm);
        entry["bestFocusShiftMm"] = JsonNumber(w.fan.bestFocusShiftMm);
        entry["paraxialImageZ"] = JsonNumber(w.paraxialImageZ);
        entry["focalLength"] = JsonNumber(w.focalLength);
        entry["chiefRayFilmHeightMm"] = JsonNumber(w.chiefFilmHeight);
        // Gives the same ray layout as the main analysis fan.
        entry["fan"] = FanJson(w.fan.fan, w.fan.hasFan);
        each.push_back(entry);
    }
    json["perWavelength"] = each;

    nlohmann::ordered_json shift = nlohmann::ordered_json::array();
    // Each point carries its own wavelength, because these samples are not tied to the entries of
    // c.wavelengths.
    for (const FocalShiftPoint& p : c.focalShift) {
        nlohmann::ordered_json point;
        point["wavelengthNm"] = p.wavelengthNm;
        point["shiftMm"] = JsonNumber(p.shiftMm);
        shift.push_back(point);
    }
    json["focalShift"] = shift;
    return json;
}
