// The beam of an image point on the stop, cell by cell, from a square grid of real rays.
#include "analysis/beam_footprint.h"

#include <algorithm>
#include <cmath>

#include "analysis/chief_ray.h"
#include "analysis/run_aiming.h"
#include "analysis/stop_grid.h"

namespace {

constexpr int kHalf = kBeamGrid / 2;  // the centre column and row

// How near a beam's ray must land to its cell's centre, as a fraction of the stop's radius:
// 1e-4, a six-hundredth of a cell, which decides nothing about a cell and saves half a trace
// per ray against a fan's 1e-6.
constexpr double kBeamAimTolerance = 1e-4;

// Twice a cell centre's offset from the axis in cells: even, from −(kBeamGrid − 1) to +.
int Offset(int index) { return 2 * index + 1 - kBeamGrid; }

bool InsideStop(int column, int row) {
    const int a = Offset(column), b = Offset(row);
    return a * a + b * b <= kBeamGrid * kBeamGrid;
}

int CellOf(const GridRay& ray) {
    if (ray.passed) return kCellPassed;
    if (ray.blockedBy > 0) return ray.blockedBy;
    return ray.aimed ? kCellNoFiniteEnd : kCellUnreached;
}

// The cells of a beam from an object off the axis: the half x >= 0 traced row by row (each row
// one run, every other row the other way), mirrored to x < 0.
void TraceOffAxis(const LensSequence& fromObject, StopAimer& aimer, double filmZ, double radius,
                  BeamScratch& scratch, std::array<int, kBeamCells>& cells) {
    auto& points = scratch.points;
    auto& at = scratch.at;
    int count = 0;
    for (int row = 0; row < kBeamGrid; ++row) {
        bool first = true;
        for (int step = 0; step <= kHalf; ++step) {
            const int column = row % 2 == 0 ? kHalf + step : kBeamGrid - 1 - step;
            if (!InsideStop(column, row)) continue;
            points[count].x = BeamCellX(column) * radius;
            points[count].y = BeamCellY(row) * radius;
            points[count].t = column;
            points[count].newRun = first;
            at[count] = row * kBeamGrid + column;
            first = false;
            ++count;
        }
    }
    auto& rays = scratch.rays;
    TraceStopGrid(fromObject, aimer, points.data(), static_cast<std::size_t>(count), filmZ,
                  rays.data());
    for (int i = 0; i < count; ++i) {
        const int cell = at[i];
        const int row = cell / kBeamGrid, column = cell % kBeamGrid;
        cells[cell] = CellOf(rays[i]);
        cells[row * kBeamGrid + (kBeamGrid - 1 - column)] = cells[cell];
    }
}

// The cells of the axis's beam: rotationally symmetric, so a cell's verdict is that of the ray
// to the point at its distance from the axis along +y; one ray per distinct distance, nearest
// first.
void TraceOnAxis(const LensSequence& fromObject, StopAimer& aimer, double filmZ, double radius,
                 BeamScratch& scratch, std::array<int, kBeamCells>& cells) {
    constexpr int kLargest = kBeamGrid * kBeamGrid;  // the largest squared offset inside the disc
    int slot[kLargest + 1];  // for each squared offset that a cell has, its ray
    std::fill(slot, slot + kLargest + 1, -1);
    for (int row = 0; row < kBeamGrid; ++row) {
        for (int column = 0; column < kBeamGrid; ++column) {
            if (!InsideStop(column, row)) continue;
            const int a = Offset(column), b = Offset(row);
            slot[a * a + b * b] = 0;
        }
    }
    auto& points = scratch.points;
    int count = 0;
    for (int d2 = 0; d2 <= kLargest; ++d2) {
        if (slot[d2] < 0) continue;
        slot[d2] = count;
        points[count].x = 0.0;
        points[count].y = std::sqrt(static_cast<double>(d2)) / kBeamGrid * radius;
        points[count].t = points[count].y;
        points[count].newRun = count == 0;
        ++count;
    }
    auto& rays = scratch.rays;
    TraceStopGrid(fromObject, aimer, points.data(), static_cast<std::size_t>(count), filmZ,
                  rays.data());
    for (int row = 0; row < kBeamGrid; ++row) {
        for (int column = 0; column < kBeamGrid; ++column) {
            if (!InsideStop(column, row)) continue;
            const int a = Offset(column), b = Offset(row);
            cells[row * kBeamGrid + column] = CellOf(rays[slot[a * a + b * b]]);
        }
    }
}

// The cells of the beam from `object`, its rays aimed from its chief ray, which is aimed from
// chiefGuess.
void TraceBeam(const LensSequence& fromObject, const PointD& object, const RayD& chiefGuess,
               double filmZ, double radius, BeamScratch& scratch,
               std::array<int, kBeamCells>& cells) {
    cells.fill(kCellOutsideStop);
    StopAimer aimer(fromObject, ObjectPoint::At(object), kBeamAimTolerance);
    RayD chief;
    AimChiefRayFrom(aimer, chiefGuess, chief);  // the grid's rays start from it
    if (object.x == 0.0 && object.y == 0.0) {
        TraceOnAxis(fromObject, aimer, filmZ, radius, scratch, cells);
    } else {
        TraceOffAxis(fromObject, aimer, filmZ, radius, scratch, cells);
    }
}

int Passed(const std::array<int, kBeamCells>& cells) {
    return static_cast<int>(std::count(cells.begin(), cells.end(), kCellPassed));
}

}  // namespace

