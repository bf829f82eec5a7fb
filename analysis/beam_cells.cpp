#include "analysis/beam_cells.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "trace/skew_trace.h"

namespace {

// How far inside the stop's opening a crossing of its plane lies (negative: beyond its rim).
double StopClearance(const PointD& p, double radius) {
    return radius - std::sqrt(p.x * p.x + p.y * p.y);
}

}  // namespace

bool BeamCells::Trace(const LensSequence& lens, const ObjectPoint& object, double filmZ, int size,
                      const RayD* start) {
    size_ = std::clamp(size - size % 2, 2, kMaxSize);
    nodes_per_side_ = size_ + 2;
    const int cells = nodes_per_side_ - 1;
    nodes_.assign(static_cast<std::size_t>(nodes_per_side_) * nodes_per_side_, Node{});
    cells_.assign(static_cast<std::size_t>(cells) * cells, GridCell{});
    inStop_ = passed_ = 0;
    passingArea_ = 0.0;
    spacing_ = 0.0;
    mirrored_ = object.atInfinity ? object.direction.x == 0.0 : object.position.x == 0.0;
    const int stop = lens.StopIndex();
    if (stop < 0) return false;
    const double radius = 0.5 * lens[stop].aperture;
    spacing_ = 2.0 * radius / size_;
    const double centre = 0.5 * (nodes_per_side_ - 1);
    for (int j = 0; j < nodes_per_side_; ++j) {
        for (int i = 0; i < nodes_per_side_; ++i) {
            const double x = spacing_ * (i - centre), y = spacing_ * (j - centre);
            At(i, j).inStop = x * x + y * y < radius * radius;
        }
    }
    for (int j = 0; j < nodes_per_side_; ++j) {
        for (int i = 0; i < nodes_per_side_; ++i) {
            if (!At(i, j).inStop) continue;
            for (int b = std::max(j - 1, 0); b <= std::min(j + 1, nodes_per_side_ - 1); ++b) {
                for (int a = std::max(i - 1, 0); a <= std::min(i + 1, nodes_per_side_ - 1); ++a) {
                    At(a, b).wanted = true;
                }
            }
        }
    }
    TraceNodes(lens, object, filmZ, start);
    for (const Node& node : nodes_) {
        inStop_ += node.inStop ? 1 : 0;
        passed_ += node.inStop && node.known && node.clearance >= 0.0 ? 1 : 0;
    }
    const int first = mirrored_ ? nodes_per_side_ / 2 - 1 : 0;
    for (int j = 0; j < cells; ++j) {
        for (int i = first; i < cells; ++i) {
            GridCell& cell = cells_[j * cells + i];
            MakeCell(i, j, cell);
            const double weight = mirrored_ && i > first ? 2.0 : 1.0;
            passingArea_ += weight * cell.passing;
        }
    }
    passingArea_ *= spacing_ * spacing_;
    return true;
}

