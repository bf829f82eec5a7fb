#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "lens/lens_system.h"
#include "tests/support/lens_state.h"
#include "tests/support/test_paths.h"

namespace {

// Loaded, with the whole lens's cardinal points, as focusing expects to find it.
void LoadWithCardinalPoints(const std::string& path, LensSystem& lens) {
    ASSERT_TRUE(lens.Load(path.c_str()));
    RayPath scratch;
    ASSERT_TRUE(lens.ComputeCardinalPoints(scratch, scratch));
}

}  // namespace

TEST(Focus, DistancesBeyond100000AreTakenAs100000) {
    LensSystem atLimit;
    LoadWithCardinalPoints(BundledLensPath(), atLimit);
    ASSERT_TRUE(atLimit.Focus(100000.0f));
    EXPECT_EQ(atLimit.objectDistance, 100000.0f);

    for (float distance : {100000.01f, 250000.0f, FLT_MAX, INFINITY}) {
        SCOPED_TRACE(distance);
        LensSystem lens;
        LoadWithCardinalPoints(BundledLensPath(), lens);
        ASSERT_TRUE(lens.Focus(distance));
        EXPECT_EQ(lens.objectDistance, 100000.0f);
        EXPECT_EQ(lens.imageZ, atLimit.imageZ);
    }
}

TEST(Focus, ZeroIsAcceptedAndTraced) {
    // A lens whose object-side focal point lies behind its front vertex, so that an object on
    // the vertex is imaged behind the lens.
    LensSystem lens;
    LoadWithCardinalPoints(SourcePath("lenses/angenieux_100mm_f1_US2701982.lens"), lens);
    ASSERT_LT(lens.frontFocalZ, 0.0f);
    ASSERT_TRUE(lens.Focus(0.0f));
    EXPECT_EQ(lens.objectDistance, 0.0f);
    EXPECT_TRUE(std::isfinite(lens.imageZ));
    EXPECT_LT(lens.imageZ, lens.rearFocalZ);
}

TEST(Focus, RefusedOrFailingCallsChangeNothing) {
    struct Case {
        const char* name;
        float distance;
        bool atFrontFocalPoint;  // the object on F instead
    };
    const Case cases[] = {
        {"negative", -1.0f, false},
        {"just below zero", -FLT_MIN, false},
        {"inside the front focal distance: the ray through F is blocked", 60.0f, false},
        {"on the front focal point: that ray runs parallel to the lens", 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LensSystem lens;
        LoadWithCardinalPoints(BundledLensPath(), lens);
        ASSERT_TRUE(lens.Focus(2000.0f));
        const float distance = c.atFrontFocalPoint ? lens.frontFocalZ : c.distance;
        const LensSystem before = lens;
        EXPECT_FALSE(lens.Focus(distance));
        lens_state::ExpectSameLens(before, lens);
    }
}

// For a positive lens a distant object is imaged close to F', and the image moves toward the
// film side (-z) as the object comes closer; the element list is as it was after every call.
TEST(Focus, ImageRecedesFromRearFocalPointAsTheObjectApproaches) {
    LensSystem lens;
    LoadWithCardinalPoints(BundledLensPath(), lens);
    const LensSystem before = lens;
    const float focalLength = lens.rearPrincipalZ - lens.rearFocalZ;
    ASSERT_GT(focalLength, 0.0f);

    ASSERT_TRUE(lens.Focus(100000.0f));
    // Newton: the image lies f²/x behind F', here under a tenth of a millimetre.
    EXPECT_LT(lens.imageZ, lens.rearFocalZ);
    EXPECT_GT(lens.imageZ, lens.rearFocalZ - 0.1f);

    float previous = lens.imageZ;
    for (float distance : {20000.0f, 5000.0f, 2000.0f, 1000.0f, 500.0f, 200.0f, 100.0f}) {
        SCOPED_TRACE(distance);
        ASSERT_TRUE(lens.Focus(distance));
        EXPECT_EQ(lens.objectDistance, distance);
        EXPECT_LT(lens.imageZ, previous);
        previous = lens.imageZ;
        EXPECT_TRUE(lens_state::SameElements(before, lens));
    }
}

// The bundled lens against the lens equation in double precision, with the focal points,
// principal planes and focal length the program found for it.
TEST(Focus, BundledLensObeysTheLensEquation) {
    LensSystem lens;
    LoadWithCardinalPoints(BundledLensPath(), lens);
    const double frontFocal = lens.frontFocalZ;
    const double rearFocal = lens.rearFocalZ;
    const double front = lens.frontPrincipalZ;
    const double rear = lens.rearPrincipalZ;

    // Gaussian form at the start-up distance: 1/s + 1/s' = 1/f, s measured from P, s' from P',
    // f = P' - F'. The focal lengths on the two sides, found with real rays of finite height,
    // differ by about 0.1 %, hence the hundredth of a millimetre.
    ASSERT_TRUE(lens.Focus(2000.0f));
    const double f = rear - rearFocal;
    const double s = 2000.0 - front;
    EXPECT_NEAR(lens.imageZ, rear - s * f / (s - f), 0.01);

    // Newton's form x·x' = f·f', which uses both focal lengths, over the whole range.
    for (double distance : {100000.0, 10000.0, 2000.0, 500.0, 200.0}) {
        SCOPED_TRACE(distance);
        ASSERT_TRUE(lens.Focus(static_cast<float>(distance)));
        const double x = distance - frontFocal;
        const double xPrime = (frontFocal - front) * (rear - rearFocal) / x;
        EXPECT_NEAR(lens.imageZ, rearFocal - xPrime, 0.002);
    }
}

// With no surface there is no height for the test rays: the call fails and writes nothing.
TEST(Focus, EmptyListFailsAndWritesNothing) {
    LensSystem lens;
    lens.objectDistance = 1234.0f;
    lens.imageZ = -56.0f;
    EXPECT_FALSE(lens.Focus(2000.0f));
    EXPECT_EQ(lens.objectDistance, 1234.0f);
    EXPECT_EQ(lens.imageZ, -56.0f);
    EXPECT_TRUE(lens.elements.empty());
}
