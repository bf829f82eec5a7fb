// The beam at the stop against the tests' own long-double skew rays (tests/support/
// reference_skew_aiming.h), each aimed by the reference at its cell's centre: on a fixture whose
// window in front of the stop cuts a part of the off-axis beam that plane geometry gives (the
// window's opening seen from the object point falls on the stop's plane as a disc), cell by cell
// and as the passed fraction; on the 85 mm cell by cell with the rows that clip it.
#include "analysis/beam_footprint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lens/lens_system.h"
#include "tests/support/allocations.h"
#include "tests/support/analysis_checks.h"
#include "tests/support/held_prescription.h"
#include "tests/support/lens_state.h"
#include "tests/support/reference_skew_aiming.h"
#include "tests/support/test_paths.h"

namespace {

using analysis_checks::Prepared;

constexpr double kPi = 3.14159265358979323846;

BeamFootprint Beam(const LensSystem& lens, float originY) {
    BeamFootprint beam;
    BeamScratch scratch;
    ComputeBeamFootprint(lens, Point(0.0f, originY, lens.imageZ), scratch, beam);
    return beam;
}

// Every cell inside the stop against the reference's ray to its centre: passed in both, or
// stopped in both by the same row; a cell whose reference ray comes within a micrometre of a rim
// is not compared. Returns the cells compared.
int ExpectCellsMatchReference(const std::vector<reference::Surface>& rows, const LensSystem& lens,
                              double h, const BeamFootprint& beam) {
    const reference::V3 object = analysis_checks::ReferenceObjectOnPlane(rows, lens, h);
    const double radius = 0.5 * lens.ApertureStop()->aperture;
    EXPECT_DOUBLE_EQ(beam.stopRadiusMm, radius);
    int compared = 0, inStop = 0;
    for (int row = 0; row < kBeamGrid; ++row) {
        for (int column = 0; column < kBeamGrid; ++column) {
            const int cell = beam.cells[row * kBeamGrid + column];
            // Cell centres from the grid's own definition, not from the code's helpers.
            const double u = (2.0 * column + 1 - kBeamGrid) / kBeamGrid;
            const double v = -(2.0 * row + 1 - kBeamGrid) / kBeamGrid;
            if (u * u + v * v > 1.0) {
                EXPECT_EQ(cell, kCellOutsideStop) << "column " << column << ", row " << row;
                continue;
            }
            ++inStop;
            SCOPED_TRACE(::testing::Message() << "column " << column << ", row " << row);
            const reference::SkewAimed ref =
                reference::AimSkew(rows, object, u * radius, v * radius, lens.imageZ);
            if (!ref.found) {
                EXPECT_NE(cell, kCellPassed) << "a ray the reference finds none for";
                continue;
            }
            if (std::fabs(ref.clearance) < 1e-3L) continue;
            ++compared;
            if (ref.passed) {
                EXPECT_EQ(cell, kCellPassed);
            } else {
                EXPECT_EQ(cell, ref.blockedRow);
            }
        }
    }
    EXPECT_EQ(beam.cellsInStop, inStop);
    return compared;
}

// The fixture's window (rows 1 and 2, 12 mm across, 20 mm in front of the stop) off the axis:
// the straight ray from the object point O through the stop point s crosses the window's plane at
// O + λ(s − O), λ = (z_w − z_O)/(z_s − z_O), so the stop points that pass form the disc of radius
// 6/λ about −O·(1 − λ)/λ; the passed fraction of the grid is that disc's overlap with the
// stop's, and each cell's verdict is whether its centre lies inside it. The window is 0.01 mm
// thick and flat, so its refraction moves a ray by under a micrometre: cells within 0.01 mm of
// the disc's edge are not compared.
TEST(BeamFootprint, TheWindowCutsThePartOfTheBeamPlaneGeometryGives) {
    const std::string path = FixturePath("window_clips_beam.lens");
    LensSystem lens = Prepared(path);
    const std::vector<reference::Surface> rows = reference::HeldRows(path, lens);
    const std::size_t stop = reference::StopRowIndex(rows);
    const double stopZ = rows[stop].vertexZ, windowZ = rows[0].vertexZ;
    const double windowRadius = 0.5 * rows[0].aperture;
    const double radius = 0.5 * lens.ApertureStop()->aperture;

    const BeamFootprint axis = Beam(lens, 0.0f);
    ASSERT_TRUE(axis.traced);
    EXPECT_EQ(axis.cellsPassed, axis.cellsInStop) << "the stop is sized inside the window's cone";
    EXPECT_GT(ExpectCellsMatchReference(rows, lens, 0.0, axis), 700);

    for (const float h : {5.0f, 10.0f, -7.5f}) {
        SCOPED_TRACE(::testing::Message() << "film height " << h);
        const LensSystem before = lens;
        const BeamFootprint beam = Beam(lens, h);
        lens_state::ExpectSameLens(before, lens);
        ASSERT_TRUE(beam.traced);
        EXPECT_EQ(beam.imageHeightMm, h);
        EXPECT_GT(ExpectCellsMatchReference(rows, lens, h, beam), 700);

        const reference::V3 object = analysis_checks::ReferenceObjectOnPlane(rows, lens, h);
        const double lambda = (windowZ - double(object.z)) / (stopZ - double(object.z));
        const double discRadius = windowRadius / lambda;
        const double centreY = -double(object.y) * (1.0 - lambda) / lambda;
        int passed = 0, inStop = 0;
        for (int row = 0; row < kBeamGrid; ++row) {
            for (int column = 0; column < kBeamGrid; ++column) {
                const double x = (2.0 * column + 1 - kBeamGrid) / kBeamGrid * radius;
                const double y = -(2.0 * row + 1 - kBeamGrid) / kBeamGrid * radius;
                if (x * x + y * y > radius * radius) continue;
                ++inStop;
                const double edge = std::hypot(x, y - centreY) - discRadius;
                const int cell = beam.cells[row * kBeamGrid + column];
                if (edge < 0) ++passed;
                if (std::fabs(edge) < 0.01) continue;
                EXPECT_EQ(cell == kCellPassed, edge < 0) << "column " << column << ", row " << row;
                if (edge > 0) {
                    EXPECT_TRUE(cell == 1 || cell == 2) << "stopped by the window";
                }
            }
        }
        ASSERT_GT(passed, 0);
        ASSERT_LT(passed, inStop) << "the window cuts the beam";
        EXPECT_EQ(beam.cellsPassed, passed);
        EXPECT_FLOAT_EQ(beam.passedFraction, float(double(passed) / inStop));
        EXPECT_FLOAT_EQ(beam.relativeToAxis, float(double(passed) / axis.cellsPassed));

        // The overlap of the two discs, the beam's area: the grid samples it to within the cells
        // along the window's edge (about 2% of the stop's).
        const double d = std::fabs(centreY), R = radius, r = discRadius;
        const double overlap =
            d + R <= r
                ? kPi * R * R
                : R * R * std::acos((d * d + R * R - r * r) / (2 * d * R)) +
                      r * r * std::acos((d * d + r * r - R * R) / (2 * d * r)) -
                      0.5 * std::sqrt((-d + r + R) * (d + r - R) * (d - r + R) * (d + r + R));
        EXPECT_NEAR(beam.passedFraction, overlap / (kPi * R * R), 0.02);

        // The window's front row stops most of what it cuts; every clipper is a window row and
        // the counts add up to the cells cut.
        ASSERT_GE(beam.clipperCount, 1);
        EXPECT_EQ(beam.clippers[0].row, 1);
        int cut = 0;
        for (int i = 0; i < beam.clipperCount; ++i) {
            EXPECT_TRUE(beam.clippers[i].row == 1 || beam.clippers[i].row == 2);
            cut += beam.clippers[i].cells;
        }
        EXPECT_EQ(cut, inStop - passed);
    }
}

// The 85 mm at the frame's long edge and its corner, stopped down and wide open: every cell
// against the reference's ray, and the clippers' counts those of the cells, most first.
TEST(BeamFootprint, The85mmsBeamMatchesTheReferenceCellByCell) {
    const std::string path = BundledLensPath();
    for (const int fStopSteps : {0, 20}) {
        LensSystem lens = Prepared(path);
        for (int i = 0; i < fStopSteps; ++i) analysis_checks::StepFStop(lens, 0.1f);
        const std::vector<reference::Surface> rows = reference::HeldRows(path, lens);
        for (const float h : {18.0f, -21.6f}) {
            SCOPED_TRACE(::testing::Message() << fStopSteps << " steps, film height " << h);
            const BeamFootprint beam = Beam(lens, h);
            ASSERT_TRUE(beam.traced);
            EXPECT_GT(ExpectCellsMatchReference(rows, lens, h, beam), 600);
            int previous = kBeamCells;
            int cut = 0;
            for (int i = 0; i < beam.clipperCount; ++i) {
                const BeamClipper& c = beam.clippers[i];
                int cells = 0;
                for (const int cell : beam.cells) cells += cell == c.row;
                EXPECT_EQ(c.cells, cells) << "row " << c.row;
                EXPECT_LE(c.cells, previous);
                previous = c.cells;
                cut += c.cells;
            }
            EXPECT_LE(cut + beam.cellsPassed, beam.cellsInStop);
            if (fStopSteps == 0 && std::fabs(h) > 20.0f) {
                EXPECT_GT(beam.clipperCount, 0) << "wide open the corner's beam is cut";
            }
        }
    }
}

// Computing the beam again into the same scratch allocates nothing.
TEST(BeamFootprint, AllocatesNothingTheSecondTime) {
    LensSystem lens = Prepared(BundledLensPath());
    BeamFootprint beam;
    BeamScratch scratch;
    ComputeBeamFootprint(lens, Point(0.0f, 12.0f, lens.imageZ), scratch, beam);
    const std::size_t before = allocations::Count();
    ComputeBeamFootprint(lens, Point(0.0f, 14.0f, lens.imageZ), scratch, beam);
    EXPECT_EQ(allocations::Count(), before);
}

}  // namespace
