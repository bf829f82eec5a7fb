#pragma once

#include "geometry/point.h"
#include "lens/lens_system.h"

// Which pupil: the stop imaged by the elements in front of it (the entrance pupil, the stop as
// the object sees it) or by those behind it (the exit pupil, as the film sees it).
enum class PupilSide { Entrance, Exit };

// The index of the medium the stop sits in: that of the medium a ray enters crossing the nearest
// surface before the stop in list order (the same in either order of the list), or 1 (air) when
// no surface lies before it or the lens has no stop.
float StopMediumIndex(const LensSystem& lens);

// The stop imaged through the elements on one side of it by a near-axis ray. The ray runs through
// the stop's centre at a slope of 0.001 in the stop's medium, starting on its own line 1 mm short
// of the stop (so that a surface in the stop's own plane still refracts it), and is traced out
// through that side's elements alone, the stop's rim left open. Where it crosses the axis,
// extended back, is the pupil's position; the stop's radius times n·u/u' (n the stop's medium, u
// and u' the slopes before and after, air outside the lens) is its signed radius. With no
// element on that side that refracts the ray, the stop is its own pupil. Writes pupil (x 0, y
// the signed radius, z the position) and returns true; false, writing nothing, when there is no
// stop, the ray is blocked, or it gives no finite image. Leaves the element order, every flag
// and every field as they were.
bool NearAxisPupil(LensSystem& lens, PupilSide side, Point& pupil);
