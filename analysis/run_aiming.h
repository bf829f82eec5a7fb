#pragma once

#include "trace/stop_aiming.h"

// Rays aimed at runs of points of the stop that follow a smooth curve: the rays of a fan along
// one line, of a ring of a hexapolar grid, of a row of a square grid. Along such a run the rays'
// crossings of the first row's vertex plane (the aimer's unknowns, AimedRay::u, v) change
// smoothly with the point's place t on the curve (its distance along the line, its angle on the
// ring), so each ray's first try is extrapolated in t from the run's last rays found (linearly
// from two, quadratically from three), which lands nearer than a start moved to first order
// from the last ray alone. The aimer's tolerance still decides: every ray found crosses the stop
// within it of its point.

// How near a ray of a fan or a grid must land to its stop point, as a fraction of the stop's
// radius (StopAimer's relativeTolerance): 1e-6, 10 nm on a 20 mm stop. A ray that far off its
// point lands on the film within its transverse aberration's slope times that (well under a
// nanometre on every bundled lens), and its pupil coordinate is off by 1e-6; the looser
// tolerance saves about a trace to the stop per ray against the aimer's default of 1e-9.
constexpr double kRunAimTolerance = 1e-6;

class RunAimer {
public:
    explicit RunAimer(StopAimer& aimer) : aimer_(aimer) {}

    // The next point does not continue the run of the points before it.
    void StartRun() { found_ = 0; }

    // Aims at (x, y), the next point of the run, at place t along it (StopAimer::Aim's
    // contract). A point that is not found breaks the run.
    bool Aim(double x, double y, double t, AimedRay& aimed);

private:
    StopAimer& aimer_;
    int found_ = 0;  // rays of the current run found in a row, up to 3
    // Theirs, latest first: place along the run and crossing of the first vertex plane.
    double t_[3] = {}, u_[3] = {}, v_[3] = {};
};
