#pragma once

#include <array>

#include "analysis/film_format.h"
#include "analysis/traced_lens.h"
#include "geometry/point.h"
#include "lens/lens_system.h"
#include "trace/ray_path.h"

// How good the image of one object point is, for the lens as it stands: the analysis fan
// traced exactly from the object point to the film, its blur and best focus, and the
// photographer's first-order numbers. Lengths in mm unless a name says um; angles in degrees.

constexpr int kAnalysisRays = 24;
constexpr float kFrameHalfDiagonalMm = 21.633308f;  // of a 36 x 24 mm frame
constexpr float kDefaultCocMm = 0.03f;              // for a 36 x 24 mm frame

// One ray of the analysis fan.
struct AnalysisRay {
    float pupil = 0.0f;       // relative pupil coordinate, +1 at the top of the pupil
    bool aimed = false;       // its aim at the stop converged (otherwise: its first aim)
    bool passed = false;      // reached the film
    float filmHeight = 0.0f;  // where it crosses the film, relative to the ray origin (passed)
    float slope = 0.0f;       // dy/dz as it leaves the lens (passed)
    int blockedBy = 0;        // file row (1 at the front) of what stopped it; 0 when passed,
                              // or when it left the lens with no finite end
};

// Why an analysis has no result.
enum class AnalysisFailure {
    None,
    NoStop,            // the lens has no stop: nothing to aim at
    NoEntrancePupil,   // the stop has no finite image in object space
    NoChiefRay,        // no ray from the ray origin crosses the stop's centre and leaves the lens
    NoObjectPoint,     // the chief ray never meets the focused object plane
    NoRayReachesFilm,  // the fan was traced, and every ray of it was stopped
};

// The words for a failure, as the panel and the report give them; "" for None.
const char* AnalysisFailureText(AnalysisFailure failure);

struct ImageAnalysis {
    // True when the fan was traced and at least one of its rays reached the film; failure says
    // why not.
    bool valid = false;
    AnalysisFailure failure = AnalysisFailure::None;
    // The fan was traced (valid, or every ray was stopped): the fields of the fan, the object
    // point and the pupils are meaningful (possibly not a number where noted).
    bool hasFan = false;
    Point objectPoint;        // where the ray origin's chief ray meets z = objectDistance
    float chiefSlope = 0.0f;  // dy/dz of that chief ray in object space (NaN without a fan)
    Point entrancePupil;      // near-axis: y the signed radius, z the position
    Point exitPupil;          // near-axis, of the stop as sized now
    int stopRow = 0;          // file row of the stop
    std::array<AnalysisRay, kAnalysisRays> fan{};
    int raysPassed = 0;
    int raysAimed = 0;
    float rmsBlurUm = 0.0f;         // about the passing rays' mean; NaN with none passing
    float blurDiameterUm = 0.0f;    // largest minus smallest film height; NaN with none
    float bestFocusShiftMm = 0.0f;  // least-RMS film position minus imageZ; NaN below 2 rays

    float magnification = 0.0f;  // lateral, at the focused distance (negative: inverted)
    // The cone of light that forms the image, from the near-axis exit pupil; with the depth of
    // field below, not a number unless valid.
    float workingFStop = 0.0f;   // exit pupil's distance to the film over its diameter
    float fieldAngleDeg = 0.0f;  // of the ray origin's chief ray; NaN when it is clipped or none
    int fieldClippedBy = 0;      // file row of the rim that clips that chief ray; 0 when none

    FilmFormat format;            // the angle of view is measured on
    float angleOfViewDeg = 0.0f;  // twice the angle of the corner's chief ray; NaN when clipped
    // The corner is out of reach: its chief ray is clipped by the rim of angleOfViewClippedBy
    // (a file row), or, with that 0, there is no chief ray from the corner at all.
    bool cornerClipped = false;
    int angleOfViewClippedBy = 0;
    float coveredImageHeightMm = 0.0f;  // largest film height up to the corner that passes
    float coveredAngleDeg = 0.0f;       // twice that chief ray's angle (NaN: nothing passes)

    float cocMm = kDefaultCocMm;  // circle of confusion the depth of field is for
    float nearLimitMm = 0.0f;     // object positions, as objectDistance
    float farLimitMm = 0.0f;      // +infinity past the hyperfocal distance
    float hyperfocalMm = 0.0f;
};

// Scratch space the analysis reuses, so that analysing every frame allocates nothing after the
// first time (for lenses of up to RayPath::kInlineCapacity surfaces, none at all).
struct AnalysisScratch {
    TracedLens traced;
};

// The analysis fan of a given object point, aimed and traced as AnalyzeImage's fan is: what the
// colour analysis traces through the lens at each wavelength from the d-line's object point.
struct ObjectFan {
    // The fan was traced: the lens has a stop and an entrance pupil, and a ray from the object
    // point crosses the stop's centre (the chief ray); failure says why not. Some of its rays may
    // have been stopped.
    bool hasFan = false;
    AnalysisFailure failure = AnalysisFailure::None;
    Point entrancePupil;  // near-axis: y the signed radius, z the position
    Ray chiefRay;         // the chief ray where it starts, aimed with every clear aperture ignored
    std::array<AnalysisRay, kAnalysisRays> fan{};
    int raysPassed = 0;
    int raysAimed = 0;
    float rmsBlurUm = 0.0f;  // as ImageAnalysis's: NaN with no ray passing
    float blurDiameterUm = 0.0f;
    float bestFocusShiftMm = 0.0f;  // least-RMS film position minus filmZ; NaN below 2 rays
};

// Analyses the lens as it stands with the fan's reference at rayOrigin (on the film plane
// z = imageZ), a circle of confusion of cocMm and the angle of view on `format`. Reads the four
// cardinal-point fields, which must hold the whole lens's values (as after every frame's
// recomputation). The lens is left exactly as it was: element order, flags, indices and every
// field. Writes all of result.
//
// The ray origin's chief ray (chief_ray.h) gives the object point and the field angle; each fan
// ray is aimed from the object point (fan_aiming.h) to cross the stop's plane at
// (D/2)·(1 − (2k + 1)/24), D the stop's diameter, then traced with the clear apertures.
void AnalyzeImage(LensSystem& lens, const Point& rayOrigin, float cocMm, AnalysisScratch& scratch,
                  ImageAnalysis& result, const FilmFormat& format = kFilmFormats[0]);

// Aims the analysis fan of `lens` from objectPoint at the stop as sized and traces it to the film
// plane z = filmZ, each film height relative to referenceY; the chief ray's aim starts along the
// object-space slope chiefSlopeGuess (dy/dz; not a number: toward the entrance pupil's centre).
// The lens is left exactly as it was. Writes all of result.
void AnalyzeObjectFan(LensSystem& lens, const Point& objectPoint, double chiefSlopeGuess,
                      double filmZ, double referenceY, AnalysisScratch& scratch, ObjectFan& result);
