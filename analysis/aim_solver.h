#pragma once

#include <cmath>
#include <limits>

// Aiming a ray: finding the one parameter x of a ray (its slope, or its height on a plane) for
// which it crosses the stop's plane at a given height. The crossing height h(x) is known only by
// tracing the ray, smooth and monotonic near the answer; a trace can fail (the ray misses a
// surface or is totally reflected), and then h has no value there.
//
// The iteration: a Newton step from the first value with the caller's estimate of dh/dx (from
// the paraxial pupils), then secant steps through the last two values. Once two values lie on
// either side of the target, a step that would leave that bracket goes to its midpoint instead.
// A trace that fails halves the step back toward the last x that had a value (or, for the first,
// toward the caller's fallback), and later steps stop halfway to the nearest x known to fail: a
// target beyond what any ray reaches is approached by halving toward the edge. It has converged
// when |h(x) - target| <= tolerance; it gives up after kAimTraces traces (the first included),
// after kAimFailedTraces traces that fail, or when the secant's slope is not a number or zero
// with no bracket to halve, and then reports the best x it found.

// The traces one aim may take, and of them the ones that may fail. On every lens in the tests
// an aim whose target some ray reaches needs 2 to 5.
constexpr int kAimTraces = 16;
constexpr int kAimFailedTraces = 4;

struct AimResult {
    bool converged = false;  // |h(x) - target| <= tolerance
    bool traced = false;     // some trace gave a value: x below is the best one found
    double x = std::numeric_limits<double>::quiet_NaN();
    double residual = std::numeric_limits<double>::quiet_NaN();  // h(x) - target at that x
    double slope = std::numeric_limits<double>::quiet_NaN();     // dh/dx as last estimated
    int traces = 0;
};

// heightAt(x, h) traces the ray of parameter x and writes the height h at which it crosses the
// stop's plane; it returns false when the trace fails. slope is the first estimate of dh/dx.
template <typename HeightAt>
AimResult Aim(HeightAt&& heightAt, double x0, double slope, double fallback, double target,
              double tolerance) {
    AimResult result;
    double x = x0;
    bool havePrevious = false;
    double previousX = 0.0, previousResidual = 0.0;
    bool haveBelow = false, haveAbove = false;
    double belowX = 0.0, aboveX = 0.0;  // where the residual was < 0 and > 0
    bool haveFailed = false;
    double failedX = 0.0;  // the nearest x beyond the last value whose trace failed
    int failures = 0;
    while (result.traces < kAimTraces && failures < kAimFailedTraces) {
        ++result.traces;
        double h = 0.0;
        if (!heightAt(x, h) || !std::isfinite(h)) {
            ++failures;
            haveFailed = true;
            failedX = x;
            x = 0.5 * (x + (havePrevious ? previousX : fallback));
            continue;
        }
        const double residual = h - target;
        if (!result.traced || std::fabs(residual) < std::fabs(result.residual)) {
            result.traced = true;
            result.x = x;
            result.residual = residual;
        }
        if (std::fabs(residual) <= tolerance) {
            result.converged = true;
            break;
        }
        if (residual < 0.0) {
            haveBelow = true;
            belowX = x;
        } else {
            haveAbove = true;
            aboveX = x;
        }
        if (havePrevious && x != previousX) {
            const double secant = (residual - previousResidual) / (x - previousX);
            if (std::isfinite(secant) && secant != 0.0) slope = secant;
        }
        double next = x - residual / slope;
        const bool bracketed = haveBelow && haveAbove;
        if (bracketed) {
            const double low = std::fmin(belowX, aboveX);
            const double high = std::fmax(belowX, aboveX);
            if (!(next > low && next < high)) next = 0.5 * (low + high);
        } else if (!std::isfinite(next)) {
            break;
        }
        // Never step onto or past an x whose trace failed, on the far side of this value.
        if (haveFailed && (failedX - x) * (next - x) > 0.0 &&
            std::fabs(next - x) >= std::fabs(failedX - x)) {
            next = 0.5 * (x + failedX);
        }
        if (next == x) break;  // no step left in double precision
        previousX = x;
        previousResidual = residual;
        havePrevious = true;
        x = next;
    }
    result.slope = slope;
    return result;
}
