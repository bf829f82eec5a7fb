#pragma once

#include <cstddef>

#include "geometry/ray.h"
#include "lens/lens_system.h"
#include "trace/ray_path.h"

// The lens in the orders and openings the analysis traces it in, copied from the lens as it
// stands, so that the lens itself is never changed. Copying into the same TracedLens again reuses
// its storage: after the first time nothing is allocated.
struct TracedLens {
    // The stored order (film side first), for rays from the film: with the clear apertures and
    // the stop open; with every rim open; with every rim open and only the elements between the
    // film and the stop (for aiming at the stop's plane).
    LensSystem fromFilm;
    LensSystem fromFilmOpen;
    LensSystem fromFilmToStop;
    // The front first, for rays from the object: with the clear apertures and the stop open (a
    // ray aimed inside the stop passes it, and its rim must not decide a ray that the trace's
    // stop test sees a little past a surface in the stop's own plane); with every rim open and
    // only the elements in front of the stop.
    LensSystem fromFront;
    LensSystem fromFrontToStop;

    std::size_t stopFromFront = 0;  // the stop's position in fromFront's list
    float stopZ = 0.0f;
    float stopRadius = 0.0f;
    int stopRow = 0;      // file row, 1 at the front
    float startZ = 0.0f;  // where rays from far objects start: in front of the front surface

    RayPath path;  // points of the last traced ray, for naming what stopped it
    RayPath retrace;
};

// Copies the lens, which must have a stop, into its traced forms.
void PrepareTracedLens(const LensSystem& lens, TracedLens& traced);

// The height at which a ray traced through `lens` (one of the ...ToStop forms) first crosses
// the plane z = planeZ: on the segment of its path that reaches the plane (a surface in the
// stop's own plane may bulge past it, so that the ray crosses the plane before the surface), or
// on its line ahead after the last surface. In double; false when the trace fails. path receives
// the trace's points.
bool HeightOnPlane(const LensSystem& lens, const Ray& ray, float planeZ, RayPath& path,
                   double& height);

// The file row (1 at the front) of the refracting surface that stopped a trace through `lens`
// which recorded `path` and was not stopped by a stop: the surface after the last one it
// crossed. 0 when it got past every surface. fromFront tells the list's order.
int BlockingRow(const LensSystem& lens, const RayPath& path, bool fromFront);
