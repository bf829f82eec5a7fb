#pragma once

#include "analysis/aim_solver.h"
#include "analysis/traced_lens.h"
#include "geometry/point.h"
#include "geometry/ray.h"

// Rays from an object point aimed at heights on the stop's plane: the rays of the analysis fan.
// A ray is named by its height on an aiming plane (the entrance pupil's) on its line from the
// object point, and aimed (aim_solver.h) with every clear aperture ignored until it crosses the
// stop's plane within AimTolerance of its target height.

// The ray from `object` through (aimY, aimZ), with a unit direction. It starts where that line
// crosses the plane z = startZ when the object lies farther out (the same ray, without the
// precision a far object point would cost), at the object point otherwise.
Ray RayFromObject(const Point& object, double aimY, double aimZ, float startZ);

// Aims the ray from `object` that crosses the stop's plane at stopHeight. guessY is the first
// aim on the plane z = aimZ, slope the first estimate of d(stop height)/d(aim), fallbackY an aim
// known to trace (the chief ray's), toward which a first aim that cannot be traced is pulled.
AimResult AimFromObject(TracedLens& traced, const Point& object, double aimZ, double guessY,
                        double slope, double fallbackY, double stopHeight, double tolerance);
