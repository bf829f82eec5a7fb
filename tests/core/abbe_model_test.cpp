// The dispersion of a glass known only by nd and νd: exact to the definition of the Abbe number
// at F, d and C, on the normal line of partial dispersion at g, the same curve as the test's own
// solution of the three conditions, and within the stated error of real glasses of those numbers.
#include "dispersion/abbe_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dispersion/glass_table.h"
#include "lens/lens_system.h"
#include "tests/support/reference_dispersion.h"
#include "tests/support/test_paths.h"

namespace {

double At(const AbbeModel& m, double nm) { return m.Index(nm / 1000.0); }

TEST(AbbeModel, MeetsTheDefinitionAtFdCAndTheNormalLineAtG) {
    const struct {
        double nd, vd;
    } cases[] = {{1.5168, 64.17}, {1.62004, 36.37}, {1.84666, 23.88}, {1.497, 81.6}, {1.9, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nd) + "/" + std::to_string(c.vd));
        const AbbeModel m = MakeAbbeModel(c.nd, c.vd);
        EXPECT_EQ(At(m, reference::kD), c.nd);  // exactly the row's index
        const double fc = At(m, reference::kF) - At(m, reference::kC);
        EXPECT_NEAR(fc, (c.nd - 1) / c.vd, 1e-14);
        EXPECT_NEAR((At(m, reference::kG) - At(m, reference::kF)) / fc,
                    reference::NormalLinePgF(c.vd), 1e-11);
        for (double nm = 400; nm <= 700; nm += 25) {
            EXPECT_NEAR(At(m, nm), reference::AbbeIndex(c.nd, c.vd, nm), 1e-12) << nm << " nm";
        }
        // Normal dispersion: the index falls with the wavelength across the visible.
        EXPECT_GT(At(m, 400), At(m, 550));
        EXPECT_GT(At(m, 550), At(m, 700));
    }
}

// The normal line the model puts its glasses on is the one through Schott's K7 and F2, as their
// formulas in the glass table give them.
TEST(AbbeModel, TheNormalLinePassesThroughK7AndF2) {
    const std::vector<reference::TableGlass> table =
        reference::ReadGlassTable(SourcePath("glass/optical_glass.tsv"));
    for (const char* name : {"K7", "F2"}) {
        SCOPED_TRACE(name);
        const reference::TableGlass* g = reference::FindGlass(table, name, "SCHOTT", 1.5);
        ASSERT_NE(g, nullptr);
        const auto n = [&](double nm) {
            return reference::FormulaIndex(g->formula, g->coefficients, nm / 1000);
        };
        const double pgf =
            (n(reference::kG) - n(reference::kF)) / (n(reference::kF) - n(reference::kC));
        EXPECT_NEAR(pgf, NormalPartialDispersion(g->vd), 3e-4);
    }
}

// From nd and νd alone the model follows normal glasses' real indices over 400–700 nm to about
// 1e-4 (the error the README states); a two-term fit is 15 times worse on the flint.
TEST(AbbeModel, FollowsRealNormalGlassesAcrossTheVisible) {
    const std::vector<reference::TableGlass> table =
        reference::ReadGlassTable(SourcePath("glass/optical_glass.tsv"));
    const struct {
        const char* name;
        double largestError;
    } cases[] = {{"N-BK7", 1.1e-4}, {"F2", 1.5e-4}, {"N-SK16", 1.2e-4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const reference::TableGlass* g = reference::FindGlass(table, c.name, "SCHOTT", 1.5);
        ASSERT_NE(g, nullptr);
        const AbbeModel m = MakeAbbeModel(g->nd, g->vd);
        double largest = 0.0;
        for (double nm = 400; nm <= 700; nm += 5) {
            const double real = reference::FormulaIndex(g->formula, g->coefficients, nm / 1000);
            largest = std::fmax(largest, std::fabs(At(m, nm) - real));
        }
        EXPECT_LT(largest, c.largestError);
    }
}

// An abbe line's row: its index at F and C through the lens file, exactly to the definition.
TEST(AbbeModel, AnAbbeLineGivesItsRowThoseIndicesAtFAndC) {
    LensSystem lens;
    ASSERT_TRUE(lens.Load(FixturePath("singlet_abbe_f100.lens").c_str())) << lens.loadError;
    ASSERT_EQ(lens.rowDispersion.size(), 5u);
    const MediumDispersion& glass = lens.rowDispersion[1];  // row 2
    ASSERT_EQ(glass.source, MediumDispersion::Source::Abbe);
    EXPECT_EQ(glass.nd, static_cast<double>(1.5168f));
    double nF = 0, nC = 0, nd = 0;
    ASSERT_TRUE(glass.IndexAt(reference::kF, nF));
    ASSERT_TRUE(glass.IndexAt(reference::kC, nC));
    ASSERT_TRUE(glass.IndexAt(reference::kD, nd));
    EXPECT_EQ(nd, glass.nd);
    EXPECT_NEAR(nF - nC, (glass.nd - 1) / 64.17, 1e-14);
    EXPECT_NEAR(nF, reference::AbbeIndex(glass.nd, 64.17, reference::kF), 1e-13);

    // The lens at F and at C carries them, rounded to floats, on the element that records the
    // glass: the singlet's rear surface (row 3), third from the film side in the stored order.
    for (const double nm : {reference::kF, reference::kC}) {
        LensSystem at;
        ASSERT_TRUE(lens.AtWavelength(nm, at));
        EXPECT_EQ(at.elements[2].refractiveIndex,
                  static_cast<float>(reference::AbbeIndex(glass.nd, 64.17, nm)));
    }
}

}  // namespace
