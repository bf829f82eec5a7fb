#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "lens/lens_system.h"
#include "tests/support/lens_state.h"
#include "tests/support/reference_optics.h"
#include "tests/support/temp_file.h"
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

namespace {

// Where rows of air that no ray refracts at (flat, index 1, no thickness) are put into a lens.
enum class AirRows { None, InFront, Behind, FarBehind, AfterTheStop, InEveryAirGap };

// The lens file's rows written out again, the last row's thickness 0 (it places nothing), with
// `count` rows of air inserted as `where` says. Every row keeps its position: inserted rows
// stand at the position of the row after them, except FarBehind, where they stand 50 mm behind
// the rear surface.
std::string WithAirRows(const std::vector<reference::Row>& rows, AirRows where, int count) {
    double largest = 0.0;
    for (const reference::Row& r : rows) largest = std::max(largest, r.aperture);
    std::ostringstream out;
    out.precision(17);
    const auto air = [&] {
        for (int k = 0; k < count; ++k) out << "1e8 0 1 " << largest << "\n";
    };
    if (where == AirRows::InFront || where == AirRows::InEveryAirGap) air();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const reference::Row& r = rows[i];
        const bool last = i + 1 == rows.size();
        const double thickness = !last ? r.thickness : where == AirRows::FarBehind ? 50.0 : 0.0;
        out << r.radius << " " << thickness << " " << r.index << " " << r.aperture << "\n";
        const bool airBehind = r.index == 1.0 || r.IsStop();
        if (((where == AirRows::Behind || where == AirRows::FarBehind) && last) ||
            (where == AirRows::AfterTheStop && r.IsStop()) ||
            (where == AirRows::InEveryAirGap && airBehind)) {
            air();
        }
    }
    return out.str();
}

// The search as the viewer's start-up runs it, step by step through SetFStop: f/1, then up in
// float steps of 0.01 while below 22, until one is sized; the f-number it ended on is the
// smallest.
void SearchStepByStep(LensSystem& lens) {
    lens.maxFStop = 22.0f;
    lens.minFStop = 1.0f;
    float n = 1.0f;
    bool sized = lens.SetFStop(n);
    while (!sized && n < lens.maxFStop) {
        n = n + 0.01f;
        sized = lens.SetFStop(n);
    }
    lens.minFStop = lens.fStop;
}

}  // namespace

// The exact trace passes over a surface that enters the medium the ray is already in, so rows
// of air between air change no trace: thousands of them, anywhere, leave the search's result
// and the stop it sizes exactly as the search step by step finds them, and as they are without
// those rows where the rear surface stays the first element; every flag as it was.
TEST(FindMinFStop, RowsOfAirChangeNothing) {
    const std::string lenses[] = {
        FixturePath("f_number_1_passes.lens"),
        FixturePath("f_number_just_below_2.lens"),
        FixturePath("f_number_unreachable.lens"),
        BundledLensPath(),
    };
    const struct {
        const char* name;
        AirRows where;
    } placements[] = {
        {"in front", AirRows::InFront},
        {"behind", AirRows::Behind},
        {"50 mm behind", AirRows::FarBehind},
        {"after the stop", AirRows::AfterTheStop},
        {"in every air gap", AirRows::InEveryAirGap},
    };
    for (const std::string& path : lenses) {
        SCOPED_TRACE(path);
        const std::vector<reference::Row> rows = reference::ReadRows(path);
        const TempFile plainFile(WithAirRows(rows, AirRows::None, 0));
        LensSystem plain;
        LoadWithCardinalPoints(plainFile.path(), plain);
        plain.FindMinFStop();

        for (const auto& placement : placements) {
            SCOPED_TRACE(placement.name);
            const TempFile file(WithAirRows(rows, placement.where, 3000));
            LensSystem lens;
            LoadWithCardinalPoints(file.path(), lens);
            ASSERT_GT(lens.elements.size(), plain.elements.size());
            ASSERT_EQ(lens.rearFocalZ, plain.rearFocalZ);
            LensSystem stepByStep = lens;
            SearchStepByStep(stepByStep);

            lens.FindMinFStop();
            lens_state::ExpectSameLens(stepByStep, lens);

            // With the object-side group's first surface into glass switched off beforehand: the
            // group's toggle switches it on for the second trace of each sizing, which then
            // refracts there, and back off.
            LensSystem switchedOff;
            LoadWithCardinalPoints(file.path(), switchedOff);
            auto e = std::find_if(switchedOff.elements.begin(), switchedOff.elements.end(),
                                  [](const LensElement& x) { return x.isStop; });
            e = std::find_if(e, switchedOff.elements.end(), [](const LensElement& x) {
                return !x.isStop && x.refractiveIndex != 1.0f;
            });
            ASSERT_NE(e, switchedOff.elements.end());
            e->enabled = false;
            LensSystem switchedOffStepByStep = switchedOff;
            SearchStepByStep(switchedOffStepByStep);
            switchedOff.FindMinFStop();
            lens_state::ExpectSameLens(switchedOffStepByStep, switchedOff);

            if (placement.where == AirRows::FarBehind) continue;  // the marginal ray starts apart

            EXPECT_EQ(lens.minFStop, plain.minFStop);
            EXPECT_EQ(lens.fStop, plain.fStop);
            EXPECT_EQ(lens.maxFStop, 22.0f);
            ASSERT_NE(lens.ApertureStop(), nullptr);
            EXPECT_EQ(lens.ApertureStop()->aperture, plain.ApertureStop()->aperture);

            for (const LensElement& e : lens.elements) EXPECT_TRUE(e.enabled) << e;
        }
    }
}
