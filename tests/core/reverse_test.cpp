// The element list's own operations: Reverse and its index rule, ApertureStop, MaxAperture, and a
// stop in front of the lens that must keep limiting rays after the load's reversal.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "lens/lens_system.h"
#include "tests/support/lens_builders.h"
#include "tests/support/lens_state.h"
#include "tests/support/test_paths.h"

namespace {

// Surfaces of one radius, told apart by their vertexZ.
LensElement SurfaceAt(float vertexZ, float index, float aperture = 20.0f) {
    return Surface(50.0f, vertexZ, index, aperture);
}

LensElement StopAt(float vertexZ, float aperture = 10.0f) { return Stop(vertexZ, aperture); }

LensSystem Lens(const std::vector<LensElement>& elements) {
    LensSystem lens;
    lens.elements = elements;
    return lens;
}

// What the index rule decides for an element: which element it is, and its index.
struct Entry {
    float vertexZ;
    float index;
    bool isStop;
    bool operator==(const Entry& o) const {
        return vertexZ == o.vertexZ && index == o.index && isStop == o.isStop;
    }
};

void PrintTo(const Entry& e, std::ostream* os) {
    *os << (e.isStop ? "stop" : "surface") << " at " << e.vertexZ << " index " << e.index;
}

std::vector<Entry> Entries(const LensSystem& lens) {
    std::vector<Entry> entries;
    for (const LensElement& e : lens.elements) {
        entries.push_back({e.vertexZ, e.refractiveIndex, e.isStop});
    }
    return entries;
}

Entry S(float z) { return {z, 0.0f, true}; }
Entry E(float z, float index) { return {z, index, false}; }

constexpr float a = 1.5f, b = 1.6f, c = 1.7f, d = 1.8f;

}  // namespace

// File order A, B, S, C, D with indices a, b, 0, c, d: C looks past the stop to B's value, D's
// own value is dropped, and the front surface A faces air.
TEST(Reverse, FiveElementExampleThereAndBack) {
    LensSystem lens =
        Lens({SurfaceAt(0, a), SurfaceAt(-1, b), StopAt(-2), SurfaceAt(-3, c), SurfaceAt(-4, d)});
    lens.Reverse();
    EXPECT_EQ(Entries(lens), (std::vector<Entry>{E(-4, c), E(-3, b), S(-2), E(-1, a), E(0, 1.0f)}));
    lens.Reverse();
    EXPECT_EQ(Entries(lens), (std::vector<Entry>{E(0, a), E(-1, b), S(-2), E(-3, c), E(-4, 1.0f)}));
}

TEST(Reverse, EmptyListStaysEmpty) {
    LensSystem lens;
    lens.Reverse();
    EXPECT_TRUE(lens.elements.empty());
    EXPECT_EQ(lens.ApertureStop(), nullptr);
    EXPECT_EQ(lens.MaxAperture(), 0.0f);
}

// One reversal of each list: every surface takes the old index of the next surface in the new
// order, looking past stops; the last surface faces air; a stop keeps 0 wherever it stands.
struct ReverseCase {
    const char* name;
    std::vector<LensElement> fileOrder;
    std::vector<Entry> reversed;
};

void PrintTo(const ReverseCase& c, std::ostream* os) { *os << c.name; }

class ReverseRule : public ::testing::TestWithParam<ReverseCase> {};

TEST_P(ReverseRule, AssignsEachSurfaceTheMediumBehindIt) {
    LensSystem lens = Lens(GetParam().fileOrder);
    lens.Reverse();
    EXPECT_EQ(Entries(lens), GetParam().reversed);
}

// After one reversal a second one gives the list back, whatever the stops' positions: the
// cardinal points and focusing reverse the lens and rely on getting the same lens back.
TEST_P(ReverseRule, SecondAndThirdReversalGiveBackTheList) {
    LensSystem lens = Lens(GetParam().fileOrder);
    lens.Reverse();
    const LensSystem once = lens;
    lens.Reverse();
    lens.Reverse();
    EXPECT_TRUE(lens_state::SameElements(once, lens));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReverseRule,
    ::testing::Values(ReverseCase{"OneSurface", {SurfaceAt(0, a)}, {E(0, 1.0f)}},
                      ReverseCase{"OneStop", {StopAt(0)}, {S(0)}},
                      ReverseCase{"NoStop",
                                  {SurfaceAt(0, a), SurfaceAt(-1, b), SurfaceAt(-2, c)},
                                  {E(-2, b), E(-1, a), E(0, 1.0f)}},
                      // A stop in the file's first row ends last: nothing lies beyond it, so the
                      // surface before it faces air, and the stop keeps 0 so that a trace arriving
                      // in air still meets it.
                      ReverseCase{"StopEndsLast",
                                  {StopAt(0), SurfaceAt(0, a), SurfaceAt(-1, b), SurfaceAt(-2, c),
                                   SurfaceAt(-3, d)},
                                  {E(-3, c), E(-2, b), E(-1, a), E(0, 1.0f), S(0)}},
                      ReverseCase{"StopEndsFirst",
                                  {SurfaceAt(0, a), SurfaceAt(-1, b), SurfaceAt(-2, c),
                                   SurfaceAt(-3, d), StopAt(-4)},
                                  {S(-4), E(-3, c), E(-2, b), E(-1, a), E(0, 1.0f)}},
                      // Two stop rows side by side: the surface before them looks past both.
                      ReverseCase{"TwoStopsSideBySide",
                                  {SurfaceAt(0, a), SurfaceAt(-1, b), StopAt(-2), StopAt(-3),
                                   SurfaceAt(-4, c)},
                                  {E(-4, b), S(-3), S(-2), E(-1, a), E(0, 1.0f)}}),
    [](const ::testing::TestParamInfo<ReverseCase>& info) { return info.param.name; });

