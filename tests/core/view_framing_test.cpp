// Framing with f: the whole lens, the image plane and the ray origin come into the drawing area
// between the bars (or a part of the window an overlay leaves free), and the object plane too
// where that still allows a zoom of at least 1; at the zoom that just fits them.
#include "view/view_framing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lens/lens_system.h"
#include "paraxial/lens_preparation.h"
#include "tests/support/reference_framing.h"
#include "tests/support/test_paths.h"

namespace {

constexpr int kWidth = 770;
constexpr int kHeight = 480;
constexpr double kBar = 25.0;

// Window pixels under a placement, x from the left, y from the bottom, as the viewer projects.
struct Projection {
    ViewPlacement p;
    double X(double z) const { return kWidth / 2.0 - p.scale / 2.0 * (z + p.panX); }
    double Y(double y) const { return kHeight / 2.0 + p.scale / 2.0 * (y + p.panY); }
    bool Inside(double z, double y) const {
        const double x = X(z), v = Y(y);
        return x >= 0.0 && x <= kWidth && v >= kBar && v <= kHeight - kBar;
    }
};

struct FramingCase {
    const char* lens;
    float focusDistance;
    bool objectPlaneInView;
};

void PrintTo(const FramingCase& c, std::ostream* os) { *os << c.lens << " at " << c.focusDistance; }

class Framing : public testing::TestWithParam<FramingCase> {};

TEST_P(Framing, BringsTheLensImagePlaneAndRayOriginIntoView) {
    const FramingCase& c = GetParam();
    LensSystem lens;
    ASSERT_TRUE(lens.Load(SourcePath(std::string("lenses/") + c.lens).c_str()));
    ASSERT_EQ(PrepareLens(lens, c.focusDistance), PreparationResult::Ready);
    const Point origin(0.0f, 3.0f, lens.imageZ);

    const Projection view{FrameLens(lens, origin, kWidth, kHeight)};
    EXPECT_GE(view.p.scale, 1.0f);

    double halfMax = 0.0;
    for (const LensElement& e : lens.elements) halfMax = std::max(halfMax, e.aperture / 2.0);
    for (const LensElement& e : lens.elements) {
        SCOPED_TRACE(e.vertexZ);
        EXPECT_TRUE(view.Inside(e.vertexZ, e.aperture / 2.0));
        EXPECT_TRUE(view.Inside(e.vertexZ, -e.aperture / 2.0));
    }
    EXPECT_TRUE(view.Inside(lens.imageZ, halfMax)) << "top of the image plane";
    EXPECT_TRUE(view.Inside(lens.imageZ, -halfMax)) << "foot of the image plane";
    EXPECT_TRUE(view.Inside(origin.z, origin.y)) << "ray origin";
    // Room below the lowest mark for its label (20 pixels and a line of text).
    EXPECT_GE(view.Y(-halfMax) - 20.0 - 3.0, kBar);
    EXPECT_EQ(
        view.Inside(lens.objectDistance, halfMax) && view.Inside(lens.objectDistance, -halfMax),
        c.objectPlaneInView);
}

INSTANTIATE_TEST_SUITE_P(
    Lenses, Framing,
    testing::Values(
        // The image plane 775 mm behind the front vertex, far out of the start-up view.
        FramingCase{"nikkor_600mm_f5.6_US4113357.lens", 2000.0f, false},
        FramingCase{"heliar_254mm_f5.lens", 2000.0f, false},
        FramingCase{"fisheye_16mm_f2.8_US4256373.lens", 2000.0f, false},
        // A near object: lens, image and object plane fit at a zoom above 1.
        FramingCase{"nikkor_85mm_f1.4_US4396256.lens", 400.0f, true}));

// The marks of a prepared lens, for the reference framing.
reference::FramedMarks MarksOf(const LensSystem& lens, const Point& origin) {
    reference::FramedMarks m;
    m.frontPrincipal = lens.frontPrincipalZ;
    m.rearPrincipal = lens.rearPrincipalZ;
    m.imageZ = lens.imageZ;
    m.objectZ = lens.objectDistance;
    m.pupilZ = lens.exitPupil.z;
    m.pupilRadius = lens.exitPupil.y;
    m.stopAperture = lens.ApertureStop()->aperture;
    m.originZ = origin.z;
    m.originY = origin.y;
    return m;
}

struct ZoomCase {
    const char* lens;
    float focusDistance;
    PixelArea area;  // the part of the 770 by 480 window framed into
};

void PrintTo(const ZoomCase& c, std::ostream* os) {
    *os << c.lens << " at " << c.focusDistance << " into (" << c.area.x0 << ", " << c.area.y0
        << ")-(" << c.area.x1 << ", " << c.area.y1 << ")";
}

class FramingZoom : public testing::TestWithParam<ZoomCase> {};

// The zoom is the one that just fits what is framed into the area, and its centre is the area's
// (half the label room up), as a double-precision framing of the lens file's surfaces finds them.
TEST_P(FramingZoom, IsTheZoomThatJustFitsTheLensIntoTheArea) {
    const ZoomCase& c = GetParam();
    const std::string path = c.lens[0] == '/' ? c.lens : SourcePath(c.lens);
    LensSystem lens;
    ASSERT_TRUE(lens.Load(path.c_str()));
    ASSERT_EQ(PrepareLens(lens, c.focusDistance), PreparationResult::Ready);
    const Point origin(0.0f, 3.0f, lens.imageZ);

    const ViewPlacement p = FrameLensIn(lens, origin, kWidth, kHeight, c.area);
    const reference::Framing expected = reference::ExpectedFraming(
        reference::ReadLayout(path), MarksOf(lens, origin), kWidth, kHeight,
        {double(c.area.x0), double(c.area.y0), double(c.area.x1), double(c.area.y1)});
    EXPECT_NEAR(p.scale, expected.scale, 1e-4 * expected.scale);
    EXPECT_NEAR(p.panX, expected.panX, 1e-3 + 1e-4 * std::fabs(expected.panX));
    EXPECT_NEAR(p.panY, expected.panY, 1e-3 + 1e-4 * std::fabs(expected.panY));
    EXPECT_EQ(p.objectPlane, expected.objectPlane);
}

constexpr PixelArea kBetweenBars{0, 25, kWidth, kHeight - 25};
constexpr PixelArea kBesidePanel{338, 25, kWidth, kHeight - 25};
constexpr PixelArea kBelowPanel{0, 306, kWidth, kHeight - 25};
// Below a panel of thirteen lines: 74 pixels, less than the margins and the label room.
constexpr PixelArea kBelowATallPanel{0, 381, kWidth, kHeight - 25};

INSTANTIATE_TEST_SUITE_P(
    Lenses, FramingZoom,
    testing::Values(ZoomCase{"lenses/nikkor_600mm_f5.6_US4113357.lens", 2000.0f, kBetweenBars},
                    ZoomCase{"lenses/heliar_254mm_f5.lens", 2000.0f, kBetweenBars},
                    ZoomCase{"lenses/fisheye_16mm_f2.8_US4256373.lens", 2000.0f, kBetweenBars},
                    ZoomCase{"lenses/camera_31mm_f2.1_US8427765.lens", 2000.0f, kBetweenBars},
                    ZoomCase{"lenses/nikkor_85mm_f1.4_US4396256.lens", 400.0f, kBetweenBars},
                    ZoomCase{"lenses/nikkor_85mm_f1.4_US4396256.lens", 2000.0f, kBesidePanel},
                    ZoomCase{"lenses/nikkor_600mm_f5.6_US4113357.lens", 2000.0f, kBesidePanel},
                    ZoomCase{"tests/fixtures/singlet_400mm.lens", 2000.0f, kBesidePanel},
                    ZoomCase{"tests/fixtures/singlet_400mm.lens", 2000.0f, kBelowPanel},
                    ZoomCase{"lenses/micro_nikkor_200mm_f4_US5402268.lens", 2000.0f, kBelowPanel},
                    ZoomCase{"lenses/micro_nikkor_200mm_f4_US5402268.lens", 2000.0f,
                             kBelowATallPanel},
                    ZoomCase{"lenses/nikkor_85mm_f1.4_US4396256.lens", 2000.0f, kBelowATallPanel}));

TEST(Framing, ALensWithoutFiniteMarksStillGetsAZoomOfAtLeastOne) {
    LensSystem lens;
    const ViewPlacement p = FrameLens(lens, Point(0.0f, 0.0f, NAN), kWidth, kHeight);
    EXPECT_GE(p.scale, 1.0f);
    EXPECT_TRUE(std::isfinite(p.panX));
    EXPECT_TRUE(std::isfinite(p.panY));
}

}  // namespace
