#include "analysis/stop_grid.h"

#include "analysis/chief_ray.h"
#include "analysis/run_aiming.h"

void TraceStopGrid(const LensSequence& fromObject, StopAimer& aimer, const StopGridPoint* points,
                   std::size_t count, double filmZ, GridRay* rays) {
    RunAimer run(aimer);
    for (std::size_t i = 0; i < count; ++i) {
        const StopGridPoint& p = points[i];
        GridRay& r = rays[i];
        r = GridRay{};
        if (p.newRun) run.StartRun();
        AimedRay aimed;
        r.aimed = run.Aim(p.x, p.y, p.t, aimed);
        SkewTrace trace;
        if (!TraceAimedRay(fromObject, aimed, r.aimed, trace)) {
            r.blockedBy = trace.blockedRow;
            continue;
        }
        if (!r.aimed) {
            // The nearest ray tried crosses the stop elsewhere: it is no ray of the grid. The
            // point lies beyond what the object's light reaches, cut off by the row where the
            // rays tried ran out of the lens (0 when none did).
            r.blockedBy = aimed.blockedRow;
            continue;
        }
        const PointD film = PointAtZ(trace.ray, filmZ);
        if (!IsFinite(film)) continue;  // no finite end: blocked by "the exit", 0
        r.passed = true;
        r.film = film;
        r.direction = trace.ray.direction;
    }
}
