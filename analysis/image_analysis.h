#pragma once

#include <array>

#include "geometry/point.h"
#include "lens/lens_system.h"
#include "trace/ray_path.h"

// How good the image of one object point is, for the lens as it stands: the analysis fan
// traced exactly from the object point to the film, its blur and best focus, and the
// photographer's first-order numbers. Lengths in mm unless a name says um; angles in degrees.

constexpr int kAnalysisRays = 24;
constexpr float kFrameHalfDiagonalMm = 21.633308f;  // of a 36 x 24 mm frame
constexpr float kDefaultCocMm = 0.03f;

// One ray of the analysis fan.
struct AnalysisRay {
    float pupil = 0.0f;       // relative pupil coordinate, +1 at the top of the pupil
    bool passed = false;      // reached the film
    float filmHeight = 0.0f;  // where it crosses the film, relative to the ray origin (passed)
    float slope = 0.0f;       // dy/dz as it leaves the lens (passed)
    int blockedBy = 0;        // file row (1 at the front) of what stopped it; 0 when passed,
                              // or when it left the lens with no finite end
};

struct ImageAnalysis {
    // The fan exists only when the entrance pupil could be found; every other field below is
    // then meaningful (possibly not a number where noted).
    bool valid = false;
    Point objectPoint;    // conjugate of the ray origin, at z = objectDistance
    Point entrancePupil;  // y the signed radius, z the position
    int stopRow = 0;      // file row of the stop
    std::array<AnalysisRay, kAnalysisRays> fan{};
    int raysPassed = 0;
    float rmsBlurUm = 0.0f;         // about the passing rays' mean; NaN with none passing
    float blurDiameterUm = 0.0f;    // largest minus smallest film height; NaN with none
    float bestFocusShiftMm = 0.0f;  // least-RMS film position minus imageZ; NaN below 2 rays

    float magnification = 0.0f;   // lateral, at the focused distance (negative: inverted)
    float workingFStop = 0.0f;    // exit pupil's distance to the film over its diameter
    float fieldAngleDeg = 0.0f;   // of the chief ray from the ray origin; NaN when blocked
    float angleOfViewDeg = 0.0f;  // twice that of the chief ray from the frame's corner
    float cocMm = kDefaultCocMm;  // circle of confusion the depth of field is for
    float nearLimitMm = 0.0f;     // object positions, as objectDistance
    float farLimitMm = 0.0f;      // +infinity past the hyperfocal distance
    float hyperfocalMm = 0.0f;
};

// Scratch space the analysis reuses, so that analysing every frame allocates nothing after the
// first time (for lenses of up to RayPath::kInlineCapacity surfaces, none at all).
struct AnalysisScratch {
    RayPath path;
    RayPath retrace;
};

// Analyses the lens as it stands with the fan's reference at rayOrigin (on the film plane
// z = imageZ) and a circle of confusion of cocMm. Reads the four cardinal-point fields, which
// must hold the whole lens's values (as after every frame's recomputation). The lens is left
// exactly as it was: element order, flags, indices and every field. Writes all of result.
void AnalyzeImage(LensSystem& lens, const Point& rayOrigin, float cocMm, AnalysisScratch& scratch,
                  ImageAnalysis& result);
