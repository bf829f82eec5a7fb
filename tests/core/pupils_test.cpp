// The pupils on every layout of the stop: each pupil by a near-axis ray against the paraxial
// image of the stop traced in double precision, a stop on a surface's own plane (thickness 0),
// a stop in glass against the same stop in air, a stop with nothing behind it or in front of it;
// and the start-up exit pupil on the same layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lens/lens_system.h"
#include "paraxial/near_axis_pupil.h"
#include "tests/support/lens_state.h"
#include "tests/support/reference_analysis.h"
#include "tests/support/test_paths.h"

namespace {

LensSystem Loaded(const std::string& path) {
    LensSystem lens;
    EXPECT_TRUE(lens.Load(path.c_str())) << path;
    return lens;
}

// The lens files whose pupils are checked: every layout of the stop the issue of pupils comes
// up on, and every bundled lens.
std::vector<std::string> LayoutPaths() {
    std::vector<std::string> paths = {
        FixturePath("cooke_stop_behind_positive_radius.lens"),
        FixturePath("cooke_stop_behind_negative_radius.lens"),
        FixturePath("stop_in_glass.lens"),
        FixturePath("stop_in_air.lens"),
        FixturePath("singlet_rear_stop.lens"),
        FixturePath("stop_behind_the_lens.lens"),
        FixturePath("thin_lens_stop_in_contact.lens"),
        FixturePath("front_element_vignetting.lens"),
    };
    for (const std::string& path : BundledLensPaths()) paths.push_back(path);
    return paths;
}

// A pupil's position and magnification m to a ten-thousandth, times 1 + |m|: the near-axis ray
// leaves a magnifying group at a slope |m| times smaller, which the float trace keeps to fewer
// digits (the f/1 Angenieux's exit pupil, 55 mm in front of the lens, is 4.1 times the stop).
double PositionTolerance(double z, double m) {
    return 1e-4 * std::fmax(1.0, std::fabs(z)) * (1.0 + std::fabs(m));
}
double MagnificationTolerance(double m) { return 1e-4 * (1.0 + std::fabs(m)); }

TEST(NearAxisPupil, IsTheParaxialImageOfTheStopOnEveryLayout) {
    for (const std::string& path : LayoutPaths()) {
        SCOPED_TRACE(path);
        LensSystem lens = Loaded(path);
        const std::vector<reference::Surface> surfaces = reference::ReadLayout(path);
        const double stopRadius = surfaces[reference::StopIndex(surfaces)].aperture / 2;
        const LensSystem before = lens;

        Point entrance;
        ASSERT_TRUE(NearAxisPupil(lens, PupilSide::Entrance, entrance));
        lens_state::ExpectSameLens(before, lens);
        const reference::Pupil expectedEntrance = reference::ParaxialEntrancePupil(surfaces);
        const double entranceM = expectedEntrance.radius / stopRadius;
        EXPECT_NEAR(entrance.z, expectedEntrance.z,
                    PositionTolerance(expectedEntrance.z, entranceM));
        EXPECT_NEAR(entrance.y / stopRadius, entranceM, MagnificationTolerance(entranceM));

        Point exit;
        ASSERT_TRUE(NearAxisPupil(lens, PupilSide::Exit, exit));
        lens_state::ExpectSameLens(before, lens);
        const reference::PupilImage expectedExit = reference::ParaxialExitPupil(surfaces);
        const double exitM = expectedExit.magnification;
        EXPECT_NEAR(exit.z, expectedExit.z, PositionTolerance(expectedExit.z, exitM));
        EXPECT_NEAR(exit.y / stopRadius, exitM, MagnificationTolerance(exitM));

        // The entrance pupil's own member gives the same.
        Point member;
        ASSERT_TRUE(lens.ComputeEntrancePupil(member));
        EXPECT_EQ(member.y, entrance.y);
        EXPECT_EQ(member.z, entrance.z);
    }
}

TEST(NearAxisPupil, AStopInGlassHasThePupilsOfTheSameStopInAir) {
    LensSystem inGlass = Loaded(FixturePath("stop_in_glass.lens"));
    LensSystem inAir = Loaded(FixturePath("stop_in_air.lens"));
    EXPECT_EQ(StopMediumIndex(inGlass), 1.6f);
    EXPECT_EQ(StopMediumIndex(inAir), 1.0f);
    for (const PupilSide side : {PupilSide::Entrance, PupilSide::Exit}) {
        SCOPED_TRACE(side == PupilSide::Entrance ? "entrance pupil" : "exit pupil");
        Point glass, air;
        ASSERT_TRUE(NearAxisPupil(inGlass, side, glass));
        ASSERT_TRUE(NearAxisPupil(inAir, side, air));
        EXPECT_NEAR(glass.z, air.z, 1e-4);
        EXPECT_NEAR(glass.y, air.y, 1e-5 * std::fabs(air.y));
    }
    // Magnified by the glass's front surface: larger than the stop, not the stop's own size.
    Point entrance;
    ASSERT_TRUE(NearAxisPupil(inGlass, PupilSide::Entrance, entrance));
    EXPECT_GT(entrance.y, 8.0f * 1.05f);
}

TEST(NearAxisPupil, AStopWithNothingOnOneSideIsItsOwnPupilThere) {
    struct Case {
        const char* name;
        std::string path;
        PupilSide side;
    };
    const Case cases[] = {
        {"a stop behind the singlet: its own exit pupil", FixturePath("singlet_rear_stop.lens"),
         PupilSide::Exit},
        {"a stop behind two singlets", FixturePath("stop_behind_the_lens.lens"), PupilSide::Exit},
        {"a stop in front of the lens: its own entrance pupil",
         SourcePath("lenses/achromat_100mm_f7_fraunhofer.lens"), PupilSide::Entrance},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LensSystem lens = Loaded(c.path);
        Point pupil;
        ASSERT_TRUE(NearAxisPupil(lens, c.side, pupil));
        EXPECT_EQ(pupil.z, lens.ApertureStop()->vertexZ);
        EXPECT_EQ(2.0f * pupil.y, lens.ApertureStop()->aperture);
    }
}

TEST(ExitPupil, TheStartUpConstructionHoldsOnEveryLayoutOfTheStop) {
    // The stop imaged by the cardinal points of the group behind it, found with real rays an
    // eighth of the smallest aperture from the axis (the reference traces at the same height),
    // with the group's object side in the stop's medium; exactly the stop where nothing lies
    // behind it.
    struct Case {
        const char* name;
        std::string path;
        bool stopItself;
    };
    const Case cases[] = {
        {"stop on a surface's plane, behind +10.18",
         FixturePath("cooke_stop_behind_positive_radius.lens"), false},
        {"stop on a surface's plane, behind -181.26",
         FixturePath("cooke_stop_behind_negative_radius.lens"), false},
        {"stop in glass", FixturePath("stop_in_glass.lens"), false},
        {"the same stop in air", FixturePath("stop_in_air.lens"), false},
        {"nothing behind the stop", FixturePath("singlet_rear_stop.lens"), true},
        {"nothing behind the stop, two singlets", FixturePath("stop_behind_the_lens.lens"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LensSystem lens = Loaded(c.path);
        ASSERT_TRUE(lens.ComputeExitPupil());
        ASSERT_TRUE(std::isfinite(lens.exitPupil.z) && std::isfinite(lens.exitPupil.y));
        const std::vector<reference::Surface> surfaces = reference::ReadLayout(c.path);
        const reference::Surface& stop = surfaces[reference::StopIndex(surfaces)];
        if (c.stopItself) {
            EXPECT_EQ(lens.exitPupil.z, stop.vertexZ);
            EXPECT_EQ(2.0 * lens.exitPupil.y, stop.aperture);
            continue;
        }
        double smallest = stop.aperture;
        for (const reference::Surface& s : surfaces) smallest = std::fmin(smallest, s.aperture);
        reference::PupilImage expected;
        ASSERT_TRUE(reference::RealRayExitPupil(surfaces, smallest / 8.0, expected));
        EXPECT_NEAR(lens.exitPupil.z, expected.z, 1e-3 * std::fmax(1.0, std::fabs(expected.z)));
        EXPECT_NEAR(2.0 * lens.exitPupil.y, expected.diameter, 1e-3 * std::fabs(expected.diameter));
    }
    // The stop in glass and the same stop in air image to nearly the same pupil; with the old
    // trace, which began in air and passed over the glass-to-air face, the stop in glass
    // imaged 11 mm off, in front of the lens.
    LensSystem inGlass = Loaded(FixturePath("stop_in_glass.lens"));
    LensSystem inAir = Loaded(FixturePath("stop_in_air.lens"));
    ASSERT_TRUE(inGlass.ComputeExitPupil());
    ASSERT_TRUE(inAir.ComputeExitPupil());
    EXPECT_NEAR(inGlass.exitPupil.z, inAir.exitPupil.z, 0.01);
}

}  // namespace
