#pragma once

#include <array>
#include <cstddef>
#include <limits>

#include "analysis/image_analysis.h"
#include "dispersion/colour_lenses.h"
#include "geometry/point.h"
#include "lens/lens_system.h"

// Colour in the image of one object point: the analysis fan traced through the lens at each of
// the colour lenses' wavelengths (F, d and C unless set otherwise) from the d-line's object point,
// the paraxial image at each, and the chromatic focal shift over the visible. The d-line is the
// reference throughout: it is the index column's wavelength, its chief ray from the ray origin
// gives the object point, every fan lands on the d-line's film plane (imageZ) and every film
// height is measured from the ray origin, where the d-line's chief ray lands. So the fans' curves
// show lateral colour as offsets from one another and axial colour as their tilts.

// The focal shift is sampled every 10 nm from 400 to 700 nm.
constexpr int kFocalShiftPoints = 31;
constexpr double kFocalShiftFirstNm = 400.0;
constexpr double kFocalShiftStepNm = 10.0;

// The image at one wavelength.
struct WavelengthImage {
    double wavelengthNm = 0.0;
    // The paraxial image of the focused axial object (paraxial/paraxial_image.h), absolute z;
    // NaN when it has none.
    float paraxialImageZ = std::numeric_limits<float>::quiet_NaN();
    // The lens's focal length there, P' − F' of its cardinal points.
    float focalLength = std::numeric_limits<float>::quiet_NaN();
    // The chief ray from the object point (through the stop's centre, every clear aperture
    // ignored) where it crosses the film, relative to the ray origin; 0 at the d-line, whose chief
    // ray defines the object point; NaN when there is none.
    float chiefFilmHeight = std::numeric_limits<float>::quiet_NaN();
    // The analysis fan from the object point, to the film at imageZ, heights from the ray origin.
    ObjectFan fan;
};

// One point of the chromatic focal shift: the paraxial image at a wavelength minus the d-line's,
// along z (+ toward the lens); NaN where the lens has no index or no paraxial image there.
struct FocalShiftPoint {
    double wavelengthNm = 0.0;
    float shiftMm = std::numeric_limits<float>::quiet_NaN();
};

struct ColourAnalysis {
    // The colour lenses were ready: every glass's dispersion is known and each wavelength's lens
    // could be readied. Nothing below is meaningful otherwise.
    bool ready = false;
    // The d-line's chief ray from the ray origin gave an object point: the fans could be aimed.
    bool hasObjectPoint = false;
    std::array<WavelengthImage, ColourLenses::kCount> wavelengths{};
    // The d-line's paraxial image, which the focal shift is taken from.
    float dParaxialImageZ = std::numeric_limits<float>::quiet_NaN();
    // The first wavelength's paraxial image minus the last's (F − C), mm along z.
    float axialColourMm = std::numeric_limits<float>::quiet_NaN();
    // The first wavelength's chief ray's film height minus the last's (F − C), um.
    float lateralColourUm = std::numeric_limits<float>::quiet_NaN();
    // The RMS of every passing ray of the three fans about their common centroid, each ray
    // weighed equally, um; NaN when no ray passes.
    float whiteRmsUm = std::numeric_limits<float>::quiet_NaN();
    std::array<FocalShiftPoint, kFocalShiftPoints> focalShift{};
};

// Copies of the lens the colour analysis traces, kept from call to call so that once they are
// sized it allocates nothing.
struct ColourScratch {
    AnalysisScratch analysis;
    LensSystem lens;  // one wavelength's lens
    LensSystem open;  // its elements from the front with every clear aperture open
};

// Analyses colour for the lens as it stands (`lens`, at the d-line, with the whole lens's cardinal
// points as a frame leaves them), `colour` brought up to date with it (ColourLenses::Update) and
// `image`, the AnalyzeImage result for the same lens and rayOrigin, whose object point and d-line
// fan it takes. With colour not Ready, writes ready false and nothing else. Otherwise writes all
// of result; a wavelength whose fan cannot be traced (no object point, no chief ray there) has a
// fan without hasFan and its failure.
void AnalyzeColour(const LensSystem& lens, const ColourLenses& colour, const ImageAnalysis& image,
                   const Point& rayOrigin, ColourScratch& scratch, ColourAnalysis& result);

// The index in `colour`'s wavelengths of the d-line, or ColourLenses::kCount when it is not one
// of them.
std::size_t DLineIndex(const ColourLenses& colour);