// Only the order and the indices change: every other field travels with its element.
TEST(Reverse, CarriesEveryOtherFieldWithItsElement) {
    LensElement front = SurfaceAt(0, a, 30.0f);
    front.radius = 41.0f;
    front.enabled = false;
    front.rimZ = -1.25f;
    front.rimY = 15.0f;
    LensSystem lens =
        Lens({front, SurfaceAt(-1, b), StopAt(-2, 8.0f), SurfaceAt(-3, c), SurfaceAt(-4, d)});
    lens.Reverse();

    const LensElement& moved = lens.elements.back();
    EXPECT_EQ(moved.radius, 41.0f);
    EXPECT_EQ(moved.vertexZ, 0.0f);
    EXPECT_EQ(moved.aperture, 30.0f);
    EXPECT_FALSE(moved.enabled);
    EXPECT_EQ(moved.rimZ, -1.25f);
    EXPECT_EQ(moved.rimY, 15.0f);
    EXPECT_EQ(lens.elements[2].aperture, 8.0f);
}

TEST(ApertureStop, IsTheFirstStopInListOrder) {
    LensSystem lens = Lens({SurfaceAt(-4, a), StopAt(-3, 6.0f), SurfaceAt(-2, b), StopAt(-1, 9.0f),
                            SurfaceAt(0, 1.0f)});
    LensElement* stop = lens.ApertureStop();
    ASSERT_EQ(stop, &lens.elements[1]);

    // The stop is handed out to be resized in place.
    stop->aperture = 4.5f;
    EXPECT_EQ(lens.elements[1].aperture, 4.5f);
    const LensSystem& constLens = lens;
    EXPECT_EQ(constLens.ApertureStop(), &lens.elements[1]);

    const LensSystem none = Lens({SurfaceAt(-1, a), SurfaceAt(0, 1.0f)});
    EXPECT_EQ(none.ApertureStop(), nullptr);
}

TEST(MaxAperture, IsTheLargestApertureStopIncluded) {
    struct Case {
        const char* name;
        std::vector<LensElement> elements;
        float expected;
    };
    const Case cases[] = {
        {"largest surface", {SurfaceAt(-2, a, 18), StopAt(-1, 12), SurfaceAt(0, 1, 25)}, 25.0f},
        {"stop largest", {SurfaceAt(-2, a, 18), StopAt(-1, 40), SurfaceAt(0, 1, 25)}, 40.0f},
        {"none above zero", {SurfaceAt(-1, a, 0), SurfaceAt(0, 1, -5)}, 0.0f},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(Lens(test.elements).MaxAperture(), test.expected);
    }
}

// The bundled achromat has its stop in the first row, in front of the lens. After loading the
// stop is the last element; the front surface before it faces air.
class StopInFront : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lens.Load(SourcePath("lenses/achromat_100mm_f7_fraunhofer.lens").c_str()));
        ASSERT_EQ(lens.elements.size(), 5u);
    }

    // Traces a ray from the axial point 20 mm behind the front vertex toward height y on the
    // stop's plane (z = 0).
    bool TraceToward(float y, RayPath& path) const {
        Ray out;
        return lens.Trace(Ray(Point(0.0f, 0.0f, -20.0f), Vector(0.0f, y, 20.0f)), out, path);
    }

    LensSystem lens;
};

TEST_F(StopInFront, EndsLastWithTheFrontSurfaceFacingAir) {
    std::vector<float> indices;
    for (const LensElement& e : lens.elements) indices.push_back(e.refractiveIndex);
    EXPECT_EQ(indices, (std::vector<float>{1.717f, 1.0f, 1.517f, 1.0f, 0.0f}));
    EXPECT_EQ(lens.ApertureStop(), &lens.elements[4]);
    EXPECT_EQ(lens.elements[3].vertexZ, 0.0f);
    EXPECT_EQ(lens.elements[4].vertexZ, 0.0f);

    const LensSystem loaded = lens;
    lens.Reverse();
    lens.Reverse();
    EXPECT_TRUE(lens_state::SameElements(loaded, lens));
}

// Its opening (14.27 mm) is wider than the rear glass, but a ray climbing steeply from behind
// the lens leaves the front surface's rim below the stop's edge and crosses the stop's plane
// above it. The exact trace must stop it there, on the stop's plane.
TEST_F(StopInFront, StillClipsRaysInTheExactTrace) {
    const float halfOpening = lens.ApertureStop()->aperture * 0.5f;

    RayPath inside;
    EXPECT_TRUE(TraceToward(6.5f, inside));

    RayPath beyond;
    EXPECT_FALSE(TraceToward(7.4f, beyond));
    ASSERT_FALSE(beyond.empty());
    EXPECT_EQ(beyond.back().z, 0.0f);
    EXPECT_GT(std::fabs(beyond.back().y), halfOpening);
    EXPECT_EQ(beyond.size(), 6u);  // the start, four refractions, the stop's plane

    // With the stop switched off the same ray gets through every glass aperture: it was the
    // stop that held it back.
    lens.ApertureStop()->enabled = false;
    RayPath unstopped;
    EXPECT_TRUE(TraceToward(7.4f, unstopped));
}
