/*
 * Computes first-order ray data and surface sags from lens rows. TraceParaxial carries one ray
 * through the rows, and focal length and back focus both come from its result for a ray entering
 * parallel at unit height. The sag functions work on the full surface shape instead.
 */
#include "zmx/paraxial_rows.h"

#include <cmath>
#include <limits>

double ParaxialCurvature(const LensRow& row) {
    if (row.isStop) return 0.0;
    double curvature = row.radius == 0.0 ? 0.0 : 1.0 / row.radius;
    if (row.aspheric) {
        if (const auto r2 = row.asphericTerms.find(1); r2 != row.asphericTerms.end()) {
            curvature += 2.0 * r2->second;
        }
    }
    return curvature;
}

ParaxialRay TraceParaxial(const std::vector<LensRow>& rows, double y, double u) {
    ParaxialRay ray;
    double n = 1.0;
    double nu = u;
    for (const LensRow& row : rows) {
        ray.heights.push_back(y);
        // A stop row stores index 0, so it must not replace n, which divides nu below. The ray
        // just crosses it.
        if (!row.isStop) {
            nu -= y * (row.index - n) * ParaxialCurvature(row);
            n = row.index;
        }
        y += nu / n * row.thickness;
    }
    ray.exitIndex = n;
    ray.exitSlope = nu / n;
    return ray;
}

double ParaxialFocalLength(const std::vector<LensRow>& rows) {
    const ParaxialRay ray = TraceParaxial(rows, 1.0, 0.0);
    const double nu = ray.exitSlope * ray.exitIndex;
    // For a surface of radius 50 into index 1.5, followed by a plane into air, nu is about -0.01
    // and the focal length about 100.
    return nu == 0.0 ? std::numeric_limits<double>::infinity() : -1.0 / nu;
}

double ParaxialBackFocus(const std::vector<LensRow>& rows) {
    if (rows.empty()) return 0.0;
    const ParaxialRay ray = TraceParaxial(rows, 1.0, 0.0);
    return -ray.heights.back() / ray.exitSlope;
}

std::size_t StopRow(const std::vector<LensRow>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].isStop) return i;
    }
    return rows.size();
}

double Sag(double radius, double h) {
    if (radius == 0.0) return 0.0;
    const double c = 1.0 / radius;
    const double root = 1.0 - c * c * h * h;
    if (root < 0.0) return std::numeric_limits<double>::infinity();
    // This form stays accurate for weak curvature, where subtracting nearly equal numbers would
    // lose digits. Radius 50 at height 30 gives 0.02 * 900 / 1.8 = 10.
    return c * h * h / (1.0 + std::sqrt(root));
}

double RowSag(const LensRow& row, double h) {
    if (row.isStop) return 0.0;
    if (!row.aspheric) return row.radius == kFlatRadius ? 0.0 : Sag(row.radius, h);
    double sag = 0.0;
    if (!AsphereSag(row.radius == 0.0 ? 0.0 : 1.0 / row.radius, RowAsphere(row), h * h, sag)) {
        return std::numeric_limits<double>::infinity();
    }
    return sag;
}
