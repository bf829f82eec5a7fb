// Start-up preparation in the test window: the initial zoom from the largest aperture and the
// ray origin placed on the image plane for the 2000 mm start focus.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/viewer_state.h"
#include "tests/gl/gl_capture.h"
#include "tests/support/test_paths.h"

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

}  // namespace