void BeamCells::TraceNodes(const LensSequence& lens, const ObjectPoint& object, double filmZ,
                           const RayD* start) {
    const int n = nodes_per_side_;
    const int firstColumn = mirrored_ ? n / 2 : 0;
    const double centre = 0.5 * (n - 1);
    const double radius = 0.5 * size_ * spacing_;
    const bool film = std::isfinite(filmZ);
    StopAimer aimer(lens, object, kAimTolerance);
    if (start != nullptr) aimer.StartFrom(*start);
    SkewTraceOptions open;
    open.rims = false;
    open.clearance = true;
    SkewTrace trace;
    int lastI = -n, lastJ = -n;  // the last ray found
    bool haveRowStart = false;   // the first ray found on the middle row, to go down from
    RayD rowStart;
    auto traceRow = [&](int j, bool outward) {
        for (int step = 0; step < n - firstColumn; ++step) {
            const int i = outward ? firstColumn + step : n - 1 - step;
            Node& node = At(i, j);
            if (!node.inStop) continue;
            // Near the last ray found, a point that the search from it does not reach lies
            // beyond the light's reach (where the surfaces of an element cross, past the rims):
            // the full search would spend a dozen traces more to say so.
            AimedRay aimed;
            const bool near = std::abs(i - lastI) <= 2 && std::abs(j - lastJ) <= 2;
            const double x = spacing_ * (i - centre), y = spacing_ * (j - centre);
            if (!(near ? aimer.AimNear(x, y, aimed) : aimer.Aim(x, y, aimed))) continue;
            lastI = i;
            lastJ = j;
            if (!haveRowStart) {
                haveRowStart = true;
                rowStart = aimed.ray;
            }
            if (!TraceSkewRay(lens, aimed.ray, open, trace)) continue;
            node.known = true;
            node.rimClearance = trace.clearance;
            node.clearance = std::fmin(trace.clearance, StopClearance(trace.stopPoint, radius));
            const VectorD start = Normalize(aimed.ray.direction);
            node.value[kGridCosX] = start.x;
            node.value[kGridCosY] = start.y;
            if (!film) continue;
            const PointD p = PointAtZ(trace.ray, filmZ);
            const VectorD d = trace.ray.direction;
            node.value[kGridX] = p.x;
            node.value[kGridY] = p.y;
            node.value[kGridSlopeX] = d.x / d.z;
            node.value[kGridSlopeY] = d.y / d.z;
            // A ray that never meets the film plane (it leaves the lens parallel to it) reaches
            // no point of the film: it passes nothing there.
            if (!IsFinite(p)) node.clearance = -std::numeric_limits<double>::infinity();
        }
    };
    // From the middle row up, back and forth, then from the middle down: each ray starts from
    // one next to it, the first from the chief ray.
    const int middle = n / 2;
    bool outward = true;
    for (int j = middle; j < n; ++j, outward = !outward) traceRow(j, outward);
    if (haveRowStart && aimer.StartFrom(rowStart)) {
        lastI = firstColumn;
        lastJ = middle;
    }
    outward = true;
    for (int j = middle - 1; j >= 0; --j, outward = !outward) traceRow(j, outward);
    if (mirrored_) {
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < firstColumn; ++i) {
                Node& node = At(i, j);
                const bool inStop = node.inStop;
                node = At(n - 1 - i, j);
                node.inStop = inStop;
                for (GridQuantity q : {kGridX, kGridSlopeX, kGridCosX}) {
                    node.value[q] = -node.value[q];
                }
            }
        }
    }
    Extrapolate(centre);
}

// A ray just outside the opening is blocked by the stop: what it would record and its clearance
// of the other rims are carried on linearly from the two rays inside next to it toward the axis
// (from the one, when there is only one), its clearance of the stop is its own, so that a cell
// that the stop's rim crosses has four corners without aiming at points that the light of a
// fast lens may not reach at all.
void BeamCells::Extrapolate(double centre) {
    const int n = nodes_per_side_;
    const double radius = 0.5 * size_ * spacing_;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            Node& node = At(i, j);
            if (node.inStop || !node.wanted) continue;
            const double x = spacing_ * (i - centre), y = spacing_ * (j - centre);
            // Toward the axis along the grid line of the larger offset.
            const bool alongX = std::fabs(x) >= std::fabs(y);
            const int di = alongX ? (x > 0.0 ? -1 : 1) : 0;
            const int dj = alongX ? 0 : (y > 0.0 ? -1 : 1);
            auto inside = [&](int k) -> const Node* {
                const int a = i + k * di, b = j + k * dj;
                if (a < 0 || b < 0 || a >= n || b >= n) return nullptr;
                const Node& m = At(a, b);
                return m.inStop && m.known ? &m : nullptr;
            };
            const Node* first = inside(1);
            const Node* second = inside(2);
            if (first == nullptr) continue;
            auto carried = [&](double a, double b) { return second != nullptr ? 2.0 * a - b : a; };
            for (int q = 0; q < kGridQuantities; ++q) {
                node.value[q] = carried(first->value[q], second ? second->value[q] : 0.0);
            }
            node.known = true;
            node.rimClearance = carried(first->rimClearance, second ? second->rimClearance : 0.0);
            node.clearance = std::fmin(node.rimClearance, radius - std::hypot(x, y));
        }
    }
}

