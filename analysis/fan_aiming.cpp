/*
 * Spreads targets over the stop along one axis, has TraceStopGrid aim and trace them in one batch,
 * then copies each result into the fan relative to the reference.
 */
#include "analysis/fan_aiming.h"

#include "analysis/stop_grid.h"

// Midpoints of 24 equal strips: k = 0 gives 23/24 and k = 23 gives -23/24, so no ray hits the rim
// or the centre.
double FanPupil(int k) { return 1.0 - (2.0 * k + 1.0) / kAnalysisRays; }

int TraceAnalysisFan(const LensSequence& fromObject, StopAimer& aimer, FanAxis axis, double filmZ,
                     const PointD& reference, AnalysisFan& fan) {
    const double stopRadius = 0.5 * fromObject[fromObject.StopIndex()].aperture;
    StopGridPoint points[kAnalysisRays];
    for (int k = 0; k < kAnalysisRays; ++k) {
        const double target = FanPupil(k) * stopRadius;  // one run of even steps
        points[k].x = axis == FanAxis::Sagittal ? target : 0.0;
        points[k].y = axis == FanAxis::Meridional ? target : 0.0;
        points[k].t = target;
        // Only the first point opens a run; the others continue it.
        points[k].newRun = k == 0;
    }
    GridRay rays[kAnalysisRays];
    TraceStopGrid(fromObject, aimer, points, kAnalysisRays, filmZ, rays);
    int aimedRays = 0;
    for (int k = 0; k < kAnalysisRays; ++k) {
        const GridRay& g = rays[k];
        AnalysisRay& r = fan[k];
        r = AnalysisRay{};
        r.pupil = static_cast<float>(FanPupil(k));
        r.aimed = g.aimed;
        r.passed = g.passed;
        r.blockedBy = g.blockedBy;
        aimedRays += g.aimed ? 1 : 0;
        // A blocked ray keeps zero heights and slope, so check passed before reading them.
        if (!g.passed) continue;
        r.filmHeight = static_cast<float>(g.film.y - reference.y);
        r.filmX = static_cast<float>(g.film.x - reference.x);
        r.slope = static_cast<float>(g.direction.y / g.direction.z);
    }
    return aimedRays;
}
