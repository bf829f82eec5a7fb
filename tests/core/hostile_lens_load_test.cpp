// What the loader makes of hostile values: numbers beyond the float range, infinities and
// not-a-number as the number conversion reads them, NUL bytes inside tokens, and a file of a
// million rows. The loader checks no value; what follows from one is the business of the
// start-up steps (see the hostile lens tests of the programs).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <ostream>
#include <string>

#include "lens/lens_system.h"
#include "tests/support/hostile_lenses.h"
#include "tests/support/temp_file.h"

namespace {

struct NumberCase {
    const char* name;
    const char* token;
    float expected;  // NAN for not-a-number
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

class HostileNumber : public testing::TestWithParam<NumberCase> {};

// The token is the front surface's radius, the last element after the reversal.
TEST_P(HostileNumber, ReadsAsTheFloatNearestItsValue) {
    const NumberCase& c = GetParam();
    const TempFile file(std::string(c.token) +
                        " 6 1.6 30\n-200 8 1 30\n0 8 0 18\n200 6 1.6 30\n-40 40 1 30\n");
    LensSystem lens;
    ASSERT_TRUE(lens.Load(file.c_str()));
    ASSERT_EQ(lens.elements.size(), 5u);
    const float radius = lens.elements.back().radius;
    if (std::isnan(c.expected)) {
        EXPECT_TRUE(std::isnan(radius)) << radius;
    } else {
        EXPECT_EQ(radius, c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Tokens, HostileNumber,
                         testing::Values(NumberCase{"Nan", "nan", NAN},
                                         NumberCase{"Inf", "inf", INFINITY},
                                         NumberCase{"MinusInf", "-inf", -INFINITY},
                                         NumberCase{"Infinity", "Infinity", INFINITY},
                                         NumberCase{"BeyondFloat", "1e39", INFINITY},
                                         NumberCase{"BeyondFloatNegative", "-1e39", -INFINITY},
                                         // Within half a unit of the largest float it rounds down
                                         // to it, just past that to infinity.
                                         NumberCase{"JustBelowOverflow", "3.40282356e38", FLT_MAX},
                                         NumberCase{"JustAboveOverflow", "3.40282357e38", INFINITY},
                                         NumberCase{"SmallestDenormal", "1e-45", 1.4e-45f},
                                         NumberCase{"BelowDenormal", "1e-46", 0.0f},
                                         NumberCase{"BeyondDouble", "1e400", INFINITY}),
                         [](const testing::TestParamInfo<NumberCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(HostileLensLoad, AnInfiniteThicknessPutsEveryLaterSurfaceAtMinusInfinity) {
    LensSystem lens;
    ASSERT_TRUE(lens.Load(FixturePath("hostile/beyond_float_thickness.lens").c_str()));
    // File rows 1 and 2 in front of the 1e39 gap, rows 3 to 5 behind it.
    ASSERT_EQ(lens.elements.size(), 5u);
    EXPECT_EQ(lens.elements[4].vertexZ, 0.0f);
    EXPECT_EQ(lens.elements[3].vertexZ, -6.0f);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(lens.elements[i].vertexZ, -INFINITY) << i;
}

TEST(HostileLensLoad, NulBytesInTheFileReadAsTheLensWithout) {
    LensSystem withNul;
    ASSERT_TRUE(withNul.Load(FixturePath("hostile/nul_bytes.lens").c_str()));
    const TempFile clean("40 6 1.6 30\n-200 8 1 30\n0 8 0 18\n200 6 1.6 30\n-40 40 1 30\n");
    LensSystem without;
    ASSERT_TRUE(without.Load(clean.c_str()));
    ASSERT_EQ(withNul.elements.size(), without.elements.size());
    for (std::size_t i = 0; i < without.elements.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(withNul.elements[i].radius, without.elements[i].radius);
        EXPECT_EQ(withNul.elements[i].vertexZ, without.elements[i].vertexZ);
        EXPECT_EQ(withNul.elements[i].refractiveIndex, without.elements[i].refractiveIndex);
        EXPECT_EQ(withNul.elements[i].aperture, without.elements[i].aperture);
        EXPECT_EQ(withNul.elements[i].isStop, without.elements[i].isStop);
    }
}

TEST(HostileLensLoad, AMillionRowsLoadInOrderWithTheStopFound) {
    const TempFile file(hostile::MillionRowsAirInFront());
    LensSystem lens;
    ASSERT_TRUE(lens.Load(file.c_str()));
    ASSERT_EQ(lens.elements.size(), static_cast<std::size_t>(hostile::kMillion));
    EXPECT_EQ(lens.elements.front().radius, -40.0f);  // the rear surface comes first
    EXPECT_EQ(lens.elements.back().radius, 1e8f);
    const LensElement* stop = lens.ApertureStop();
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop, &lens.elements[2]);
    EXPECT_EQ(lens.MaxAperture(), 30.0f);
}

}  // namespace
