#include "analysis/fan_aiming.h"

#include <cmath>

#include "analysis/chief_ray.h"
#include "analysis/run_aiming.h"

double FanPupil(int k) { return 1.0 - (2.0 * k + 1.0) / kAnalysisRays; }

int TraceAnalysisFan(const LensSequence& fromObject, StopAimer& aimer, FanAxis axis, double filmZ,
                     const PointD& reference, AnalysisFan& fan) {
    const double stopRadius = 0.5 * fromObject[fromObject.StopIndex()].aperture;
    int aimedRays = 0;
    RunAimer run(aimer);  // the targets are evenly spaced along the fan
    for (int k = 0; k < kAnalysisRays; ++k) {
        AnalysisRay& r = fan[k];
        const double pupil = FanPupil(k);
        r = AnalysisRay{};
        r.pupil = static_cast<float>(pupil);
        const double target = pupil * stopRadius;
        AimedRay aimed;
        r.aimed =
            axis == FanAxis::Meridional ? run.Aim(0.0, target, aimed) : run.Aim(target, 0.0, aimed);
        if (r.aimed) ++aimedRays;
        // A ray whose aim does not converge goes along the nearest ray tried; it is almost always
        // one that no real ray can be, and a rim stops it.
        SkewTrace trace;
        if (!TraceAimedRay(fromObject, aimed, r.aimed, trace)) {
            r.blockedBy = trace.blockedRow;
            continue;
        }
        const PointD film = PointAtZ(trace.ray, filmZ);
        if (!IsFinite(film)) continue;  // it left the lens with no finite end: "the exit", 0
        r.passed = true;
        r.filmHeight = static_cast<float>(film.y - reference.y);
        r.filmX = static_cast<float>(film.x - reference.x);
        r.slope = static_cast<float>(trace.ray.direction.y / trace.ray.direction.z);
    }
    return aimedRays;
}
