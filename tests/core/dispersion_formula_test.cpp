// The glass table's dispersion formulas as the table reader takes them: each of the three forms
// against the formula written out in the test, two glasses against their makers' published
// indices, and every formula of the table against its own row's nd and Vd.
#include "dispersion/dispersion_formula.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dispersion/glass_table.h"
#include "tests/support/reference_dispersion.h"
#include "tests/support/test_paths.h"

namespace {

GlassTable Shipped() {
    GlassTable table;
    EXPECT_TRUE(table.Load(SourcePath("glass/optical_glass.tsv")));
    return table;
}

double Index(const Glass& g, double um) {
    double n = std::nan("");
    EXPECT_TRUE(g.formula.Index(um, n)) << g.name << " at " << um;
    return n;
}

double Sq(double x) { return x * x; }

// One glass of each formula, its coefficients as the table lists them, written out here term by
// term: fused silica (Malitson's Sellmeier, formula 1), Schott N-BK7 (Sellmeier with the squares
// of the resonances given, formula 2), Hoya TAF3 (the polynomial in even powers, formula 3).
TEST(DispersionFormula, EachFormOfTheTableAgreesWithTheFormulaWrittenOutAtThreeWavelengths) {
    const GlassTable table = Shipped();
    const struct Case {
        const char* catalogue;
        const char* name;
        int formula;
        double (*n)(double um);
    } cases[] = {
        {"MISC", "SILICA", 1,
         [](double l) {
             const double l2 = l * l;
             return std::sqrt(1 + 0.6961663 * l2 / (l2 - Sq(0.0684043)) +
                              0.4079426 * l2 / (l2 - Sq(0.1162414)) +
                              0.8974794 * l2 / (l2 - Sq(9.896161)));
         }},
        {"SCHOTT", "N-BK7", 2,
         [](double l) {
             const double l2 = l * l;
             return std::sqrt(1 + 1.03961212 * l2 / (l2 - 0.00600069867) +
                              0.231792344 * l2 / (l2 - 0.0200179144) +
                              1.01046945 * l2 / (l2 - 103.560653));
         }},
        {"HOYA", "TAF3", 3,
         [](double l) {
             return std::sqrt(3.1743707 - 0.014110466 * std::pow(l, 2) +
                              0.028862637 * std::pow(l, -2) + 3.355949e-05 * std::pow(l, -4) +
                              8.0422109e-05 * std::pow(l, -6) - 2.8956744e-06 * std::pow(l, -8));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Glass* g = table.FindIn(c.name, c.catalogue);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->formula.kind, c.formula);
        for (const double um : {0.4358343, 0.546074, 0.7065188}) {
            EXPECT_NEAR(Index(*g, um), c.n(um), 1e-13) << um << " um";
        }
    }
}

// Schott's data sheet of N-BK7 (nF 1.52238, nd 1.51680, nC 1.51432, ng 1.52668) and Malitson's
// fused silica at the helium-neon line (1.45702), to their five decimals.
TEST(DispersionFormula, GivesTheMakersPublishedIndices) {
    const GlassTable table = Shipped();
    const Glass* bk7 = table.FindIn("N-BK7", "SCHOTT");
    ASSERT_NE(bk7, nullptr);
    EXPECT_NEAR(Index(*bk7, reference::kF / 1000), 1.52238, 6e-6);
    EXPECT_NEAR(Index(*bk7, reference::kD / 1000), 1.51680, 6e-6);
    EXPECT_NEAR(Index(*bk7, reference::kC / 1000), 1.51432, 6e-6);
    EXPECT_NEAR(Index(*bk7, reference::kG / 1000), 1.52668, 6e-6);
    const Glass* silica = table.FindIn("SILICA", "MISC");
    ASSERT_NE(silica, nullptr);
    EXPECT_NEAR(Index(*silica, 0.6328), 1.45702, 6e-6);
}

// Every glass the table gives a formula for, read by the program and evaluated by the test's own
// formulas from the test's own reading of the file: the same index at F, d and C, and the row's
// nd and Vd from them (the table's data-sheet values agree with its formulas to 4e-5 in nd, but
// for Schott's BOROFLOAT33, whose sheet rounds nd to 1.471, and to 1 % in Vd).
TEST(DispersionFormula, EveryFormulaOfTheTableGivesItsRowsNdAndVd) {
    const GlassTable table = Shipped();
    const std::vector<reference::TableGlass> rows =
        reference::ReadGlassTable(SourcePath("glass/optical_glass.tsv"));
    ASSERT_EQ(rows.size(), table.glasses().size());
    int withFormula = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const reference::TableGlass& r = rows[i];
        const Glass& g = table.glasses()[i];
        SCOPED_TRACE(r.catalogue + " " + r.name);
        ASSERT_EQ(g.name, r.name);
        EXPECT_EQ(g.formula.kind, r.formula);
        if (r.formula == 0) continue;
        ++withFormula;
        double n[3];
        const double nm[3] = {reference::kF, reference::kD, reference::kC};
        for (int k = 0; k < 3; ++k) {
            n[k] = Index(g, nm[k] / 1000);
            EXPECT_NEAR(n[k], reference::FormulaIndex(r.formula, r.coefficients, nm[k] / 1000),
                        1e-12);
        }
        EXPECT_NEAR(n[1], r.nd, r.name == "BOROFLOAT33" ? 5e-4 : 4e-5);
        EXPECT_NEAR((n[1] - 1) / (n[0] - n[2]), r.vd, 0.01 * r.vd);
    }
    EXPECT_EQ(withFormula, 1690 - 53);  // 51 LZOS glasses and 2 Schott ones come without
}

TEST(DispersionFormula, AGlassWithoutAFormulaHasNoIndex) {
    const GlassTable table = Shipped();
    const Glass* g = table.FindIn("BK10", "LZOS");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->formula.kind, 0);
    double n = 7.0;
    EXPECT_FALSE(g->formula.Index(0.5875618, n));
    EXPECT_EQ(n, 7.0);
}

