#include "paraxial/lens_preparation.h"

#include <gtest/gtest.h>

#include <string>

#include "lens/lens_system.h"
#include "tests/support/lens_state.h"
#include "tests/support/test_paths.h"

TEST(InitialScale, MakesTheLargestApertureASixthOfTheWindowButNeverBelowOne) {
    struct Case {
        float maxAperture;
        float scale;
    };
    const Case cases[] = {
        {40.0f, 4.0f},         // 480 / 40 / 3: the aperture spans 80 pixels at scale/2 per mm
        {120.0f, 1.3333334f},  // four times the float nearest a third
        {160.0f, 1.0f},        // exactly one
        {200.0f, 1.0f},        // 0.8 is raised to 1
        {0.0f, 1.0f},          // no aperture: no finite zoom
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxAperture);
        EXPECT_EQ(InitialScale(480, c.maxAperture), c.scale);
    }
}

// Each step's result is what that step gives on a lens in the state the step before left it:
// the pupil of the file's stop, the whole lens's cardinal points, the stop sized for the
// smallest f-number, the focus at the given distance.
TEST(PrepareLens, LeavesTheLensAsEachStepInTurnWould) {
    LensSystem lens;
    ASSERT_TRUE(lens.Load(BundledLensPath().c_str()));
    LensSystem stepwise = lens;

    ASSERT_EQ(PrepareLens(lens, 2000.0f), PreparationResult::Ready);

    ASSERT_TRUE(stepwise.ComputeExitPupil());
    RayPath scratch;
    ASSERT_TRUE(stepwise.ComputeCardinalPoints(scratch, scratch));
    stepwise.FindMinFStop();
    ASSERT_TRUE(stepwise.Focus(2000.0f));
    lens_state::ExpectSameLens(stepwise, lens);

    // In particular the pupil is that of the file's stop, not of the resized one.
    LensSystem resized = lens;
    ASSERT_TRUE(resized.ComputeExitPupil());
    EXPECT_NE(resized.exitPupil.y, lens.exitPupil.y);
    EXPECT_EQ(lens.objectDistance, 2000.0f);
    EXPECT_EQ(lens.fStop, lens.minFStop);
}

TEST(PrepareLens, StopsAtTheFirstStepThatFails) {
    struct Case {
        const char* fixture;
        PreparationResult result;
        const char* message;
    };
    const Case cases[] = {
        {"no_aperture_stop.lens", PreparationResult::NoExitPupil,
         "Failed to compute exit pupil.\n"},
        {"negative_front_spreads_test_rays.lens", PreparationResult::NoCardinalPoints,
         "Failed to compute cardinal points.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        LensSystem lens;
        ASSERT_TRUE(lens.Load(FixturePath(c.fixture).c_str()));
        const LensSystem loaded = lens;
        const PreparationResult result = PrepareLens(lens, 2000.0f);
        EXPECT_EQ(result, c.result);
        EXPECT_STREQ(PreparationMessage(result), c.message);
        // Neither the f-number search nor focusing ran.
        EXPECT_EQ(lens.minFStop, loaded.minFStop);
        EXPECT_EQ(lens.fStop, loaded.fStop);
        EXPECT_EQ(lens.objectDistance, loaded.objectDistance);
        EXPECT_EQ(lens.imageZ, loaded.imageZ);
        EXPECT_TRUE(lens_state::SameElements(loaded, lens));
    }
    EXPECT_STREQ(PreparationMessage(PreparationResult::Ready), "");
}

TEST(PrepareLens, AFailedFocusIsNotAFailure) {
    // Inside the bundled lens's front focal distance the ray through F is blocked.
    LensSystem lens;
    ASSERT_TRUE(lens.Load(BundledLensPath().c_str()));
    const LensSystem loaded = lens;
    EXPECT_EQ(PrepareLens(lens, 60.0f), PreparationResult::Ready);
    EXPECT_EQ(lens.imageZ, loaded.imageZ);
    EXPECT_EQ(lens.objectDistance, loaded.objectDistance);
    EXPECT_EQ(lens.fStop, lens.minFStop);
}
