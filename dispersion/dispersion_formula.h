#pragma once

#include <array>
#include <string>

// A catalogue glass's dispersion formula, as glass/optical_glass.tsv numbers them, with λ in µm:
//   1 Sellmeier    n² = 1 + c0 + Σ c_i·λ² / (λ² − c_{i+1}²)
//   2 Sellmeier-2  n² = 1 + c0 + Σ c_i·λ² / (λ² − c_{i+1})
//   3 polynomial   n² = c0 + Σ c_i·λ^c_{i+1}
// the sums running over the pairs (c1, c2), (c3, c4), ...
struct DispersionFormula {
    static constexpr int kMaxCoefficients = 17;

    int kind = 0;   // 1, 2 or 3; 0 when the glass has no formula
    int count = 0;  // coefficients in use: c0 and whole pairs, so an odd number
    std::array<double, kMaxCoefficients> coefficients{};

    // The index at the wavelength (µm), in double. False, writing nothing, for a glass without
    // a formula, or where the formula gives no real index above 0 (a pole, n² ≤ 0).
    bool Index(double wavelengthUm, double& n) const;
};

// Reads the table's formula column (its number) and coefficient column (numbers separated by
// blanks). False, leaving `formula` as it was, for an unknown formula number, a coefficient that
// is not a finite number, or a count that is not c0 and whole pairs within kMaxCoefficients.
bool ParseDispersionFormula(const std::string& kind, const std::string& coefficients,
                            DispersionFormula& formula);
