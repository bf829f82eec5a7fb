/*
 * Evaluates a surface's sag, and on request its slope factor, in double for both scalar types. A
 * caller turns the radius into a curvature, then passes it with the squared height; both sag
 * functions add the polynomial to the conic base.
 */
#include "lens/asphere.h"

#include <cmath>

template <typename T>
bool AsphereT<T>::IsSphere() const {
    if (conic != T(0)) return false;
    for (const T a : terms) {
        if (a != T(0)) return false;
    }
    return true;
}

template <typename T>
double AsphereCurvature(T radius) {
    return radius == T(0) ? 0.0 : 1.0 / double(radius);
}

namespace {

// The polynomial A2·r² + … + A16·r¹⁶ and its slope factor 2·A2 + 4·A4·r² + … + 16·A16·r¹⁴, by
// Horner's rule in r².
template <typename T>
void Polynomial(const AsphereT<T>& a, double rho2, double& value, double& slope) {
    double v = 0.0;
    double s = 0.0;
    // With A2 = 1, A4 = 2 and rho2 = 3, v runs 2, then 7, and the final factor gives 21; s runs 8,
    // then 26.
    for (int i = AsphereT<T>::kTermCount - 1; i >= 0; --i) {
        v = v * rho2 + double(a.terms[i]);
        s = s * rho2 + double(2 * (i + 1)) * double(a.terms[i]);
    }
    value = v * rho2;
    slope = s;
}

}  // namespace

template <typename T>
bool AsphereSag(double curvature, const AsphereT<T>& asphere, double rho2, double& sag) {
    const double c = curvature;
    const double q = 1.0 - (1.0 + double(asphere.conic)) * c * c * rho2;
    // Written as a negation so that a NaN q is refused too. q = 0 passes: c = 0.5, k = 0, rho2 = 4
    // gives sag 2.
    if (!(q >= 0.0)) return false;
    double poly = 0.0;
    double polySlope = 0.0;
    Polynomial(asphere, rho2, poly, polySlope);
    sag = c * rho2 / (1.0 + std::sqrt(q)) + poly;
    return true;
}

template <typename T>
bool AsphereSagAndSlope(double curvature, const AsphereT<T>& asphere, double rho2, double& sag,
                        double& slope) {
    const double c = curvature;
    const double q = 1.0 - (1.0 + double(asphere.conic)) * c * c * rho2;
    // Zero is refused here because the slope divides by root.
    if (!(q > 0.0)) return false;
    const double root = std::sqrt(q);
    double poly = 0.0;
    double polySlope = 0.0;
    Polynomial(asphere, rho2, poly, polySlope);
    sag = c * rho2 / (1.0 + root) + poly;
    // The base's derivative c·r / root is already divided by r, so the axis needs no special case.
    slope = c / root + polySlope;
    return true;
}

#define KAVOPTIC_INSTANTIATE_ASPHERE(T)                                    \
    template struct AsphereT<T>;                                           \
    template double AsphereCurvature(T);                                   \
    template bool AsphereSag(double, const AsphereT<T>&, double, double&); \
    template bool AsphereSagAndSlope(double, const AsphereT<T>&, double, double&, double&);
KAVOPTIC_INSTANTIATE_ASPHERE(float)
KAVOPTIC_INSTANTIATE_ASPHERE(double)
#undef KAVOPTIC_INSTANTIATE_ASPHERE
