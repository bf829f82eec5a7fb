/*
 * MakeAbbeModel solves once for the two Cauchy coefficients, so that Index only has to evaluate a
 * quadratic in 1/λ². NormalPartialDispersion supplies the second of its two conditions, which a
 * glass known by nd and vd alone lacks.
 */
#include "dispersion/abbe_model.h"

#include "dispersion/wavelengths.h"

namespace {

// u = 1/λ², λ in µm.
double InverseSquare(double wavelengthUm) { return 1.0 / (wavelengthUm * wavelengthUm); }

double InverseSquareAt(double wavelengthNm) { return InverseSquare(Micrometres(wavelengthNm)); }

}  // namespace

double AbbeModel::Index(double wavelengthUm) const {
    const double u = InverseSquare(wavelengthUm);
    // Converted just as a caller converts kDLineNm, so at the d-line both differences are exactly
    // 0 and nd comes back unrounded.
    const double ud = InverseSquareAt(kDLineNm);
    return nd + b * (u - ud) + c * (u * u - ud * ud);
}

double NormalPartialDispersion(double vd) { return 0.6438 - 0.001682 * vd; }

AbbeModel MakeAbbeModel(double nd, double vd) {
    // nF − nC and ng − nF are linear in B and C: two equations, solved by Cramer's rule.
    const double uF = InverseSquareAt(kFLineNm);
    const double uC = InverseSquareAt(kCLineNm);
    const double ug = InverseSquareAt(kGLineNm);
    const double a11 = uF - uC;
    const double a12 = uF * uF - uC * uC;
    const double a21 = ug - uF;
    const double a22 = ug * ug - uF * uF;
    // For nd = 1.5168 and vd = 64.17, fc is about 0.00805 and gf 0.536 times that, about 0.00432.
    const double fc = (nd - 1.0) / vd;
    const double gf = NormalPartialDispersion(vd) * fc;
    // Depends on the spectral lines alone (about 5.8), so no glass makes the system singular.
    const double det = a11 * a22 - a12 * a21;
    AbbeModel model;
    model.nd = nd;
    model.vd = vd;
    model.b = (fc * a22 - a12 * gf) / det;
    model.c = (a11 * gf - a21 * fc) / det;
    return model;
}
