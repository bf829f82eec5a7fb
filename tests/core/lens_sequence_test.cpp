// LensSequence: the lens as the analyses trace it, read-only and in double: its rows in the
// order light meets them from either side, each with the media on both of its sides, its stop,
// and the paraxial image of the stop seen from the light's side, against the lens file and the
// tests' own paraxial reference.
#include "trace/lens_sequence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lens/lens_system.h"
#include "paraxial/lens_preparation.h"
#include "tests/support/allocations.h"
#include "tests/support/lens_state.h"
#include "tests/support/reference_analysis.h"
#include "tests/support/reference_optics.h"
#include "tests/support/test_paths.h"

namespace {

struct Row {
    int row;
    bool isStop;
    double vertexZ, radius, indexBefore, indexAfter, aperture;
};

void ExpectRows(const LensSequence& sequence, const std::vector<Row>& rows) {
    ASSERT_EQ(sequence.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const SequenceSurface& s = sequence[i];
        EXPECT_EQ(s.row, rows[i].row);
        EXPECT_EQ(s.isStop, rows[i].isStop);
        EXPECT_DOUBLE_EQ(s.vertexZ, rows[i].vertexZ);
        EXPECT_DOUBLE_EQ(s.radius, rows[i].radius);
        EXPECT_DOUBLE_EQ(s.curvature, rows[i].radius == 0.0 ? 0.0 : 1.0 / rows[i].radius);
        EXPECT_FLOAT_EQ(static_cast<float>(s.indexBefore), static_cast<float>(rows[i].indexBefore));
        EXPECT_FLOAT_EQ(static_cast<float>(s.indexAfter), static_cast<float>(rows[i].indexAfter));
        EXPECT_DOUBLE_EQ(s.aperture, rows[i].aperture);
        EXPECT_FALSE(s.aspheric);
    }
}

}  // namespace

// From the object side the rows come in file order with the media as the file gives them; from
// the image side in the reverse order with the media swapped. The stop sits in the singlet's
// glass, on both of its sides, and behind the rear row lies air. The lens is left as it was.
TEST(LensSequence, RowsComeInTheLightsOrderWithTheMediaOnBothSides) {
    LensSystem lens;
    ASSERT_TRUE(lens.Load(FixturePath("singlet_with_stop_in_its_glass.lens").c_str()));
    const LensSystem before = lens;
    const LensSystem& shared = lens;

    const LensSequence front(shared, LightTravel::FromObjectSide);
    EXPECT_EQ(front.Travel(), LightTravel::FromObjectSide);
    EXPECT_EQ(front.TravelSign(), -1.0);
    ExpectRows(front, {{1, false, 0, 50, 1, 1.5, 30},
                       {2, true, -4, 0, 1.5, 1.5, 20},
                       {3, false, -8, -50, 1.5, 1, 30},
                       {4, false, -68, 1e8, 1, 1.5, 40},
                       {5, false, -69, 1e8, 1.5, 1, 40}});
    EXPECT_EQ(front.StopIndex(), 1);
    EXPECT_DOUBLE_EQ(front.MaxAperture(), 40.0);

    const LensSequence back(shared, LightTravel::FromImageSide);
    EXPECT_EQ(back.TravelSign(), 1.0);
    ExpectRows(back, {{5, false, -69, 1e8, 1, 1.5, 40},
                      {4, false, -68, 1e8, 1.5, 1, 40},
                      {3, false, -8, -50, 1, 1.5, 30},
                      {2, true, -4, 0, 1.5, 1.5, 20},
                      {1, false, 0, 50, 1.5, 1, 30}});
    EXPECT_EQ(back.StopIndex(), 3);
    lens_state::ExpectSameLens(before, lens);
}

