#pragma once

// Skew rays aimed at points of the stop, written for the tests only, in long double and without
// any of the program's code: from an object point, the ray whose long-double skew trace
// (reference_skew.h) crosses the stop's plane at a given point with every rim ignored, found by
// Newton's method on the ray's two direction cosines across the axis with a central-difference
// Jacobian, then traced with the rims (the stop's own left open, as for a ray aimed inside it)
// to the film; and the spot of such rays, its centroid, RMS and largest radius, over a
// hexapolar grid of the reference's own.

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "tests/support/reference_skew.h"

namespace reference {

// A ray aimed at a point of the stop and where it ended.
struct SkewAimed {
    bool found = false;                // the aim converged, to 1e-10 mm
    bool passed = false;               // found, and through every rim to the film
    int blockedRow = 0;                // file row of the rim or surface that stopped it
    long double clearance = INFINITY;  // its smallest margin to a rim, the stop's excluded
    V3 film{0, 0, 0};                  // where it crosses the film plane (passed)
};

inline std::size_t StopRowIndex(const std::vector<Surface>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].isStop) return i;
    }
    return rows.size();
}

// The ray from `object` (in front of the lens, light toward −z) that crosses the stop's plane at
// (sx, sy), rims ignored, traced with the rims to the film plane z = filmZ.
inline SkewAimed AimSkew(const std::vector<Surface>& rows, const V3& object, long double sx,
                         long double sy, long double filmZ) {
    SkewAimed aimed;
    const std::size_t stop = StopRowIndex(rows);
    const long double stopZ = rows[stop].vertexZ;
    auto direction = [](long double a, long double b) {
        return V3{a, b, -std::sqrt(1 - a * a - b * b)};
    };
    // Where the ray of direction cosines (a, b) crosses the stop's plane.
    auto cross = [&](long double a, long double b, long double& x, long double& y) {
        if (!(a * a + b * b < 1)) return false;
        const SkewResult r = TraceSkew(rows, object, direction(a, b), false, 0, stop + 1);
        if (!r.reachedStop) return false;
        x = r.stopPoint.x;
        y = r.stopPoint.y;
        return std::isfinite(x) && std::isfinite(y);
    };
    // Start along the straight line to the point.
    const V3 toward = Unit(V3{sx, sy, stopZ} - object);
    long double a = toward.x, b = toward.y;
    long double x = 0, y = 0;
    if (!cross(a, b, x, y)) return aimed;
    for (int step = 0; step < 60; ++step) {
        const long double ex = sx - x, ey = sy - y;
        if (std::hypot(ex, ey) < 1e-10L) {
            aimed.found = true;
            break;
        }
        const long double h = 1e-8L;
        long double xa0, ya0, xa1, ya1, xb0, yb0, xb1, yb1;
        if (!cross(a - h, b, xa0, ya0) || !cross(a + h, b, xa1, ya1) ||
            !cross(a, b - h, xb0, yb0) || !cross(a, b + h, xb1, yb1)) {
            return aimed;
        }
        const long double j11 = (xa1 - xa0) / (2 * h), j12 = (xb1 - xb0) / (2 * h);
        const long double j21 = (ya1 - ya0) / (2 * h), j22 = (yb1 - yb0) / (2 * h);
        const long double det = j11 * j22 - j12 * j21;
        const long double da = (j22 * ex - j12 * ey) / det;
        const long double db = (j11 * ey - j21 * ex) / det;
        // Halve the step until the crossing comes nearer.
        long double scale = 1;
        bool better = false;
        for (int k = 0; k < 30 && !better; ++k, scale /= 2) {
            long double nx = 0, ny = 0;
            if (cross(a + scale * da, b + scale * db, nx, ny) &&
                std::hypot(sx - nx, sy - ny) < std::hypot(ex, ey)) {
                a += scale * da;
                b += scale * db;
                x = nx;
                y = ny;
                better = true;
            }
        }
        if (!better) return aimed;
    }
    if (!aimed.found) return aimed;
    std::vector<Surface> open = rows;
    open[stop].aperture = INFINITY;  // aimed inside the stop: its rim does not decide
    const SkewResult r = TraceSkew(open, object, direction(a, b), true);
    aimed.clearance = r.clearance;
    if (!r.passed) {
        aimed.blockedRow = r.blockedRow;
        return aimed;
    }
    aimed.passed = true;
    aimed.film = AtZ(r.p, r.d, filmZ);
    return aimed;
}

// A spot's numbers from landing points relative to its image point, in um: the centroid, the
// RMS and the largest distance from it.
struct SpotNumbers {
    int passed = 0;
    double centroidX = 0, centroidY = 0, rms = 0, largest = 0;
};

inline SpotNumbers SpotOf(const std::vector<V3>& landings) {
    SpotNumbers s;
    s.passed = static_cast<int>(landings.size());
    if (landings.empty()) return s;
    long double cx = 0, cy = 0;
    for (const V3& p : landings) {
        cx += p.x / landings.size();
        cy += p.y / landings.size();
    }
    long double sum = 0, largest = 0;
    for (const V3& p : landings) {
        const long double d2 = (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy);
        sum += d2;
        largest = std::fmax(largest, d2);
    }
    s.centroidX = double(cx);
    s.centroidY = double(cy);
    s.rms = double(std::sqrt(sum / landings.size()));
    s.largest = double(std::sqrt(largest));
    return s;
}

// The hexapolar grid over a stop of radius `radius`, in the reference's own words: the centre,
// then rings k = 1 ... rings at k/rings of the radius, each of 6k points at angles 2πj/(6k)
// from +x.
inline std::vector<V3> HexapolarGrid(long double radius, int rings) {
    const long double pi = 3.141592653589793238462643383279502884L;
    std::vector<V3> points{{0, 0, 0}};
    for (int k = 1; k <= rings; ++k) {
        for (int j = 0; j < 6 * k; ++j) {
            const long double phi = 2 * pi * j / (6 * k), r = radius * k / rings;
            points.push_back({r * std::cos(phi), r * std::sin(phi), 0});
        }
    }
    return points;
}

// The spot of the rays from `object` to every point of the hexapolar grid, landing relative to
// the film point (0, imageY), um; nearRim when some ray came within a micrometre of a rim (or
// could not be aimed), so that its verdict is the rounding's to make.
struct ReferenceSpot {
    SpotNumbers numbers;
    bool nearRim = false;
};

inline ReferenceSpot TraceReferenceSpot(const std::vector<Surface>& rows, const V3& object,
                                        long double stopRadius, int rings, long double filmZ,
                                        long double imageY) {
    ReferenceSpot spot;
    std::vector<V3> landings;
    for (const V3& s : HexapolarGrid(stopRadius, rings)) {
        const SkewAimed ray = AimSkew(rows, object, s.x, s.y, filmZ);
        if (!ray.found || std::fabs(ray.clearance) < 1e-3L) spot.nearRim = true;
        if (ray.passed) {
            landings.push_back({ray.film.x * 1000, (ray.film.y - imageY) * 1000, 0});
        }
    }
    spot.numbers = SpotOf(landings);
    return spot;
}

}  // namespace reference
