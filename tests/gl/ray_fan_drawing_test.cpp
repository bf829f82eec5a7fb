// The ray-fan drawing in the test window: each path's steps as separate segments in the fan
// colour, and where the fan's rays are aimed and end.
#include "app/ray_fan_drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/display.h"
#include "app/input.h"
#include "app/viewer_state.h"
#include "tests/gl/gl_capture.h"
#include "tests/gl/unit_view.h"
#include "tests/support/test_paths.h"

namespace {

float Z(const CapturedVertex& v) { return 385.0f - v.x; }
float Y(const CapturedVertex& v) { return v.y - 240.0f; }

TEST(DrawPath, EachStepFromItsEndBackToItsStartInTheFanColour) {
    UseUnitView();
    RayPath path;
    path.push_back(Point(0.0f, 1.0f, -100.0f));
    path.push_back(Point(0.0f, 5.0f, -50.0f));
    path.push_back(Point(0.0f, 7.0f, 0.0f));
    const Capture capture = CaptureDrawing([&] { DrawPath(path); });
    const std::vector<CapturedPrimitive> lines = capture.LinesOfColor(0.3f, 0.0f, 1.0f);
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(capture.Lines().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(Z(lines[i].vertices[0]), path[i + 1].z, 1e-3f);
        EXPECT_NEAR(Y(lines[i].vertices[0]), path[i + 1].y, 1e-3f);
        EXPECT_NEAR(Z(lines[i].vertices[1]), path[i].z, 1e-3f);
        EXPECT_NEAR(Y(lines[i].vertices[1]), path[i].y, 1e-3f);
    }
}

TEST(DrawPath, FewerThanTwoPointsAndNonFiniteStepsDrawNothing) {
    UseUnitView();
    RayPath one;
    one.push_back(Point(0.0f, 1.0f, -100.0f));
    EXPECT_TRUE(CaptureDrawing([&] { DrawPath(one); }).Lines().empty());
    EXPECT_TRUE(CaptureDrawing([&] { DrawPath(RayPath()); }).Lines().empty());

    RayPath broken = one;
    broken.push_back(Point(0.0f, std::numeric_limits<float>::quiet_NaN(), -50.0f));
    broken.push_back(Point(0.0f, 2.0f, -20.0f));
    broken.push_back(Point(0.0f, 3.0f, -10.0f));
    const Capture capture = CaptureDrawing([&] { DrawPath(broken); });
    ASSERT_EQ(capture.Lines().size(), 1u);  // only the last step has two finite ends
    EXPECT_NEAR(Z(capture.Lines()[0].vertices[0]), -10.0f, 1e-3f);
}

class FanAim : public testing::TestWithParam<int> {};

// The rays go to the centres of equal slices of the pupil's diameter, top down; with a pupil of
// radius 0 all of them go to its centre. Traced through the thick-lens model, every ray's
// first step runs from the start toward its target.
TEST_P(FanAim, ThickLensRaysLeaveTowardTheSliceCentres) {
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(BundledLensPath(), &failure)) << failure;
    UseUnitView();
    const int count = GetParam();
    const Point start(0.0f, 3.0f, lensSystem.imageZ);
    for (const float radius : {lensSystem.exitPupil.y, 0.0f}) {
        lensSystem.exitPupil.y = radius;
        Point end(0.0f, -1.0f, -2.0f);
        const Capture capture =
            CaptureDrawing([&] { DrawThickLensRayFan(lensSystem, count, start, end); });
        std::vector<CapturedPrimitive> firstSteps;
        for (const CapturedPrimitive& line : capture.Lines()) {
            if (std::fabs(Z(line.vertices[1]) - start.z) < 1e-3f &&
                std::fabs(Y(line.vertices[1]) - start.y) < 1e-3f) {
                firstSteps.push_back(line);
            }
        }
        ASSERT_EQ(firstSteps.size(), static_cast<std::size_t>(count));
        const float ze = lensSystem.exitPupil.z;
        for (int k = 0; k < count; ++k) {
            const float target = radius * (1.0f - (2.0f * k + 1.0f) / count);
            const CapturedVertex& to = firstSteps[k].vertices[0];
            // The height of the step's line where it passes the pupil's plane.
            const float slope = (Y(to) - start.y) / (Z(to) - start.z);
            EXPECT_NEAR(start.y + slope * (ze - start.z), target, 2e-2f) << "ray " << k;
        }
        EXPECT_NE(end.z, -2.0f);  // the last ray drawn reported its end
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, FanAim, testing::Values(1, 2, 24),
                         [](const testing::TestParamInfo<int>& info) {
                             return "Rays" + std::to_string(info.param);
                         });

TEST(ThickLensFan, NoRayLeavesTheEndPointAsGiven) {
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(BundledLensPath(), &failure)) << failure;
    UseUnitView();
    Point end(0.0f, -1.0f, -2.0f);
    const Capture capture = CaptureDrawing(
        [&] { DrawThickLensRayFan(lensSystem, 0, Point(0.0f, 0.0f, lensSystem.imageZ), end); });
    EXPECT_TRUE(capture.items.empty());
    EXPECT_EQ(end.y, -1.0f);
    EXPECT_EQ(end.z, -2.0f);
}

// With the stop closed far below the size the pupil was computed for, the exact fan's rays
// that the stop blocks end on the stop's plane, outside its opening.
TEST(PreciseFan, RaysTheStopBlocksEndOnItsPlane) {
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(BundledLensPath(), &failure)) << failure;
    UseUnitView();
    LensElement* stop = lensSystem.ApertureStop();
    stop->aperture = 4.0f;
    const Point start(0.0f, 0.0f, lensSystem.imageZ);
    const Capture capture = CaptureDrawing([&] { DrawPreciseRayFan(lensSystem, 24, start); });
    // Split the segments into rays: each ray's first segment ends at the start.
    std::vector<std::vector<CapturedPrimitive>> rays;
    for (const CapturedPrimitive& line : capture.Lines()) {
        const bool first = std::fabs(Z(line.vertices[1]) - start.z) < 1e-3f &&
                           std::fabs(Y(line.vertices[1]) - start.y) < 1e-3f;
        if (first || rays.empty()) rays.emplace_back();
        rays.back().push_back(line);
    }
    int blocked = 0;
    for (const auto& ray : rays) {
        const CapturedVertex& last = ray.back().vertices[0];
        if (std::fabs(Z(last) - stop->vertexZ) < 1e-2f) {
            EXPECT_GT(std::fabs(Y(last)), stop->aperture / 2.0f);
            ++blocked;
        }
    }
    EXPECT_GE(blocked, 12);  // most of the fan meets the closed stop
}

}  // namespace