// The cell between rays (i, j) and (i + 1, j + 1). A corner whose ray is not known (it lies
// beyond the light's reach) is completed from the other three as a parallelogram, with a
// clearance on the blocked side; a cell with more than one unknown corner is left out.
void BeamCells::MakeCell(int i, int j, GridCell& cell) const {
    const Node* corner[4] = {&At(i, j), &At(i + 1, j), &At(i, j + 1), &At(i + 1, j + 1)};
    if (!corner[0]->wanted && !corner[1]->wanted && !corner[2]->wanted && !corner[3]->wanted) {
        return;
    }
    int unknown = -1;
    double largest = 0.0;
    for (int k = 0; k < 4; ++k) {
        if (!corner[k]->known) {
            if (unknown >= 0) return;
            unknown = k;
        } else {
            largest = std::max(largest, std::fabs(corner[k]->clearance));
        }
    }
    // Corners 00, 10, 01, 11.
    std::array<std::array<double, kGridQuantities>, 4> v{};
    std::array<double, 4> m{};
    for (int k = 0; k < 4; ++k) {
        if (k == unknown) continue;
        v[k] = corner[k]->value;
        m[k] = corner[k]->clearance;
    }
    if (unknown >= 0) {
        const int opposite = 3 - unknown;
        const int side1 = unknown ^ 1, side2 = unknown ^ 2;
        for (int q = 0; q < kGridQuantities; ++q) {
            v[unknown][q] = v[side1][q] + v[side2][q] - v[opposite][q];
        }
        m[unknown] = -largest;
    }
    if (!(m[0] < 0.0 || m[1] < 0.0 || m[2] < 0.0 || m[3] < 0.0)) {
        cell.passing = 1.0;
    } else if (m[0] < 0.0 && m[1] < 0.0 && m[2] < 0.0 && m[3] < 0.0) {
        return;
    }
    // The passing part and its centre (u, v in 0 to 1 across the cell) from the bilinear
    // clearance, sampled at the centres of kEdgeSamples² sub-squares.
    double u = 0.5, w = 0.5;
    if (cell.passing == 0.0) {
        double count = 0.0, su = 0.0, sw = 0.0;
        for (int b = 0; b < kEdgeSamples; ++b) {
            const double t = (b + 0.5) / kEdgeSamples;
            for (int a = 0; a < kEdgeSamples; ++a) {
                const double s = (a + 0.5) / kEdgeSamples;
                const double clearance = (1 - s) * (1 - t) * m[0] + s * (1 - t) * m[1] +
                                         (1 - s) * t * m[2] + s * t * m[3];
                if (clearance < 0.0) continue;
                count += 1.0;
                su += s;
                sw += t;
            }
        }
        if (count == 0.0) return;
        cell.passing = count / (kEdgeSamples * kEdgeSamples);
        u = su / count;
        w = sw / count;
    }
    for (int q = 0; q < kGridQuantities; ++q) {
        cell.value[q] = (1 - u) * (1 - w) * v[0][q] + u * (1 - w) * v[1][q] +
                        (1 - u) * w * v[2][q] + u * w * v[3][q];
        cell.alongX[q] = ((1 - w) * (v[1][q] - v[0][q]) + w * (v[3][q] - v[2][q])) / spacing_;
        cell.alongY[q] = ((1 - u) * (v[2][q] - v[0][q]) + u * (v[3][q] - v[1][q])) / spacing_;
    }
    // The quadrilateral's area from its diagonals.
    const double dl1 = v[3][kGridCosX] - v[0][kGridCosX], dm1 = v[3][kGridCosY] - v[0][kGridCosY];
    const double dl2 = v[2][kGridCosX] - v[1][kGridCosX], dm2 = v[2][kGridCosY] - v[1][kGridCosY];
    cell.cosineArea = 0.5 * std::fabs(dl1 * dm2 - dl2 * dm1);
}
