/*
 * Turns a finished analysis into one JSON object. AnalysisPagesJson lets AnalysisJson write the
 * image page's numbers first, then runs the writers of kPageReports in table order, each adding
 * its own keys to that same object. ordered_json keeps keys as inserted, so the order of
 * statements here is the order of the output. A blocked or untraced value becomes null while its
 * key stays.
 */
#include "app/analysis_report.h"

#include <cmath>
#include <string>

#include "app/field_report.h"

namespace {

nlohmann::ordered_json Number(float value) { return JsonNumber(value); }

// A file row, or null for none (0).
nlohmann::ordered_json Row(int row) {
    if (row <= 0) return nullptr;
    return row;
}

}  // namespace

nlohmann::ordered_json FanJson(const std::array<AnalysisRay, kAnalysisRays>& rays, bool hasFan) {
    nlohmann::ordered_json fan = nlohmann::ordered_json::array();
    if (!hasFan) return fan;
    for (const AnalysisRay& ray : rays) {
        nlohmann::ordered_json entry;
        entry["pupil"] = Number(ray.pupil);
        entry["filmHeightMm"] = ray.passed ? Number(ray.filmHeight) : nullptr;
        // A default-constructed json value is null. Both arms are spelled as json because a row
        // number and nullptr have no common type for the conditional.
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
            // One entry per blocked ray in fan order, repeats kept: rays stopped by rows 3, 3 and
            // 9 give [3, 3, 9].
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
    // The pupil point's y is its half height, so 12.5 is reported as a diameter of 25.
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
    // Infinity and NaN both end as null above, so this flag keeps them apart: +infinity gives
    // true, NaN false. isinf also accepts minus infinity, which the sign test rules out.
    json["farLimitInfinite"] = std::isinf(a.farLimitMm) && a.farLimitMm > 0.0f;
    json["hyperfocalMm"] = Number(a.hyperfocalMm);
    json["fan"] = FanJson(a.fan, a.hasFan);
    return json;
}

namespace {

// "sagittalFan": the sagittal fan as "fan", its film x in um from the ray origin.
void WriteSagittalFan(const AnalysisPages& pages, nlohmann::ordered_json& analysis) {
    const ImageAnalysis& a = pages.image;
    nlohmann::ordered_json fan = nlohmann::ordered_json::array();
    if (a.hasFan) {
        for (const AnalysisRay& ray : a.sagittalFan) {
            nlohmann::ordered_json entry;
            entry["pupil"] = Number(ray.pupil);
            // The product with 1000.0 is a double and goes straight to JsonNumber, since Number
            // would narrow it to float again. A film x of 0.0125 mm is written as 12.5.
            entry["filmXUm"] = ray.passed ? JsonNumber(ray.filmX * 1000.0) : nullptr;
            entry["blockedBy"] =
                ray.passed ? nlohmann::ordered_json() : nlohmann::ordered_json(ray.blockedBy);
            fan.push_back(entry);
        }
    }
    analysis["sagittalFan"] = fan;
}

// "spots": per image point (the axis, the ray origin, the corner or 0.7 of it) its height on the
// film, the rays that pass, the RMS and geometric radius and the centroid (relative to the chief
// ray), and the Airy disk's radius, um; null where a value cannot be had.
void WriteSpots(const AnalysisPages& pages, nlohmann::ordered_json& analysis) {
    const SpotDiagrams& spots = pages.spots;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    if (spots.valid) {
        for (const SpotImage& image : spots.images) {
            const Spot& spot = image.spot;
            nlohmann::ordered_json entry;
            entry["imageHeightMm"] = Number(image.imageHeightMm);
            // An untraced spot counts 0 rays, while its radii and centroid are null, so it cannot
            // be taken for a perfect point of radius 0.
            entry["raysPassed"] = spot.traced ? spot.raysPassed : 0;
            entry["rmsRadiusUm"] = spot.traced ? Number(spot.rmsRadiusUm) : nullptr;
            entry["geoRadiusUm"] = spot.traced ? Number(spot.geoRadiusUm) : nullptr;
            entry["centroidXUm"] = spot.traced ? Number(spot.centroidXUm) : nullptr;
            entry["centroidYUm"] = spot.traced ? Number(spot.centroidYUm) : nullptr;
            entry["airyRadiusUm"] = Number(spots.airyRadiusUm);
            list.push_back(entry);
        }
    }
    analysis["spots"] = list;
}

// "beam": the grid's size, the passed fraction of its cells in the stop, that relative to the
// axis's, and each clipping row's cells ("clippedBy": row -> cells).
void WriteBeam(const AnalysisPages& pages, nlohmann::ordered_json& analysis) {
    const BeamFootprint& beam = pages.beam;
    nlohmann::ordered_json json;
    json["grid"] = kBeamGrid;
    json["passedFraction"] = beam.traced ? Number(beam.passedFraction) : nullptr;
    json["relativeToAxis"] = beam.traced ? Number(beam.relativeToAxis) : nullptr;
    // Made an object at once, so a beam that nothing clips gives {} and not null.
    nlohmann::ordered_json clipped = nlohmann::ordered_json::object();
    if (beam.traced) {
        for (int i = 0; i < beam.clipperCount; ++i) {
            // JSON keys are strings, hence the conversion: row 7 with 42 cells becomes "7": 42. A
            // row listed twice would keep only its last count.
            clipped[std::to_string(beam.clippers[i].row)] = beam.clippers[i].cells;
        }
    }
    json["clippedBy"] = clipped;
    analysis["beam"] = json;
}

void WriteField(const AnalysisPages& pages, nlohmann::ordered_json& analysis) {
    AddFieldJson(pages.field, analysis);
}

void WriteMtf(const AnalysisPages& pages, nlohmann::ordered_json& analysis) {
    AddMtfJson(pages.mtf, analysis);
}

}  // namespace

// The size is fixed by kAnalysisPageCount, so a new page needs an entry here, in page order: a
// missing one would be filled with a null pointer, which AnalysisPagesJson would call.
const std::array<PageReport, kAnalysisPageCount> kPageReports = {{
    {WriteSagittalFan},
    {WriteSpots},
    {WriteBeam},
    {WriteField},
    {WriteMtf},
}};

nlohmann::ordered_json AnalysisPagesJson(const AnalysisPages& pages) {
    nlohmann::ordered_json json = AnalysisJson(pages.image);
    // The writers assign by key, so a name already used by AnalysisJson or an earlier page would
    // be overwritten silently.
    for (const PageReport& page : kPageReports) page.write(pages, json);
    return json;
}
