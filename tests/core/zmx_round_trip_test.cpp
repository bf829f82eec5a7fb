// The .zmx export and import as a pair: every lens the loader accepts either exports to a .zmx
// file that the import reads back as the same lens, row for row, or is refused by the export
// with the row and the reason. Tried on the bundled lenses, every lens fixture (the hostile ones
// among them), the converted .zmx fixtures, and lenses drawn at random from values of every kind
// a lens file may hold (planes, zero, tiny and huge radii, indices out of range, apertures of 0,
// below 0 or not a number, aspheres, padding and design lines).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lens/lens_system.h"
#include "tests/support/lens_state.h"
#include "tests/support/reference_optics.h"
#include "tests/support/test_paths.h"
#include "tests/support/zmx_fixtures.h"
#include "zmx/lens_rows.h"
#include "zmx/zmx_export.h"

namespace {

struct Outcome {
    int exported = 0;
    int refused = 0;
};

bool Load(const std::string& text, LensSystem& lens) {
    std::istringstream in(text);
    return lens.Load(in);
}

// The rows of a lens text by the tests' own reader, which needs one row a line.
std::vector<reference::Row> Rows(const std::string& text) { return zmx_fixtures::RowsOf(text); }

// One lens through the export and back. name says where it came from.
void RoundTrip(const std::string& name, const std::string& text, bool oneRowALine,
               Outcome& outcome) {
    SCOPED_TRACE(name);
    LensSystem original;
    if (!Load(text, original)) return;  // not a lens the loader accepts

    LensFileRows rows;
    std::string why;
    ASSERT_TRUE(ReadLensRowsFromText(text, rows, why)) << why;
    std::string zmx;
    if (!ZmxText(rows, "round_trip", &zmx_fixtures::ShippedGlassTable(), zmx, why)) {
        ++outcome.refused;
        // A reason of one line that names the row (or the lens's want of one stop, or its being
        // afocal), from the rules themselves rather than the export's last check.
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(why.find('\n'), std::string::npos) << why;
        EXPECT_EQ(why.find("would not read back"), std::string::npos) << why;
        const bool namesRow = why.rfind("row ", 0) == 0;
        const bool aboutTheLens =
            why.rfind("the lens ", 0) == 0 || why.rfind("the aperture line gives OBNA", 0) == 0;
        EXPECT_TRUE(namesRow || aboutTheLens) << why;
        return;
    }
    ++outcome.exported;
    std::string back;
    ASSERT_TRUE(ConvertZmxBytes(zmx, "round_trip.zmx", {}, back, why)) << why << "\n" << zmx;

    LensSystem again;
    ASSERT_TRUE(Load(back, again)) << again.loadError << "\n" << back;
    EXPECT_TRUE(lens_state::SameElements(original, again)) << back;
    ASSERT_EQ(again.elements.size(), original.elements.size());
    for (std::size_t i = 0; i < original.elements.size(); ++i) {
        EXPECT_EQ(again.elements[i].padding, original.elements[i].padding) << "element " << i;
    }
    if (!oneRowALine) return;
    // The last row's thickness, which the loader does not place anything by, is kept too.
    const std::vector<reference::Row> before = Rows(text);
    const std::vector<reference::Row> after = Rows(back);
    ASSERT_EQ(after.size(), before.size());
    const double last = static_cast<float>(before.back().thickness);
    EXPECT_NEAR(after.back().thickness, last, 1e-6 * std::fabs(last) + 1e-30);
}

std::string ReadText(const std::string& path) { return zmx_fixtures::ReadBytes(path); }

TEST(ZmxRoundTrip, EveryLensFileOfTheProjectComesBackOrIsRefusedWithItsReason) {
    Outcome outcome;
    std::vector<std::string> paths = BundledLensPaths();
    for (const char* folder : {"", "hostile"}) {
        for (const auto& entry : std::filesystem::directory_iterator(FixturePath(folder))) {
            if (entry.path().extension() == ".lens") paths.push_back(entry.path().string());
        }
    }
    for (const std::string& path : paths) {
        RoundTrip(path, ReadText(path), false, outcome);
    }
    // The converted .zmx fixtures, with the glasses the two that need them are given.
    const std::vector<GlassOverride> glasses = {
        {"L-TIM28_MOLD", 1.68948}, {"LASFN30", 1.8033}, {"LASF32", 1.8034}};
    for (const auto& entry : std::filesystem::directory_iterator(FixturePath("zmx"))) {
        if (entry.path().extension() != ".zmx") continue;
        const auto conversion = zmx_fixtures::Convert(entry.path().filename().string(), glasses);
        if (conversion.converted) RoundTrip(entry.path().string(), conversion.text, true, outcome);
    }
    EXPECT_GT(outcome.exported, 30);
    EXPECT_GT(outcome.refused, 10);  // the hostile lenses
}

// A lens file of random rows: each value drawn from the kinds a file may hold.
class RandomLens {
public:
    explicit RandomLens(unsigned seed) : random_(seed) {}

