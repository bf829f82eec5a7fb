/*
 * Computes how much contrast the light of one object point keeps on the film, from a grid of
 * traced rays, and the contrast an aberration-free circular aperture would give. The through-focus
 * routine does all the geometric work: it picks the x or y quantities, sums a phase term for each
 * passing cell at each film shift, then divides by the summed weight. The single-shift call is the
 * same routine with a count of 1.
 */
#include "analysis/mtf.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;

// sin(t)/t from sin(t), 1 at 0.
double Sinc(double sine, double t) { return std::fabs(t) < 1e-6 ? 1.0 - t * t / 6.0 : sine / t; }

struct AxisQuantities {
    GridQuantity position, slope;
};

AxisQuantities Quantities(MtfAxis axis) {
    return axis == MtfAxis::Sagittal ? AxisQuantities{kGridX, kGridSlopeX}
                                     : AxisQuantities{kGridY, kGridSlopeY};
}

// A mirrored grid's sagittal transform is real: a node and its mirror image give e^{iφ} and
// e^{−iφ}.
bool RealTransform(const BeamCells& grid, MtfAxis axis) {
    // Mirror images share their y, so only the sagittal sum loses its imaginary part; the
    // meridional one stays complex.
    return grid.Mirrored() && axis == MtfAxis::Sagittal;
}

}  // namespace

std::complex<double> GeometricOtf(const BeamCells& grid, MtfAxis axis, double lpmm,
                                  const FilmReference& reference, double shiftMm) {
    std::complex<double> otf;
    GeometricOtfThroughFocus(grid, axis, lpmm, reference, shiftMm, 0.0, 1, &otf);
    return otf;
}

// Along the shifts each node's phase and its cell's two sinc arguments change linearly, so their
// sines and cosines are carried from shift to shift by a rotation instead of being evaluated.
void GeometricOtfThroughFocus(const BeamCells& grid, MtfAxis axis, double lpmm,
                              const FilmReference& reference, double first, double step, int count,
                              std::complex<double>* otf) {
    for (int k = 0; k < count; ++k) otf[k] = 0.0;
    // The zeros written above are the result when nothing passes; going on would divide by a zero
    // total.
    if (!(grid.PassingArea() > 0.0) || count <= 0) return;
    const AxisQuantities q = Quantities(axis);
    const bool real = RealTransform(grid, axis);
    const double referencePosition = axis == MtfAxis::Sagittal ? reference.x : reference.y;
    const double referenceSlope = axis == MtfAxis::Sagittal ? reference.slopeX : reference.slopeY;
    const double omega = 2.0 * kPi * lpmm;
    const double halfCell = 0.5 * omega * grid.Spacing();  // π·ν·h
    double total = 0.0;
    grid.ForEachPassing([&](const GridCell& node, double weight) {
        weight *= node.passing;
        total += weight;
        // The phase and the cell's arguments at the first shift, and their change per step.
        const double position = node.value[q.position] - referencePosition;
        const double slope = node.value[q.slope] - referenceSlope;
        const double phase = omega * (position + first * slope);
        const double phaseStep = omega * step * slope;
        // Half the phase change across the cell along one grid direction. At 10 lp/mm, a spacing
        // of 0.5 and a change of 0.1 per unit, it is π/2, so the sinc is 0.637.
        const double ax = halfCell * (node.alongX[q.position] + first * node.alongX[q.slope]);
        const double axStep = halfCell * step * node.alongX[q.slope];
        const double ay = halfCell * (node.alongY[q.position] + first * node.alongY[q.slope]);
        const double ayStep = halfCell * step * node.alongY[q.slope];
        if (count == 1) {
            const double share = weight * Sinc(std::sin(ax), ax) * Sinc(std::sin(ay), ay);
            otf[0] += real ? std::complex<double>(share * std::cos(phase), 0.0)
                           : share * std::polar(1.0, phase);
            // Leaves only this cell's callback; the next cell follows, and the division by total
            // still runs.
            return;
        }
        std::complex<double> turn = std::polar(1.0, phase);
        std::complex<double> sx = std::polar(1.0, ax), sy = std::polar(1.0, ay);
        const std::complex<double> turnStep = std::polar(1.0, phaseStep);
        const std::complex<double> sxStep = std::polar(1.0, axStep);
        const std::complex<double> syStep = std::polar(1.0, ayStep);
        for (int k = 0; k < count; ++k) {
            // The sines come from the rotated phasors, but the arguments are computed afresh from
            // k. The phasors hold shift k here, so they may turn only after the sum.
            const double share =
                weight * Sinc(sx.imag(), ax + k * axStep) * Sinc(sy.imag(), ay + k * ayStep);
            otf[k] += real ? std::complex<double>(share * turn.real(), 0.0) : share * turn;
            turn *= turnStep;
            sx *= sxStep;
            sy *= syStep;
        }
    });
    // With this division the result is 1 at zero frequency, where each phase is 0 and each sinc 1.
    for (int k = 0; k < count; ++k) otf[k] /= total;
}

double DiffractionMtf(double lpmm, double workingFStop, double wavelengthMm) {
    if (!(workingFStop > 0.0) || !(wavelengthMm > 0.0)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // For 50 lp/mm, f/8 and 0.0005 mm, s is 0.2, φ is 1.369 and the result about 0.747.
    const double s = std::fabs(lpmm) * wavelengthMm * workingFStop;  // ν / ν_c
    if (s >= 1.0) return 0.0;
    const double phi = std::acos(s);
    return 2.0 / kPi * (phi - std::cos(phi) * std::sin(phi));
}
