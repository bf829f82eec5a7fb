#include "lens/asphere.h"

#include <cmath>

bool Asphere::IsSphere() const {
    if (conic != 0.0f) return false;
    for (const float a : terms) {
        if (a != 0.0f) return false;
    }
    return true;
}

double AsphereCurvature(float radius) { return radius == 0.0f ? 0.0 : 1.0 / double(radius); }

namespace {

// The polynomial A2·r² + … + A16·r¹⁶ and its slope factor 2·A2 + 4·A4·r² + … + 16·A16·r¹⁴, by
// Horner's rule in r².
void Polynomial(const Asphere& a, double rho2, double& value, double& slope) {
    double v = 0.0;
    double s = 0.0;
    for (int i = Asphere::kTermCount - 1; i >= 0; --i) {
        v = v * rho2 + double(a.terms[i]);
        s = s * rho2 + double(2 * (i + 1)) * double(a.terms[i]);
    }
    value = v * rho2;
    slope = s;
}

}  // namespace

bool AsphereSag(double curvature, const Asphere& asphere, double rho2, double& sag) {
    const double c = curvature;
    const double q = 1.0 - (1.0 + double(asphere.conic)) * c * c * rho2;
    if (!(q >= 0.0)) return false;
    double poly = 0.0;
    double polySlope = 0.0;
    Polynomial(asphere, rho2, poly, polySlope);
    sag = c * rho2 / (1.0 + std::sqrt(q)) + poly;
    return true;
}

bool AsphereSagAndSlope(double curvature, const Asphere& asphere, double rho2, double& sag,
                        double& slope) {
    const double c = curvature;
    const double q = 1.0 - (1.0 + double(asphere.conic)) * c * c * rho2;
    if (!(q > 0.0)) return false;
    const double root = std::sqrt(q);
    double poly = 0.0;
    double polySlope = 0.0;
    Polynomial(asphere, rho2, poly, polySlope);
    sag = c * rho2 / (1.0 + root) + poly;
    slope = c / root + polySlope;
    return true;
}
