// What the loader makes of hostile values: numbers beyond the float range, infinities and
// not-a-number as the number conversion reads them, NUL bytes inside tokens, and a file of a
// million rows, tokens too long for any number. The loader checks no value; what follows from one
// is the business of the start-up steps (see the hostile lens tests of the programs).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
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

// The rows of OneLineLens, one per line, with the front surface's radius written as `radius`.
std::string LensWithFrontRadius(const std::string& radius) {
    return radius + " 6 1.6 30\n-200 8 1 30\n0 8 0 18\n200 6 1.6 30\n-40 40 1 30\n";
}

// A token may be up to 1024 characters long; no number needs more. A longer one (a file of
// binary data, a device of endless zeros) fails the load at once, wherever it stands.
TEST(HostileLensLoad, TokensAreReadUpTo1024Characters) {
    const auto padded = [](std::size_t length) {  // 40, written with trailing zeros
        return "40." + std::string(length - 3, '0');
    };
    // The lens with its rear aperture written as the given token, the last of the file.
    const auto withRearAperture = [](const std::string& aperture) {
        const std::string lens = LensWithFrontRadius("40");
        return lens.substr(0, lens.size() - 3) + aperture;
    };
    struct Case {
        const char* name;
        std::string contents;
        bool loads;
        float rearAperture;  // when it loads
    };
    const Case cases[] = {
        {"a radius of 1024 characters", LensWithFrontRadius(padded(1024)), true, 30.0f},
        {"a radius of 1025 characters", LensWithFrontRadius(padded(1025)), false, 0.0f},
        {"1025 NUL bytes in place of the radius", LensWithFrontRadius(std::string(1025, '\0')),
         false, 0.0f},
        {"the file's last token, 1024 characters", withRearAperture(padded(1024)), true, 40.0f},
        {"the file's last token, 1025 characters", withRearAperture(padded(1025)), false, 0.0f},
        {"a long word in a comment is skipped with its line",
         "# " + std::string(5000, 'x') + "\n" + LensWithFrontRadius("40"), true, 30.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFile file(c.contents);
        LensSystem lens;
        EXPECT_EQ(lens.Load(file.c_str()), c.loads);
        if (c.loads) {
            ASSERT_EQ(lens.elements.size(), 5u);
            EXPECT_EQ(lens.elements.back().radius, 40.0f);
            EXPECT_EQ(lens.elements.front().aperture, c.rearAperture);
        }
    }
}

// The largest resident size of this process so far, in kilobytes.
long PeakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A 2 GiB file of zero bytes (sparse: it takes no disk) is refused after its first kilobyte,
// without holding more than a few megabytes.
TEST(HostileLensLoad, TwoGibibytesOfZeroBytesFailWithoutReadingThemIn) {
    const TempFile file("");
    std::filesystem::resize_file(file.path(), std::uintmax_t{2} << 30);
    const long peakBefore = PeakResidentKilobytes();
    LensSystem lens;
    EXPECT_FALSE(lens.Load(file.c_str()));
    EXPECT_LT(PeakResidentKilobytes() - peakBefore, 64 * 1024);
}

}  // namespace
