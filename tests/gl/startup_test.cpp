// Start-up preparation in the test window: the initial zoom from the largest aperture and the
// ray origin placed on the image plane for the 2000 mm start focus.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/viewer_state.h"
#include "geometry/ray.h"
#include "tests/gl/gl_capture.h"
#include "tests/support/test_paths.h"
#include "trace/ray_path.h"

namespace {

struct ZoomCase {
    const char* name;
    const char* fixture;
    float expectedScale;
};

void PrintTo(const ZoomCase& c, std::ostream* os) { *os << c.name; }

class StartupZoom : public testing::TestWithParam<ZoomCase> {};

TEST_P(StartupZoom, ScaleFromLargestAperture) {
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(FixturePath(GetParam().fixture), &failure)) << failure;
    EXPECT_FLOAT_EQ(viewer.scale, GetParam().expectedScale);
}

INSTANTIATE_TEST_SUITE_P(Apertures, StartupZoom,
                         testing::Values(ZoomCase{"Largest40mm", "gl_aperture_40mm.lens", 4.0f},
                                         ZoomCase{"Largest200mm", "gl_aperture_200mm.lens", 1.0f}),
                         [](const testing::TestParamInfo<ZoomCase>& info) {
                             return std::string(info.param.name);
                         });

// The ray origin starts on the axis, on the image plane of an object 2000 mm in front of the
// lens: a ray leaving it close to the axis comes out of the front heading back to the axis
// about 2000 mm away.
TEST(StartupRayOrigin, OnTheAxisAtTheImagePlaneFor2000mm) {
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(BundledLensPath(), &failure)) << failure;
    EXPECT_EQ(viewer.focusDistance, 2000.0f);
    EXPECT_EQ(lensSystem.objectDistance, 2000.0f);
    EXPECT_EQ(viewer.rayOrigin.x, 0.0f);
    EXPECT_EQ(viewer.rayOrigin.y, 0.0f);
    EXPECT_EQ(viewer.rayOrigin.z, lensSystem.imageZ);
    ASSERT_LT(lensSystem.imageZ, lensSystem.elements.front().vertexZ);  // behind the rear vertex

    Ray out;
    RayPath path;
    ASSERT_TRUE(lensSystem.Trace(Ray(viewer.rayOrigin, Vector(0.0f, 0.002f, 1.0f)), out, path));
    ASSERT_LT(out.direction.y, 0.0f);  // converging toward the axis in front of the lens
    const float crossing = out.origin.z - out.origin.y * out.direction.z / out.direction.y;
    EXPECT_NEAR(crossing, 2000.0f, 2000.0f * 0.02f);
}

// Without a stop there is no exit pupil: start-up says so and goes no further.
TEST(StartupRefusal, ALensWithoutAStop) {
    testing::internal::CaptureStdout();
    std::string failure;
    const bool ready = LoadAndPrepareLens(FixturePath("gl_no_stop.lens"), &failure);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(ready);
    EXPECT_EQ(out, "Failed to compute exit pupil.\n");
}

}  // namespace
