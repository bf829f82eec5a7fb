#pragma once

#include <vector>

#include "zmx/lens_rows.h"

// First-order (y-nu) traces through lens rows, object side first, in double precision: the
// numbers a conversion needs to size clear apertures and to state a focal length.

// A paraxial ray: its height at each row's vertex plane, and where it leaves the last row.
struct ParaxialRay {
    std::vector<double> heights;  // one per row
    double exitSlope = 0.0;       // u' behind the last row (in its medium)
    double exitIndex = 1.0;       // the medium behind the last row
};

// The curvature a paraxial ray sees at the row's vertex: 1 / radius, and for an asphere twice
// its r^2 term besides (its conic and higher terms bend only rays off the axis).
double ParaxialCurvature(const LensRow& row);

// Traces a ray that meets the first row at height y with slope u (in air in front of the lens):
// n'u' = nu - y (n' - n) c at each surface (c its ParaxialCurvature; a stop refracts nothing),
// y += u' t between rows.
ParaxialRay TraceParaxial(const std::vector<LensRow>& rows, double y, double u);

// Effective focal length -1 / (n'u') of a ray entering parallel at unit height; infinite for an
// afocal lens.
double ParaxialFocalLength(const std::vector<LensRow>& rows);

// Distance from the last row's vertex to the rear focal point (negative: in front of it).
double ParaxialBackFocus(const std::vector<LensRow>& rows);

// The first stop row, or rows.size().
std::size_t StopRow(const std::vector<LensRow>& rows);

// The sag toward the film (-z) of a sphere of that radius at height h: positive when the rim
// lies behind the vertex. Infinite when h is beyond the sphere.
double Sag(double radius, double h);

// The sag toward the film of the row's surface at height h, its asphere included; infinite
// beyond the conic's domain. 0 for a stop and a flat spherical row.
double RowSag(const LensRow& row, double h);
