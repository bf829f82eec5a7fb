#pragma once

// The dispersion of a glass known only by its d-line index nd and Abbe number νd, as patent
// tables give them: a three-term Cauchy formula in u = 1/λ²,
//   n(λ) = nd + B·(u − u_d) + C·(u² − u_d²),
// fixed by three conditions: n = nd at the d-line, nF − nC = (nd − 1)/νd, and the partial
// dispersion P_g,F = (ng − nF)/(nF − nC) of a normal glass of that Abbe number,
// P_g,F = 0.6438 − 0.001682·νd (the normal line through the glasses K7 and F2). Two terms alone
// would give every glass the same partial dispersion, and so every achromat made of such glasses
// no secondary spectrum at all.
struct AbbeModel {
    double nd = 1.0;
    double vd = 0.0;
    double b = 0.0;  // µm²
    double c = 0.0;  // µm⁴

    // The index at the wavelength (µm); exactly nd at the d-line.
    double Index(double wavelengthUm) const;
};

// The normal line's partial dispersion P_g,F for an Abbe number.
double NormalPartialDispersion(double vd);

// The model for a glass of d-line index nd and Abbe number vd (vd > 0, nd > 1).
AbbeModel MakeAbbeModel(double nd, double vd);
