#pragma once

#include <cstddef>

#include "geometry/point.h"
#include "geometry/vector.h"
#include "trace/lens_sequence.h"
#include "trace/stop_aiming.h"

// Grids of rays over the real stop from one object point, each ray aimed at its point of the
// stop's plane (StopAimer, the rims ignored, within its tolerance) and traced with the clear
// apertures to the film: the rays of the fans, the spot diagrams and the beam at the stop. The
// points come in runs along smooth curves (a ring of a hexapolar grid, a row of a square grid),
// and each ray after the first two of a run starts where the run's last rays extrapolate to
// (RunAimer).
//
// The lens is rotationally symmetric and every object point the panel analyses lies in the
// meridional plane x = 0, so the ray to the stop point (−x, y) is the mirror image of the ray to
// (x, y): a grid symmetric about x = 0 is traced over its half x ≥ 0 and mirrored.

// A point of the stop's plane, mm from the axis, and its place t along its run (RunAimer: its
// distance along a line, its angle on a ring); newRun when it does not continue the run of the
// points before it.
struct StopGridPoint {
    double x = 0.0, y = 0.0;
    double t = 0.0;
    bool newRun = false;
};

// One ray of a grid, traced to the film plane.
struct GridRay {
    bool aimed = false;   // the aimer found the ray to its point
    bool passed = false;  // found, and it reached the film with a finite landing point
    // What stopped it: the file row (1 at the front) whose rim it passed beyond, or that it
    // missed or was reflected at; 0 when it passed, or when it left the lens with no finite end.
    // A point the aimer finds no ray to is stopped where the nearest ray tried is, or, when the
    // rims pass that one, at the row where the rays tried ran out of the lens (0: none did).
    int blockedBy = 0;
    PointD film;        // where it crosses the film plane (passed)
    VectorD direction;  // its unit direction after the lens (passed)
};

// Aims and traces the rays to `count` points in their order, writing rays[0 .. count). The
// aimer must have been made for `fromObject` and the object point; the stop's rim is left open
// (every point of a grid over the stop lies inside it, or on its rim within the aimer's
// tolerance).
void TraceStopGrid(const LensSequence& fromObject, StopAimer& aimer, const StopGridPoint* points,
                   std::size_t count, double filmZ, GridRay* rays);
