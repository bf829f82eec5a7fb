/*
 * Parses a glass's formula from two text columns and evaluates it as n² at a wavelength, taking
 * the root last. Both functions work on locals and write their output only on success, so a
 * caller's value survives a failure.
 */
#include "dispersion/dispersion_formula.h"

#include <cmath>
#include <cstdlib>

bool DispersionFormula::Index(double wavelengthUm, double& n) const {
    if (kind < 1 || kind > 3 || count < 1) return false;
    const double* c = coefficients.data();
    const double l2 = wavelengthUm * wavelengthUm;
    double n2 = kind == 3 ? c[0] : 1.0 + c[0];
    // With count 7 the pairs start at i = 1, 3 and 5; c[0] was used above.
    for (int i = 1; i + 1 < count; i += 2) {
        switch (kind) {
            case 1:
                n2 += c[i] * l2 / (l2 - c[i + 1] * c[i + 1]);
                break;
            case 2:
                n2 += c[i] * l2 / (l2 - c[i + 1]);
                break;
            default:
                n2 += c[i] * std::pow(wavelengthUm, c[i + 1]);
                break;
        }
    }
    // Written as a negation so that NaN fails too; a pole's infinity is caught by isfinite.
    if (!(n2 > 0.0) || !std::isfinite(n2)) return false;
    n = std::sqrt(n2);
    return true;
}

bool ParseDispersionFormula(const std::string& kind, const std::string& coefficients,
                            DispersionFormula& formula) {
    DispersionFormula read;
    if (kind == "1" || kind == "2" || kind == "3") {
        read.kind = kind[0] - '0';
    } else {
        return false;
    }
    const char* at = coefficients.c_str();
    while (true) {
        char* end = nullptr;
        const double value = std::strtod(at, &end);
        // strtod consumed nothing: either the end of the text or something that is not a number,
        // told apart below.
        if (end == at) break;
        if (!std::isfinite(value) || read.count == DispersionFormula::kMaxCoefficients)
            return false;
        read.coefficients[static_cast<std::size_t>(read.count++)] = value;
        at = end;
    }
    while (*at == ' ' || *at == '\t' || *at == '\r') ++at;
    // An even count means half a pair, or 0 for an empty column.
    if (*at != '\0' || read.count % 2 == 0) return false;
    formula = read;
    return true;
}
