#pragma once

#include <array>
#include <vector>

#include "trace/lens_sequence.h"
#include "trace/stop_aiming.h"

// The beam from one object point sampled by a square grid of rays filling the real stop. For a
// grid of size n the rays lie h = 2r/n apart on the stop's plane (r the stop's radius), at
// (h·(i − (N − 1)/2), h·(j − (N − 1)/2)) for 0 ≤ i, j < N = n + 2: n across the opening and
// one more on each side, so that every ray inside the opening has its eight neighbours. No ray
// lies on the rim (for even n no squared distance of a ray is ever r²). Each ray inside the
// opening is aimed at its point (StopAimer) and traced through the lens to the film with the
// rims ignored, noting how far inside (or beyond) the tightest rim it went (SkewTrace::clearance)
// and the stop's: a ray passes where neither is negative. A ray just outside the opening is not
// traced: the stop blocks it, and what it would record is carried on from the rays inside.
//
// The grid's cells are the squares between four neighbouring rays. The part of a cell that
// passes is where the four rays' clearances, interpolated bilinearly over the cell, are not
// negative (sampled at 8 × 8 points where they differ in sign), so that the edge of the
// transmitted beam, whether the stop's own rim or a lens rim vignetting it, falls inside a cell
// rather than on a whole one. Over a cell every quantity a ray records is taken as linear, from
// the four corners: its value at the passing part's centre and its change along the grid.

// What a ray records, and so what a cell holds.
enum GridQuantity {
    kGridX,  // where the ray meets the film plane, mm (when a film plane is given)
    kGridY,
    kGridSlopeX,  // dx/dz as it leaves the lens (likewise)
    kGridSlopeY,  // dy/dz
    kGridCosX,    // its direction cosines where it starts, at the object point
    kGridCosY,
    kGridQuantities
};

// One cell of the grid, over the stop area it covers (h²).
struct GridCell {
    double passing = 0.0;  // the part of the cell that passes, 0 to 1
    // At the centre of the passing part, and the change per mm of the stop along x and y.
    std::array<double, kGridQuantities> value{};
    std::array<double, kGridQuantities> alongX{};
    std::array<double, kGridQuantities> alongY{};
    // The cell's area in the direction cosines of the rays where they start (sr of projected
    // solid angle), its whole area, not only the passing part's: for a grid from a film point,
    // the share of the cell in the projected solid angle of the beam that arrives there.
    double cosineArea = 0.0;
};

class BeamCells {
public:
    static constexpr int kMaxSize = 64;
    // How near its point each ray is aimed, as a fraction of the stop's radius: far below a
    // cell (1/32 of the diameter on the finest grid the pages use), and a trace per ray cheaper
    // than the aimer's default.
    static constexpr double kAimTolerance = 1e-6;
    // Points per side at which a cell that the edge of the beam crosses is sampled.
    static constexpr int kEdgeSamples = 8;

    // Traces the grid of size `size` (even, 2 to kMaxSize; others are clamped) for `object`
    // through `lens`, from the object side to the film plane z = filmZ, or from a film point
    // (the object of a sequence from the image side) out of the front of the lens with filmZ
    // not a number (the rays record no film quantities then). A ray passes when it crosses
    // every row inside its rim and, with a film plane, meets that plane. With the
    // object in the meridional plane (x = 0) only the half x > 0 is traced and the other half is
    // its mirror image. Each ray is aimed from the last one found, row by row, back and forth,
    // the first from `start` when given (a ray from the object known to reach the stop:
    // StopAimer::StartFrom), else from the paraxial pupil. Keeps its storage: after the first
    // grid of the largest size it allocates nothing. False, with nothing passing, when the
    // sequence has no stop.
    bool Trace(const LensSequence& lens, const ObjectPoint& object, double filmZ, int size,
               const RayD* start = nullptr);

    int Size() const { return size_; }
    double Spacing() const { return spacing_; }  // h, mm on the stop
    // Rays inside the stop's opening, and those of them that pass.
    int RaysInStop() const { return inStop_; }
    int RaysPassed() const { return passed_; }
    // The stop area whose light reaches the film, mm²: the passing parts of the cells.
    double PassingArea() const { return passingArea_; }

    // Calls f(cell, weight) for every cell with a passing part. When only half was traced, once
    // for each pair of mirror images (weight 2, the cell with x > 0; weight 1 for a cell on the
    // meridional plane, its own mirror image): sums over the beam that are the same for a cell
    // and its mirror image cost half.
    template <typename F>
    void ForEachPassing(F&& f) const {
        const int cells = nodes_per_side_ - 1;
        const int middle = nodes_per_side_ / 2 - 1;  // the column of cells across x = 0
        for (int j = 0; j < cells; ++j) {
            for (int i = mirrored_ ? middle : 0; i < cells; ++i) {
                const GridCell& cell = cells_[j * cells + i];
                if (cell.passing > 0.0) f(cell, mirrored_ && i > middle ? 2.0 : 1.0);
            }
        }
    }
    // Whether the grid is the mirror image of its half x > 0.
    bool Mirrored() const { return mirrored_; }

private:
    // One ray of the grid.
    struct Node {
        bool inStop = false;  // inside the stop's opening
        bool wanted = false;  // in the opening or next to a ray that is
        // Aimed, and carried to the film with the rims ignored; outside the opening, carried on
        // from the rays inside.
        bool known = false;
        double rimClearance = 0.0;  // of the lens's rims (SkewTrace::clearance)
        double clearance = 0.0;     // of those and the stop's

        std::array<double, kGridQuantities> value{};
    };

    Node& At(int i, int j) { return nodes_[j * nodes_per_side_ + i]; }
    const Node& At(int i, int j) const { return nodes_[j * nodes_per_side_ + i]; }
    void TraceNodes(const LensSequence& lens, const ObjectPoint& object, double filmZ,
                    const RayD* start);
    void Extrapolate(double centre);
    void MakeCell(int i, int j, GridCell& cell) const;

    std::vector<Node> nodes_;
    std::vector<GridCell> cells_;
    int size_ = 0;
    int nodes_per_side_ = 0;
    double spacing_ = 0.0;
    int inStop_ = 0;
    int passed_ = 0;
    double passingArea_ = 0.0;
    bool mirrored_ = false;  // only the half x > 0 was traced
};
