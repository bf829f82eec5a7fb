#pragma once

#include <array>
#include <limits>

#include "analysis/film_format.h"
#include "dispersion/colour_lenses.h"
#include "geometry/point.h"
#include "lens/lens_system.h"
#include "trace/lens_sequence.h"

// Spot diagrams: for three image points on the film (the axis, the ray origin, and the film
// format's corner, or 0.7 of it when nothing from the corner reaches the film), where the rays
// from the image point's object point land on the film. The rays fill the real stop in a
// hexapolar grid of kSpotRings rings (kSpotRays rays: the centre, then 6, 12, ... 36 points on
// rings at 1/6, 2/6, ... 6/6 of the stop's radius), each aimed at its point of the stop's plane
// (StopAimer, within 1e-6 of the stop's radius) and traced with the clear apertures to the film
// plane z = imageZ. Landings are relative to the image point itself, where its chief ray lands.
// Lengths in um unless a name says mm.

constexpr int kSpotRings = 6;
constexpr int kSpotRays = 127;
constexpr int kSpotImagePoints = 3;
constexpr int kSpotColours = static_cast<int>(ColourLenses::kCount);

// The stop point of ray i of the hexapolar grid over a stop of radius `radius`, mm: ring k holds
// 6k points at angles 2πj/(6k) from the +x axis, j = 0 ... 6k − 1, at radius k/6 of the stop's
// (the outer ring on the rim itself, which the aimer lands on within its tolerance).
void HexapolarPoint(int i, double radius, double& x, double& y);

// Where a spot's image point lies.
enum class SpotPlace {
    Axis,
    RayOrigin,
    Corner,            // the film format's corner, at its half diagonal
    SevenTenthsCorner  // 0.7 of that: nothing from the corner reaches the film
};

// One ray of a spot: where it lands, relative to the image point (passed).
struct SpotRay {
    bool passed = false;
    float xUm = 0.0f;
    float yUm = 0.0f;
};

// The spot of one image point at one wavelength.
struct Spot {
    // The image point has an object point (its chief ray was found and meets the focused object
    // plane) and the grid was traced; nothing below is meaningful otherwise.
    bool traced = false;
    int raysPassed = 0;
    // About the passing rays' centroid: the root mean square and the largest distance, and the
    // centroid itself relative to the image point. NaN with no ray passing.
    float rmsRadiusUm = std::numeric_limits<float>::quiet_NaN();
    float geoRadiusUm = std::numeric_limits<float>::quiet_NaN();
    float centroidXUm = std::numeric_limits<float>::quiet_NaN();
    float centroidYUm = std::numeric_limits<float>::quiet_NaN();
    std::array<SpotRay, kSpotRays> rays{};  // in the grid's order (HexapolarPoint)
};

struct SpotImage {
    SpotPlace place = SpotPlace::Axis;
    float imageHeightMm = 0.0f;  // the image point's height on the film
    Spot spot;                   // at the d-line
    // With colour: the spots at the colour lenses' wavelengths, in their order, each from the
    // d-line's object point and relative to the same image point.
    std::array<Spot, kSpotColours> colours{};
};

struct SpotDiagrams {
    // The lens has a stop: the spots were traced as far as each image point allows.
    bool valid = false;
    std::array<SpotImage, kSpotImagePoints> images{};  // axis, ray origin, corner
    // The working f-number from the paraxial exit pupil and the Airy disk's radius there,
    // 1.22·λ·N_w at the d-line; NaN when the exit pupil gives none.
    float workingFStop = std::numeric_limits<float>::quiet_NaN();
    float airyRadiusUm = std::numeric_limits<float>::quiet_NaN();
    // The colour spots were traced (colour on, the colour lenses ready), at these wavelengths.
    bool colour = false;
    std::array<double, kSpotColours> wavelengthsNm{};
};

// The lens's views a spot diagram traces, kept from call to call (no allocation once sized).
struct SpotScratch {
    LensSequence fromObject{};
    LensSequence fromImage{};
    std::array<LensSequence, kSpotColours> colours{};
};

// The spot diagrams of the lens as it stands (whole-lens cardinal points in place, as a frame
// leaves them) for the ray origin and the film format; `colour`, when not null, holds the lens
// ready at its wavelengths (ColourLenses::Ready) for the colour spots. Never changes the lens.
// Writes all of result.
void ComputeSpotDiagrams(const LensSystem& lens, const Point& rayOrigin, const FilmFormat& format,
                         const ColourLenses* colour, SpotScratch& scratch, SpotDiagrams& result);
