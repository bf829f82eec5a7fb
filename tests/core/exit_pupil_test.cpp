#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "lens/lens_system.h"
#include "tests/support/lens_state.h"
#include "tests/support/reference_optics.h"
#include "tests/support/test_paths.h"

namespace {

std::size_t StopIndex(const LensSystem& lens) {
    for (std::size_t i = 0; i < lens.elements.size(); ++i) {
        if (lens.elements[i].isStop) return i;
    }
    return lens.elements.size();
}

// The stop and the elements before it in list order (the image-side group) alone.
LensSystem ImageSideGroupOnly(const LensSystem& lens) {
    LensSystem group = lens;
    group.elements.resize(StopIndex(lens) + 1);
    return group;
}

}  // namespace

TEST(ToggleObjectSideGroup, InvertsExactlyTheElementsInFrontOfTheStop) {
    struct Case {
        const char* name;
        std::string path;
        std::vector<std::size_t> offBefore;  // elements switched off before the toggle
    };
    const Case cases[] = {
        {"bundled lens, all on", BundledLensPath(), {}},
        {"bundled lens, one on each side of the stop off", BundledLensPath(), {2, 10}},
        {"bundled lens, the stop itself off", BundledLensPath(), {7}},
        {"no stop: every element is in front of it", FixturePath("no_aperture_stop.lens"), {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LensSystem lens;
        ASSERT_TRUE(lens.Load(c.path.c_str()));
        for (std::size_t i : c.offBefore) lens.elements[i].enabled = false;
        const LensSystem before = lens;
        const std::size_t stop = StopIndex(lens);

        lens.ToggleObjectSideGroup();
        for (std::size_t i = 0; i < lens.elements.size(); ++i) {
            const bool inFront = stop == lens.elements.size() || i > stop;
            EXPECT_EQ(lens.elements[i].enabled, inFront != before.elements[i].enabled)
                << "element " << i;
        }
        lens.ToggleObjectSideGroup();
        EXPECT_TRUE(lens_state::SameElements(before, lens));
    }
}

// A positive rear singlet of about 51 mm focal length. With the stop inside that distance its
// image is virtual, erect and larger (m > 1), on the object side of the group's P'; beyond it,
// real and inverted (m < 0), and the stored radius is negative. Both agree with the paraxial
// image of the stop traced in double precision, within what the program's finite test-ray
// height allows.
TEST(ExitPupil, MagnificationFollowsWhereTheStopLiesAgainstTheRearFocalLength) {
    struct Case {
        const char* fixture;
        bool inside;
    };
    const Case cases[] = {
        {"stop_inside_rear_focal_length.lens", true},
        {"stop_beyond_rear_focal_length.lens", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        LensSystem lens;
        ASSERT_TRUE(lens.Load(FixturePath(c.fixture).c_str()));
        ASSERT_TRUE(lens.ComputeExitPupil());
        const float stopRadius = lens.ApertureStop()->aperture * 0.5f;
        const float m = lens.exitPupil.y / stopRadius;
        EXPECT_EQ(lens.exitPupil.x, 0.0f);
        if (c.inside) {
            EXPECT_GT(m, 1.0f);
            // The four fields hold the group's values now: the pupil lies in front of its P'.
            EXPECT_GT(lens.exitPupil.z, lens.rearPrincipalZ);
        } else {
            EXPECT_LT(m, 0.0f);
            EXPECT_LT(lens.exitPupil.y, 0.0f);
        }

        const reference::PupilImage expected =
            reference::ParaxialExitPupil(reference::ReadLayout(FixturePath(c.fixture)));
        EXPECT_NEAR(m, expected.magnification, 0.01 * std::fabs(expected.magnification));
        EXPECT_NEAR(lens.exitPupil.z, expected.z, 0.2);
    }
}

TEST(ExitPupil, TwoCallsInARowGiveTheSameResultAndRestoreEveryFlag) {
    struct Case {
        const char* name;
        std::vector<std::size_t> offBefore;
    };
    // Element 12 is the front surface, in the object-side group; 0 the rearmost surface.
    const Case cases[] = {{"all on", {}}, {"front surface off", {12}}, {"rear surface off", {0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LensSystem lens;
        ASSERT_TRUE(lens.Load(BundledLensPath().c_str()));
        for (std::size_t i : c.offBefore) lens.elements[i].enabled = false;
        const LensSystem before = lens;

        ASSERT_TRUE(lens.ComputeExitPupil());
        EXPECT_TRUE(lens_state::SameElements(before, lens));
        const LensSystem first = lens;
        ASSERT_TRUE(lens.ComputeExitPupil());
        lens_state::ExpectSameLens(first, lens);
    }
}

TEST(ExitPupil, LeavesTheGroupsCardinalPointsUntilTheWholeLensIsComputedAgain) {
    LensSystem lens;
    ASSERT_TRUE(lens.Load(BundledLensPath().c_str()));
    LensSystem whole = lens;
    RayPath path;
    ASSERT_TRUE(whole.ComputeCardinalPoints(path, path));
    LensSystem group = ImageSideGroupOnly(lens);
    ASSERT_TRUE(group.ComputeCardinalPoints(path, path));

    ASSERT_TRUE(lens.ComputeExitPupil());
    EXPECT_NEAR(lens.frontFocalZ, group.frontFocalZ, 1e-3);
    EXPECT_NEAR(lens.rearFocalZ, group.rearFocalZ, 1e-3);
    EXPECT_NEAR(lens.frontPrincipalZ, group.frontPrincipalZ, 1e-3);
    EXPECT_NEAR(lens.rearPrincipalZ, group.rearPrincipalZ, 1e-3);
    // The front group has power, so these are not the whole lens's values.
    EXPECT_GT(std::fabs(lens.rearFocalZ - whole.rearFocalZ), 10.0f);

    ASSERT_TRUE(lens.ComputeCardinalPoints(path, path));
    EXPECT_EQ(lens.frontFocalZ, whole.frontFocalZ);
    EXPECT_EQ(lens.rearFocalZ, whole.rearFocalZ);
    EXPECT_EQ(lens.frontPrincipalZ, whole.frontPrincipalZ);
    EXPECT_EQ(lens.rearPrincipalZ, whole.rearPrincipalZ);
}

TEST(ExitPupil, WithoutAStopReturnsFalseAndTouchesNothing) {
    LensSystem lens;
    ASSERT_TRUE(lens.Load(FixturePath("no_aperture_stop.lens").c_str()));
    lens.exitPupil = Point(0.0f, 7.0f, -3.0f);
    lens.rearFocalZ = -42.0f;
    const LensSystem before = lens;
    EXPECT_FALSE(lens.ComputeExitPupil());
    lens_state::ExpectSameLens(before, lens);
}

// The bundled lens against the paraxial image of its stop through the rear group, traced in
// double precision. The program finds the group's cardinal points with real rays at an eighth
// of the smallest aperture, which moves the result by a few hundredths of a millimetre.
TEST(ExitPupil, BundledLensMatchesTheParaxialImageOfItsStop) {
    LensSystem lens;
    ASSERT_TRUE(lens.Load(BundledLensPath().c_str()));
    ASSERT_TRUE(lens.ComputeExitPupil());
    const reference::PupilImage expected =
        reference::ParaxialExitPupil(reference::ReadLayout(BundledLensPath()));
    EXPECT_NEAR(lens.exitPupil.z, expected.z, 0.05);
    EXPECT_NEAR(2.0f * lens.exitPupil.y, expected.diameter, 0.005 * expected.diameter);
    // A virtual, enlarged pupil behind the stop's plane.
    EXPECT_GT(expected.magnification, 1.0);
}
