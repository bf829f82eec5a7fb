// The profile of an aspheric surface as GL receives it, read back through feedback in the test
// window: its true sag, four times a sphere's segments, and where its conic ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "app/display.h"
#include "app/input.h"
#include "app/viewer_state.h"
#include "lens/lens_element.h"
#include "tests/gl/gl_capture.h"
#include "tests/gl/unit_view.h"
#include "tests/support/lens_builders.h"
#include "tests/support/reference_asphere.h"

namespace {

constexpr double kWorldTolerance = 2e-3;  // mm, at one pixel per mm

}  // namespace

// An aspheric surface is drawn along its true profile, z = vertexZ - sag(y), with four times the
// segments of a sphere, through equally spaced heights, its rim stored as for a sphere; beyond
// the conic's domain the profile stops at the domain's edge.
struct AsphereProfileCase {
    const char* name;
    float radius;
    float conic;
    float a4;
    float a6;
    float aperture;
    double top;  // the height of the profile's upper end
};

void PrintTo(const AsphereProfileCase& c, std::ostream* os) { *os << c.name; }

class AsphereProfile : public testing::TestWithParam<AsphereProfileCase> {};

TEST_P(AsphereProfile, SixtyFourSegmentsOnTheTrueProfile) {
    const AsphereProfileCase& c = GetParam();
    UseUnitView();
    const float vertexZ = -8.0f;
    LensElement e = Surface(c.radius, vertexZ, 1.5f, c.aperture);
    e.asphere.conic = c.conic;
    e.asphere.terms[1] = c.a4;
    e.asphere.terms[2] = c.a6;
    reference::Asphere ref;
    ref.radius = c.radius;
    ref.vertexZ = vertexZ;
    ref.conic = c.conic;
    ref.even = {c.a4, c.a6};

    const Capture capture = CaptureDrawing([&] { e.DrawProfile(16); });
    const std::vector<CapturedPrimitive> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 64u);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        for (const CapturedVertex& v : lines[k].vertices) {
            const WorldPoint p = ToWorld(v);
            // Where the profile runs parallel to the axis (at the domain's edge) a pixel's
            // rounding in y moves z far: there the end point is checked below instead.
            if (std::fabs(p.y) > 0.98 * c.top) continue;
            long double sag = 0;
            ASSERT_TRUE(reference::Sag(ref, std::fabs(p.y), sag));
            EXPECT_NEAR(p.z, double(vertexZ - sag), kWorldTolerance) << "segment " << k;
        }
        const double yFrom = -c.aperture / 2.0 + c.aperture * k / 64.0;
        if (std::fabs(yFrom) < c.top) {
            EXPECT_NEAR(ToWorld(lines[k].vertices[0]).y, yFrom, kWorldTolerance) << k;
        }
    }
    EXPECT_NEAR(e.rimY, c.top, 1e-4);
    long double rimSag = 0;
    reference::Sag(ref, c.top * (1 - 1e-12), rimSag);
    EXPECT_NEAR(e.rimZ, double(vertexZ - rimSag), 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, AsphereProfile,
    testing::Values(
        AsphereProfileCase{"Hyperboloid", 20.0f, -3.0f, 0.0f, 0.0f, 30.0f, 15.0},
        AsphereProfileCase{"ConcaveWithTerms", -15.0f, -0.5f, 4e-4f, -2e-6f, 24.0f, 12.0},
        // k = 3, R = 20: the conic ends at height 10, inside the 30 mm aperture.
        AsphereProfileCase{"OblateBeyondItsDomain", 20.0f, 3.0f, 0.0f, 0.0f, 30.0f, 10.0}),
    [](const testing::TestParamInfo<AsphereProfileCase>& info) {
        return std::string(info.param.name);
    });
