#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lens/lens_system.h"
#include "tests/support/lens_state.h"
#include "tests/support/reference_optics.h"
#include "tests/support/test_paths.h"

namespace {

// Loaded, with the whole lens's cardinal points, as the f-stop code expects to find it.
void LoadWithCardinalPoints(const std::string& path, LensSystem& lens) {
    ASSERT_TRUE(lens.Load(path.c_str()));
    RayPath scratch;
    ASSERT_TRUE(lens.ComputeCardinalPoints(scratch, scratch));
}

// The f-number the search tries after `steps` increments: 1 plus 0.01 that many times, each
// sum rounded to a float.
float SearchValue(int steps) {
    float n = 1.0f;
    for (int i = 0; i < steps; ++i) n = n + 0.01f;
    return n;
}

// The marginal ray of f-number n, from F' toward the object, traced in double precision with
// the stop's own aperture not applied.
reference::OpenStopTrace MarginalRay(const std::string& path, const LensSystem& lens, double n) {
    return reference::TraceFromImageSideStopOpen(reference::ReadLayout(path), lens.rearFocalZ,
                                                 std::asin(1.0 / (2.0 * n)));
}

}  // namespace

// Each request against the bundled lens, and exactly what it may change.
TEST(SetFStop, ChangesExactlyWhatEachOutcomeAllows) {
    enum class Outcome { Refused, Blocked, Sized };
    struct Case {
        const char* name;
        bool searched;       // FindMinFStop has set minFStop
        bool stopOffBefore;  // the stop's flag cleared before the request
        float (*request)(const LensSystem&);
        Outcome outcome;
    };
    const Case cases[] = {
        {"just below minFStop", true, false,
         [](const LensSystem& l) { return std::nextafter(l.minFStop, 0.0f); }, Outcome::Refused},
        {"below minFStop with the stop switched off", true, true,
         [](const LensSystem&) { return 1.0f; }, Outcome::Refused},
        {"exactly minFStop", true, false, [](const LensSystem& l) { return l.minFStop; },
         Outcome::Sized},
        {"one key step up", true, false, [](const LensSystem& l) { return l.minFStop + 0.1f; },
         Outcome::Sized},
        {"beyond maxFStop, where the = key may go", true, false,
         [](const LensSystem&) { return 30.0f; }, Outcome::Sized},
        {"with the stop switched off", true, true,
         [](const LensSystem& l) { return l.minFStop + 0.5f; }, Outcome::Sized},
        {"faster than the lens, before any search", false, false,
         [](const LensSystem&) { return 1.2f; }, Outcome::Blocked},
    };
    const std::string path = BundledLensPath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LensSystem lens;
        LoadWithCardinalPoints(path, lens);
        if (c.searched) lens.FindMinFStop();
        if (c.stopOffBefore) lens.ApertureStop()->enabled = false;
        const float n = c.request(lens);
        const LensSystem before = lens;

        const bool sized = lens.SetFStop(n);
        EXPECT_EQ(sized, c.outcome == Outcome::Sized);

        LensSystem expected = before;
        if (c.outcome != Outcome::Refused) {
            expected.fStop = n;
            expected.ApertureStop()->enabled = true;
        }
        if (c.outcome == Outcome::Sized) {
            expected.ApertureStop()->aperture = lens.ApertureStop()->aperture;
            // The stop opens exactly as wide as the marginal ray of n crosses its plane.
            const reference::OpenStopTrace ray = MarginalRay(path, lens, n);
            EXPECT_NEAR(lens.ApertureStop()->aperture * 0.5, ray.stopHeight, 1e-4 * ray.stopHeight);
        }
        lens_state::ExpectSameLens(expected, lens);
        if (c.outcome != Outcome::Refused) {
            for (const LensElement& e : lens.elements) EXPECT_TRUE(e.enabled) << e;
        }
    }
}

TEST(SetFStop, WithoutAStopReturnsFalseAndTouchesNothing) {
    LensSystem lens;
    LoadWithCardinalPoints(FixturePath("no_aperture_stop.lens"), lens);
    const LensSystem before = lens;
    EXPECT_FALSE(lens.SetFStop(2.0f));
    lens_state::ExpectSameLens(before, lens);
}

// Where the search ends. It steps from 1 by 0.01 in float sums, so the 100th step lands just
// below 2, and the last value it tries, when nothing works, is the first sum at or above 22.
TEST(FindMinFStop, EndsAtTheFirstFloatStepThatPasses) {
    struct Case {
        const char* name;
        std::string path;
        int steps;  // increments before the search ends
        bool found;
    };
    const Case cases[] = {
        {"f/1 passes: the search ends at once", FixturePath("f_number_1_passes.lens"), 0, true},
        {"first pass between 1.99 and 2.00", FixturePath("f_number_just_below_2.lens"), 100, true},
        {"nothing reachable: 2100 steps, 2101 tries", FixturePath("f_number_unreachable.lens"),
         2100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LensSystem lens;
        LoadWithCardinalPoints(c.path, lens);
        const LensSystem before = lens;

        lens.FindMinFStop();
        EXPECT_EQ(lens.minFStop, SearchValue(c.steps));
        EXPECT_EQ(lens.fStop, lens.minFStop);
        EXPECT_EQ(lens.maxFStop, 22.0f);

        LensSystem expected = before;
        expected.fStop = expected.minFStop = lens.minFStop;
        expected.maxFStop = 22.0f;
        if (c.found) {
            expected.ApertureStop()->aperture = lens.ApertureStop()->aperture;
            const reference::OpenStopTrace ray = MarginalRay(c.path, lens, lens.minFStop);
            EXPECT_TRUE(ray.passed);
            EXPECT_NEAR(lens.ApertureStop()->aperture * 0.5, ray.stopHeight, 1e-4 * ray.stopHeight);
        }
        // Not found: the stop keeps the diameter from the file.
        lens_state::ExpectSameLens(expected, lens);
    }
    // The float drift itself, which an exact decimal count would not show.
    EXPECT_LT(SearchValue(100), 2.0f);
    EXPECT_GT(SearchValue(100), 1.9999f);
    EXPECT_LT(SearchValue(2099), 22.0f);
    EXPECT_GT(SearchValue(2100), 22.0f);
    EXPECT_LT(SearchValue(2100), 22.01f);
}

// The bundled lens's smallest f-number against its marginal ray traced in double precision:
// that ray just passes every element and fills the stop as sized, and the previous step's ray
// is blocked.
TEST(FindMinFStop, BundledLensMarginalRayJustPasses) {
    const std::string path = BundledLensPath();
    LensSystem lens;
    LoadWithCardinalPoints(path, lens);
    lens.FindMinFStop();
    ASSERT_GT(lens.minFStop, 1.0f);
    ASSERT_LT(lens.minFStop, 22.0f);
    float previous = 1.0f;
    while (previous + 0.01f < lens.minFStop) previous = previous + 0.01f;
    ASSERT_EQ(previous + 0.01f, lens.minFStop) << "not a value the search steps through";

    const reference::OpenStopTrace found = MarginalRay(path, lens, lens.minFStop);
    EXPECT_TRUE(found.passed);
    EXPECT_GT(found.clearance, 0.0);
    EXPECT_NEAR(lens.ApertureStop()->aperture * 0.5, found.stopHeight, 1e-4 * found.stopHeight);
    const reference::OpenStopTrace faster = MarginalRay(path, lens, previous);
    EXPECT_FALSE(faster.passed);
    EXPECT_LT(faster.clearance, 0.0);
}