TEST(ParseDispersionFormula, TakesTheTablesFormsAndRefusesAnythingElse) {
    const struct Case {
        const char* kind;
        const char* coefficients;
        bool taken;
        int count;
    } cases[] = {
        {"1", "0.0 0.6961663 0.0684043", true, 3},
        {"3", "2.4 -0.01 2.0 0.017 -2.0\r", true, 5},
        {"2", "0.0 1.0", false, 0},         // not c0 and whole pairs
        {"4", "0.0 1.0 0.01", false, 0},    // no such formula
        {"", "", false, 0},                 // the table's glasses without one
        {"1", "0.0 1.0 nan", false, 0},     // not finite
        {"1", "0.0 1.0 0.01 x", false, 0},  // not a number
        {"1", "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18", false, 0},  // too many
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " / " + c.coefficients);
        DispersionFormula f;
        f.kind = 9;
        EXPECT_EQ(ParseDispersionFormula(c.kind, c.coefficients, f), c.taken);
        if (c.taken) {
            EXPECT_EQ(f.kind, c.kind[0] - '0');
            EXPECT_EQ(f.count, c.count);
        } else {
            EXPECT_EQ(f.kind, 9);  // left as it was
        }
    }
}

TEST(DispersionFormula, APoleOrANegativeSquareGivesNoIndex) {
    DispersionFormula f;
    ASSERT_TRUE(ParseDispersionFormula("1", "0.0 1.0 0.5", f));
    double n = 7.0;
    EXPECT_FALSE(f.Index(0.5, n));  // λ² equals the resonance's square
    ASSERT_TRUE(ParseDispersionFormula("3", "-1.0 0.0 2.0", f));
    EXPECT_FALSE(f.Index(0.5, n));  // n² = -1
    EXPECT_EQ(n, 7.0);
}

}  // namespace