double BeamCellX(int column) { return static_cast<double>(Offset(column)) / kBeamGrid; }
double BeamCellY(int row) { return -static_cast<double>(Offset(row)) / kBeamGrid; }

void ComputeBeamFootprint(const LensSystem& lens, const Point& rayOrigin, BeamScratch& scratch,
                          BeamFootprint& result) {
    result.traced = false;
    result.cells.fill(kCellOutsideStop);
    result.cellsInStop = result.cellsPassed = result.axisCellsPassed = result.clipperCount = 0;
    result.passedFraction = result.relativeToAxis = std::numeric_limits<float>::quiet_NaN();
    result.imageHeightMm = rayOrigin.y;
    if (lens.ApertureStop() == nullptr) return;
    scratch.fromObject.Assign(lens, LightTravel::FromObjectSide);
    scratch.fromImage.Assign(lens, LightTravel::FromImageSide);
    const LensSequence& fromObject = scratch.fromObject;
    const double radius = 0.5 * fromObject[fromObject.StopIndex()].aperture;
    result.stopRadiusMm = radius;
    const double filmZ = lens.imageZ;
    const PointD axial(0.0, 0.0, lens.objectDistance);
    if (!(axial.z > fromObject[0].vertexZ)) return;

    PointD object = axial;
    RayD axis;  // the axial object's chief ray
    axis.direction = VectorD(0.0, 0.0, -1.0);
    RayD chief = axis;
    if (rayOrigin.y != 0.0f && !ObjectPointOfFilmPoint(scratch.fromImage, fromObject,
                                                       PointD(rayOrigin), axial.z, object, chief)) {
        return;
    }
    result.traced = true;
    TraceBeam(fromObject, object, chief, filmZ, radius, scratch, result.cells);
    const bool axisKept = scratch.axisKept && scratch.axisObjectZ == axial.z &&
                          scratch.axisFilmZ == filmZ && scratch.axisLens.SameAs(fromObject);
    if (rayOrigin.y == 0.0f) {
        scratch.axisCellsPassed = Passed(result.cells);
    } else if (!axisKept) {
        TraceBeam(fromObject, axial, axis, filmZ, radius, scratch, scratch.axisCells);
        scratch.axisCellsPassed = Passed(scratch.axisCells);
    }
    if (!axisKept || rayOrigin.y == 0.0f) {
        scratch.axisKept = true;
        scratch.axisLens = fromObject;
        scratch.axisObjectZ = axial.z;
        scratch.axisFilmZ = filmZ;
    }
    result.axisCellsPassed = scratch.axisCellsPassed;

    for (const int cell : result.cells) {
        if (cell == kCellOutsideStop) continue;
        ++result.cellsInStop;
        if (cell == kCellPassed) ++result.cellsPassed;
        if (cell <= 0) continue;
        int i = 0;
        while (i < result.clipperCount && result.clippers[i].row != cell) ++i;
        if (i == result.clipperCount) result.clippers[result.clipperCount++] = {cell, 0};
        ++result.clippers[i].cells;
    }
    std::sort(result.clippers.begin(), result.clippers.begin() + result.clipperCount,
              [](const BeamClipper& a, const BeamClipper& b) {
                  return a.cells != b.cells ? a.cells > b.cells : a.row < b.row;
              });
    result.passedFraction = static_cast<float>(result.cellsPassed) / result.cellsInStop;
    if (result.axisCellsPassed > 0) {
        result.relativeToAxis = static_cast<float>(result.cellsPassed) / result.axisCellsPassed;
    }
}
