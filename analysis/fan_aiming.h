#pragma once

#include <array>

#include "geometry/point.h"
#include "trace/lens_sequence.h"
#include "trace/stop_aiming.h"

// The rays of the analysis fan: kAnalysisRays rays from an object point, ray k aimed (StopAimer,
// every clear aperture ignored) to cross the stop's plane at (D/2)·(1 − (2k + 1)/24) from the
// axis along y (the meridional fan) or along x (the sagittal fan), D the stop's diameter, then
// traced with the clear apertures (the stop's rim open: every target lies inside it) to the film.

constexpr int kAnalysisRays = 24;

// One ray of a fan.
struct AnalysisRay {
    float pupil = 0.0f;       // relative pupil coordinate, +1 at the top (or right) of the pupil
    bool aimed = false;       // its aim at the stop converged (otherwise it does not pass)
    bool passed = false;      // reached the film
    float filmHeight = 0.0f;  // y where it crosses the film, relative to the reference (passed)
    float filmX = 0.0f;       // x there, relative to the reference (passed; 0 on a meridional fan)
    float slope = 0.0f;       // dy/dz as it leaves the lens (passed)
    int blockedBy = 0;        // file row (1 at the front) of what stopped it; 0 when passed,
                              // or when it left the lens with no finite end
};

using AnalysisFan = std::array<AnalysisRay, kAnalysisRays>;

// Which way across the pupil a fan runs.
enum class FanAxis {
    Meridional,  // along y, in the plane of the object point and the axis
    Sagittal,    // along x, across that plane
};

// The relative pupil coordinate of fan ray k: 1 − (2k + 1)/24, +1 at the top.
double FanPupil(int k);

// Aims and traces the fan from the aimer's object point through `fromObject` (the sequence the
// aimer was made for, from the object side) to the film plane z = filmZ, each landing relative
// to `reference`. The aimer keeps the last ray found, so each ray starts from its neighbour.
// Writes every ray of fan and returns how many were aimed.
int TraceAnalysisFan(const LensSequence& fromObject, StopAimer& aimer, FanAxis axis, double filmZ,
                     const PointD& reference, AnalysisFan& fan);