    std::string Next() {
        const int count = Uniform(5, 9);
        const int stop = Chance(0.9) ? Uniform(0, count - 1) : -1;
        std::ostringstream text;
        text.precision(9);
        std::vector<std::string> comments;
        const bool nearObject = Chance(0.2);
        if (nearObject) comments.push_back("# object distance: " + Number(Pick({500, 2000, 0.5})));
        if (Chance(0.2)) {
            const char* kinds[] = {"ENPD 10", "FNUM 4", "OBNA 0.05", "OBNA 1.5"};
            const int kind = Uniform(0, 3);
            if (kind < 2 || nearObject || Chance(0.1)) {
                comments.push_back(std::string("# aperture: ") + kinds[kind]);
            }
        }
        std::ostringstream rows;
        rows.precision(9);
        for (int i = 0; i < count; ++i) {
            if (i == stop) {
                rows << "0 " << Thickness() << " 0 " << Aperture() << "\n";
                continue;
            }
            rows << Radius() << " " << Thickness() << " " << Index() << " " << Aperture() << "\n";
            if (Chance(0.1)) {
                comments.push_back("# asphere: " + std::to_string(i + 1) + " " +
                                   Number(Pick({0, -1, -2.5, 0.3})) + " " +
                                   Number(Pick({1e-5, -3e-7, 0})));
            }
            if (Chance(0.05))
                comments.push_back("# asphere A2: " + std::to_string(i + 1) + " 1e-3");
        }
        for (const std::string& c : comments) text << c << "\n";
        text << rows.str();
        return text.str();
    }

private:
    int Uniform(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    double Between(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random_);
    }
    double Pick(std::initializer_list<double> values) {
        return values.begin()[Uniform(0, static_cast<int>(values.size()) - 1)];
    }
    static std::string Number(double v) {
        std::ostringstream s;
        s.precision(9);
        s << v;
        return s.str();
    }

    std::string Radius() {
        if (Chance(0.95)) return Number((Chance(0.5) ? 1 : -1) * Between(8, 400));
        const char* odd[] = {"1e8", "-1e8", "0", "1e-4", "2e9", "inf", "nan", "-3e38", "5"};
        return odd[Uniform(0, 8)];
    }
    std::string Thickness() {
        if (Chance(0.97)) return Number(Between(0.2, 30));
        const char* odd[] = {"0", "-2", "2e7", "nan", "1e-40"};
        return odd[Uniform(0, 4)];
    }
    std::string Index() {
        if (Chance(0.5)) return "1";
        if (Chance(0.95)) return Number(Between(1.45, 1.95));
        const char* odd[] = {"0.99", "5", "nan", "1.5", "-1.5", "4"};
        return odd[Uniform(0, 5)];
    }
    std::string Aperture() {
        if (Chance(0.96)) return Number(Between(4, 30));
        const char* odd[] = {"0", "-10", "nan", "inf", "3e7", "1e-30"};
        return odd[Uniform(0, 5)];
    }

    std::mt19937 random_;
};

TEST(ZmxRoundTrip, RandomLensesComeBackOrAreRefusedWithTheirReason) {
    Outcome outcome;
    RandomLens lenses(20240518u);
    for (int k = 0; k < 2500; ++k) {
        RoundTrip("random lens " + std::to_string(k), lenses.Next(), true, outcome);
        if (::testing::Test::HasFatalFailure()) return;
    }
    // Both outcomes occur, plenty of each.
    EXPECT_GT(outcome.exported, 1000) << outcome.refused;
    EXPECT_GT(outcome.refused, 300) << outcome.exported;
}

}  // namespace
