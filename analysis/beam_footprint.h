#pragma once

#include <array>
#include <limits>

#include "analysis/stop_grid.h"
#include "geometry/point.h"
#include "lens/lens_system.h"
#include "trace/lens_sequence.h"

// The beam of one image point as it crosses the stop: a kBeamGrid × kBeamGrid grid of square
// cells over the stop's disc, in stop coordinates, and for each cell whose centre lies inside
// the disc the real ray from the image point's object point to that centre (StopAimer, within
// 1e-6 of the stop's radius), traced with the clear apertures; the cell is marked by what stops
// that ray. Its passed fraction against the axis's beam is the relative illumination by
// vignetting alone: the "cat's eye" of off-axis bokeh, as the surfaces cut it.

constexpr int kBeamGrid = 33;
constexpr int kBeamCells = kBeamGrid * kBeamGrid;

// What a cell holds: a file row (1 at the front) for a ray stopped by that row's rim (or missed
// or reflected there), or one of these.
constexpr int kCellPassed = 0;        // the ray reaches the film
constexpr int kCellOutsideStop = -1;  // the centre lies outside the stop's disc: no ray
constexpr int kCellNoFiniteEnd = -2;  // it left the lens with no finite end ("the exit")
constexpr int kCellUnreached = -3;    // no ray from the object reaches that point of the stop

// A row that stops rays, and how many cells it stops.
struct BeamClipper {
    int row = 0;
    int cells = 0;
};

struct BeamFootprint {
    // The image point has an object point and its grid was traced; nothing below is meaningful
    // otherwise.
    bool traced = false;
    float imageHeightMm = 0.0f;  // the image point's height on the film
    // Row by row from the top of the stop (+y) down, each from −x to +x: the centre of cell
    // (column c, row r) lies at x = (2c + 1 − kBeamGrid)/kBeamGrid · R, y = −(2r + 1 −
    // kBeamGrid)/kBeamGrid · R, R the stop's radius.
    std::array<int, kBeamCells> cells{};
    double stopRadiusMm = 0.0;
    int cellsInStop = 0;
    int cellsPassed = 0;
    float passedFraction = std::numeric_limits<float>::quiet_NaN();  // passed over in-stop cells
    // The axis's beam, the same grid from the axial object point: its passed cells, and this
    // beam's passed cells relative to them (NaN when nothing of the axis's passes).
    int axisCellsPassed = 0;
    float relativeToAxis = std::numeric_limits<float>::quiet_NaN();
    // Every row that stops cells (kCellNoFiniteEnd and kCellUnreached not counted), most cells
    // first, then from the front.
    std::array<BeamClipper, kBeamCells> clippers{};
    int clipperCount = 0;
};

// The centre of beam cell (column, row) in stop coordinates, as a fraction of the stop's radius.
double BeamCellX(int column);
double BeamCellY(int row);

// The lens's views a beam traces and its rays, kept from call to call.
struct BeamScratch {
    LensSequence fromObject{};
    LensSequence fromImage{};
    std::array<StopGridPoint, kBeamCells> points{};
    std::array<GridRay, kBeamCells> rays{};
    std::array<int, kBeamCells> at{};  // the cell of each ray
    // The axis's beam, kept while the lens, its focus and its film plane stay as they were
    // (moving the ray origin does not change it).
    bool axisKept = false;
    LensSequence axisLens{};
    double axisObjectZ = 0.0, axisFilmZ = 0.0;
    std::array<int, kBeamCells> axisCells{};
    int axisCellsPassed = 0;
};

// The beam of the ray origin's image point, and the axis's for comparison, for the lens as it
// stands. Never changes the lens; writes all of result.
void ComputeBeamFootprint(const LensSystem& lens, const Point& rayOrigin, BeamScratch& scratch,
                          BeamFootprint& result);
