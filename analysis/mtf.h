#pragma once

#include <complex>

#include "analysis/beam_cells.h"

// The modulation transfer function of the image of one object point. Geometric: the Fourier
// transform of the landing points of a grid of rays filling the stop, about the chief ray's
// point (BeamCells); diffraction: that of a circular aperture without aberrations. Frequencies
// in line pairs per mm on the film.

// Which lines: the transform in x (sagittal lines, the pattern's bars along the radius) or in y
// (meridional: tangential lines, bars across the radius).
enum class MtfAxis { Sagittal, Meridional };

// Where the chief ray meets the film plane and its slopes dx/dz, dy/dz behind the lens: the point
// the landing points are taken about, as the film moves. For a mirrored grid x and slopeX must
// be 0.
struct FilmReference {
    double x = 0.0;
    double y = 0.0;
    double slopeX = 0.0;
    double slopeY = 0.0;
};

// The geometric optical transfer function of the grid's light along `axis` at lpmm, with the
// film moved by shiftMm along z (+ toward the lens), each part of the stop that passes weighing
// by its area; 0 when nothing passes. Over a cell the landing coordinate q is linear (its value
// at the passing part's centre and its change along the grid): the cell's share is its passing
// part times e^{2πi·ν·q}·sinc(π·ν·∂q/∂x·h)·sinc(π·ν·∂q/∂y·h), exact for a cell that the lens
// maps linearly, so that a blur far larger than the grid's spacing on the film (a defocused
// beam) does not alias into false contrast.
std::complex<double> GeometricOtf(const BeamCells& grid, MtfAxis axis, double lpmm,
                                  const FilmReference& reference, double shiftMm);

// GeometricOtf at count film shifts first, first + step, ...: written to otf[0 .. count).
void GeometricOtfThroughFocus(const BeamCells& grid, MtfAxis axis, double lpmm,
                              const FilmReference& reference, double first, double step, int count,
                              std::complex<double>* otf);

// The MTF of a circular aperture without aberrations in incoherent light, for a beam of working
// f-number N at wavelength λ (mm): (2/π)·(φ − cos φ·sin φ), φ = arccos(ν/ν_c), ν_c = 1/(λ·N);
// 0 from the cut-off ν_c on, 1 at ν = 0; not a number for an N or λ that is not positive.
double DiffractionMtf(double lpmm, double workingFStop, double wavelengthMm);