// A stop in the first row is in air and is the first row the light meets: it is its own
// entrance pupil. Asphere terms come along in double; a lens without a stop has no pupil.
TEST(LensSequence, AStopInFrontIsItsOwnPupilAndTermsComeAlong) {
    LensSystem lens;
    ASSERT_TRUE(lens.Load(SourcePath("lenses/achromat_100mm_f7_fraunhofer.lens").c_str()));
    const LensSequence front(lens, LightTravel::FromObjectSide);
    ASSERT_EQ(front.StopIndex(), 0);
    EXPECT_EQ(front[0].row, 1);
    EXPECT_EQ(front[0].indexBefore, 1.0);
    EXPECT_EQ(front[0].indexAfter, 1.0);
    ASSERT_TRUE(front.Pupil().finite);
    EXPECT_DOUBLE_EQ(front.Pupil().z, front[0].vertexZ);
    EXPECT_DOUBLE_EQ(front.Pupil().magnification, 1.0);

    LensSystem aspheric;
    ASSERT_TRUE(aspheric.Load(SourcePath("lenses/camera_31mm_f2.1_US8427765.lens").c_str()));
    const LensSequence camera(aspheric, LightTravel::FromObjectSide);
    int asphericRows = 0;
    for (const SequenceSurface& s : camera) {
        if (!s.aspheric) continue;
        ++asphericRows;
        EXPECT_EQ(s.row, 4);
        EXPECT_EQ(s.asphere.conic, double(0.02f));
        EXPECT_EQ(s.asphere.terms[1], double(1.10721e-5f));
        EXPECT_EQ(s.asphere.terms[2], double(1.837e-7f));
    }
    EXPECT_EQ(asphericRows, 1);

    LensSystem stopless;
    ASSERT_TRUE(stopless.Load(FixturePath("no_aperture_stop.lens").c_str()));
    const LensSequence none(stopless, LightTravel::FromObjectSide);
    EXPECT_EQ(none.StopIndex(), -1);
    EXPECT_FALSE(none.Pupil().finite);
}

// The stop in glass is seen from the front where the single refracting surface images it, by
// the Gaussian formula written out in the fixture's header: the index ratio enters the size.
TEST(LensSequence, AStopInGlassIsSeenThroughTheSurfaceInFrontOfIt) {
    LensSystem lens;
    ASSERT_TRUE(lens.Load(FixturePath("singlet_with_stop_in_its_glass.lens").c_str()));
    const LensSequence front(lens, LightTravel::FromObjectSide);
    // n'/s' = n/s + (n' − n)/R: s = −4 mm in glass of 1.5, into air, R = −50 for light going +z.
    const double imageDistance = 1.0 / (1.5 / -4.0 + (1.0 - 1.5) / -50.0);
    ASSERT_TRUE(front.Pupil().finite);
    EXPECT_NEAR(front.Pupil().z, imageDistance, 1e-12);
    EXPECT_NEAR(front.Pupil().magnification, 1.5 * imageDistance / -4.0, 1e-12);
}

// On every bundled lens the stop's paraxial image from the front is the reference's entrance
// pupil and from the back the reference's exit pupil: position within 1e-6 of the lens's
// length, size within 2e-6 of itself (the lens holds the file's numbers as floats, the
// reference as doubles).
TEST(LensSequence, PupilsAgreeWithTheReferenceOnEveryBundledLens) {
    for (const std::string& path : BundledLensPaths()) {
        SCOPED_TRACE(path);
        LensSystem lens;
        ASSERT_TRUE(lens.Load(path.c_str()));
        const std::vector<reference::Surface> ref = reference::ReadLayout(path);
        const double length = std::fabs(ref.back().vertexZ) + 1.0;

        const LensSequence front(lens, LightTravel::FromObjectSide);
        const reference::Pupil entrance = reference::ParaxialEntrancePupil(ref);
        const double stopRadius = ref[reference::StopIndex(ref)].aperture / 2;
        ASSERT_TRUE(front.Pupil().finite);
        EXPECT_NEAR(front.Pupil().z, entrance.z, 1e-6 * length);
        EXPECT_NEAR(front.Pupil().magnification, entrance.radius / stopRadius,
                    2e-6 * std::fabs(entrance.radius / stopRadius));

        const LensSequence back(lens, LightTravel::FromImageSide);
        const reference::PupilImage exit = reference::ParaxialExitPupil(ref);
        ASSERT_TRUE(back.Pupil().finite);
        EXPECT_NEAR(back.Pupil().z, exit.z, 1e-6 * length);
        EXPECT_NEAR(back.Pupil().magnification, exit.magnification,
                    2e-6 * std::fabs(exit.magnification));
    }
}

// Rebuilt for every frame into the same sequence, it allocates nothing after the first build.
TEST(LensSequence, RebuildingAllocatesNothing) {
    LensSystem lens;
    ASSERT_TRUE(lens.Load(SourcePath("lenses/micro_nikkor_200mm_f4_US5402268.lens").c_str()));
    LensSequence sequence;
    sequence.Assign(lens, LightTravel::FromObjectSide);
    const std::size_t before = allocations::Count();
    for (int frame = 0; frame < 10; ++frame) {
        sequence.Assign(lens,
                        frame % 2 == 0 ? LightTravel::FromImageSide : LightTravel::FromObjectSide);
    }
    EXPECT_EQ(allocations::Count(), before);
    EXPECT_EQ(sequence.size(), 22u);
}
