#pragma once

#include <array>
#include <limits>

#include "analysis/beam_cells.h"
#include "analysis/film_format.h"
#include "dispersion/colour_lenses.h"
#include "lens/lens_system.h"
#include "trace/lens_sequence.h"

// The image across the frame, as a photographer reads a lens off its curves: at image heights
// from the axis to the film format's corner, the distortion, the tangential and sagittal focus,
// the vignetting and the relative illumination, and the MTF at two frequencies; and at one
// height the MTF through focus. Every ray is an exact skew ray in double precision through the
// lens as it stands (a read-only view of it, LensSequence), on the film plane z = imageZ, for
// the object plane z = objectDistance. Lengths in mm, angles in degrees, frequencies in line
// pairs per mm.

constexpr int kFieldHeights = 21;         // the axis, then every twentieth of the half diagonal
constexpr int kFieldGrid = 32;            // rays across the stop's diameter: 804 in the opening
constexpr int kFieldGridCoarse = 8;       // while the user drags: 52 in the opening
constexpr double kFocusPupilStep = 1e-3;  // of the stop's radius, either side of the chief ray
constexpr int kThroughFocusSteps = 41;    // film shifts from −0.2 to +0.2 mm
constexpr double kThroughFocusRangeMm = 0.2;
constexpr double kDiffractionWavelengthMm = 587.5618e-6;  // the d-line

// One image height.
struct FieldSample {
    static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

    double imageHeightMm = 0.0;  // the film point (0, height, imageZ)
    // A ray from the film point crosses the stop's plane on the axis and leaves the lens, the
    // rims ignored (its chief ray); and it meets the focused object plane, at the object point.
    bool chiefRay = false;
    bool objectPoint = false;
    double fieldAngleDeg = kNaN;  // the chief ray's angle to the axis in object space
    // The film height against the paraxial image of the object point (the paraxial
    // magnification times the object point's height), and against f·θ, in per cent; 0 on the
    // axis, their limit there.
    double distortionPct = kNaN;
    double distortionFThetaPct = kNaN;
    // Where two rays from the object point a small step either side of the chief ray on the
    // stop cross, in y (the tangential focus) and in x (the sagittal), along z from the film
    // (+ toward the lens) (FieldSettings::field).
    double tangentialFocusMm = kNaN;
    double sagittalFocusMm = kNaN;
    // The beam that arrives at the film point (FieldSettings::field): rays from the film point
    // aimed at a grid filling the stop (BeamCells) and traced out of the front of the lens. The
    // rays inside the stop's opening and those of them that pass every rim; the stop area whose
    // light passes (mm²) and the projected solid angle of the passing beam at the film point, in
    // the image space's direction cosines (sr): sums over the grid's cells of their passing
    // parts.
    int raysInStop = 0;
    int raysPassed = 0;
    double passingArea = kNaN;
    double projectedSolidAngle = kNaN;
    // passingArea and projectedSolidAngle, each relative to the axis's.
    double vignetting = kNaN;
    double relativeIllumination = kNaN;
    // The image of the object point (FieldSettings::mtf): rays from it aimed at the stop's grid
    // that reach the film, and their geometric MTF at the two frequencies
    // (FieldSettings::lpmm), in x (sagittal) and in y (meridional); not numbers when none
    // reaches the film.
    int imageRaysPassed = 0;
    std::array<double, 2> sagittal{kNaN, kNaN};
    std::array<double, 2> meridional{kNaN, kNaN};
};

// The geometric MTF at one height and frequency as the film moves: kThroughFocusSteps shifts
// from −kThroughFocusRangeMm to +kThroughFocusRangeMm (+ toward the lens).
struct ThroughFocus {
    bool valid = false;  // some ray of that height's grid reaches the film
    double imageHeightMm = 0.0;
    double lpmm = 0.0;
    std::array<double, kThroughFocusSteps> shiftMm{};
    std::array<double, kThroughFocusSteps> sagittal{};
    std::array<double, kThroughFocusSteps> meridional{};
    // The shift of the highest mean of the two, between samples by a parabola through the
    // highest and its neighbours; not a number when the highest is at either end of the range
    // (the best focus lies beyond it) or the analysis is not valid.
    double bestFocusShiftMm = std::numeric_limits<double>::quiet_NaN();
};

struct FieldSettings {
    FilmFormat format = kFilmFormats[0];     // the heights run to its corner
    std::array<double, 2> lpmm{10.0, 30.0};  // the lower first; through focus at the higher
    int gridSize = kFieldGrid;
    bool field = true;                  // the foci, the vignetting and the relative illumination
    bool mtf = true;                    // the MTF at each height and through focus
    double throughFocusHeightMm = 0.0;  // the ray origin's distance from the axis
    // The lens at F, d and C, ready (ColourLenses::Ready), to sum the three wavelengths' OTFs;
    // nullptr for the d-line alone.
    const ColourLenses* colour = nullptr;
};

struct FieldAnalysis {
    // False when the lens has no stop, or no ray of the axis's grids reaches the film (failure
    // says which): nothing is then relative to the axis.
    bool valid = false;
    const char* failure = "";
    FilmFormat format;  // the heights run to its corner
    int gridSize = 0;
    bool colour = false;  // the MTF is the sum of the F, d and C OTFs
    std::array<double, 2> lpmm{};
    // The working f-number, from the paraxial exit pupil (its distance to the film over its
    // diameter), and the diffraction MTF it gives at the two frequencies at the d-line.
    double workingFStop = std::numeric_limits<double>::quiet_NaN();
    std::array<double, 2> diffraction{};
    std::array<FieldSample, kFieldHeights> samples{};
    ThroughFocus throughFocus;
};

// Storage the analysis reuses, so that after the first time it allocates nothing.
struct FieldScratch {
    LensSequence fromObject;
    LensSequence fromImage;
    std::array<LensSequence, 2> colourFromObject;  // F and C
    BeamCells grid;
    std::array<BeamCells, 2> colourGrids;
    BeamCells imageGrid;  // from the film point
};

// Analyses the lens as it stands (its elements, imageZ and objectDistance; nothing else is
// read, and nothing is changed). Writes all of result.
void AnalyzeField(const LensSystem& lens, const FieldSettings& settings, FieldScratch& scratch,
                  FieldAnalysis& result);
