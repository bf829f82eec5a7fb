// Colour in the image: the analysis fan at each wavelength from the d-line's object point, the
// paraxial images, lateral colour from the chief rays, the white light's blur and the chromatic
// focal shift.
#include "analysis/colour_analysis.h"

#include <cmath>
#include <limits>

#include "dispersion/wavelengths.h"
#include "paraxial/paraxial_image.h"

namespace {

constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

// Where the chief ray from the object point crosses the film plane z = filmZ, through the lens at
// that wavelength from the front with every rim open: lateral colour is a property of the lens's
// imaging, whether or not a rim also vignettes the ray. NaN when it misses a surface.
float ChiefFilmHeight(const TracedLens& traced, const Ray& chiefRay, double filmZ,
                      double referenceY, LensSystem& open) {
    open.elements = traced.fromFront.elements;
    for (LensElement& e : open.elements) {
        e.aperture = std::numeric_limits<float>::infinity();
        if (e.isStop) e.enabled = false;
    }
    RayPath path = RayPath::Discarding();
    Ray out;
    if (!open.Trace(chiefRay, out, path)) return kNaNf;
    const double t = (filmZ - out.origin.z) / static_cast<double>(out.direction.z);
    const double y = out.origin.y + t * out.direction.y;
    return std::isfinite(y) ? static_cast<float>(y - referenceY) : kNaNf;
}

// The d-line's fan is the image analysis's own, ray for ray.
void FanOfImage(const ImageAnalysis& image, ObjectFan& fan) {
    fan = ObjectFan{};
    fan.hasFan = image.hasFan;
    fan.failure = image.hasFan && image.raysPassed > 0 ? AnalysisFailure::None : image.failure;
    fan.entrancePupil = image.entrancePupil;
    fan.fan = image.fan;
    fan.raysPassed = image.raysPassed;
    fan.raysAimed = image.raysAimed;
    fan.rmsBlurUm = image.rmsBlurUm;
    fan.blurDiameterUm = image.blurDiameterUm;
    fan.bestFocusShiftMm = image.bestFocusShiftMm;
}

// RMS of every passing ray of every fan about their common centroid, in um.
float WhiteRmsUm(const ColourAnalysis& result) {
    double sum = 0.0;
    int n = 0;
    for (const WavelengthImage& w : result.wavelengths) {
        if (!w.fan.hasFan) continue;
        for (const AnalysisRay& ray : w.fan.fan) {
            if (!ray.passed) continue;
            sum += ray.filmHeight;
            ++n;
        }
    }
    if (n == 0) return kNaNf;
    const double mean = sum / n;
    double squares = 0.0;
    for (const WavelengthImage& w : result.wavelengths) {
        if (!w.fan.hasFan) continue;
        for (const AnalysisRay& ray : w.fan.fan) {
            if (ray.passed) squares += (ray.filmHeight - mean) * (ray.filmHeight - mean);
        }
    }
    return static_cast<float>(std::sqrt(squares / n) * 1000.0);
}

}  // namespace

std::size_t DLineIndex(const ColourLenses& colour) {
    for (std::size_t i = 0; i < ColourLenses::kCount; ++i) {
        if (colour.wavelengthsNm[i] == kDLineNm) return i;
    }
    return ColourLenses::kCount;
}

void AnalyzeColour(const LensSystem& lens, const ColourLenses& colour, const ImageAnalysis& image,
                   const Point& rayOrigin, ColourScratch& scratch, ColourAnalysis& result) {
    result.ready = colour.Ready();
    if (!result.ready) return;
    const double filmZ = lens.imageZ;
    const double referenceY = rayOrigin.y;
    result.hasObjectPoint = image.hasFan;

    // The paraxial image at the d-line, of the lens itself.
    double dImageZ = std::numeric_limits<double>::quiet_NaN();
    if (!ParaxialImageZ(lens, dImageZ)) dImageZ = std::numeric_limits<double>::quiet_NaN();
    result.dParaxialImageZ = static_cast<float>(dImageZ);

    const std::size_t d = DLineIndex(colour);
    std::array<double, ColourLenses::kCount> paraxialImageZ{};  // in double, for the difference
    for (std::size_t i = 0; i < ColourLenses::kCount; ++i) {
        WavelengthImage& w = result.wavelengths[i];
        const LensSystem& at = colour.At(i);
        w = WavelengthImage{};
        w.wavelengthNm = colour.wavelengthsNm[i];
        w.focalLength = at.rearPrincipalZ - at.rearFocalZ;
        double& imageZ = paraxialImageZ[i];
        if (i == d) {
            imageZ = dImageZ;
        } else if (!ParaxialImageZ(at, imageZ)) {
            imageZ = std::numeric_limits<double>::quiet_NaN();
        }
        w.paraxialImageZ = static_cast<float>(imageZ);

        if (i == d) {
            FanOfImage(image, w.fan);
            if (image.hasFan) w.chiefFilmHeight = 0.0f;
            continue;
        }
        if (!image.hasFan) {
            w.fan.failure = image.failure;
            continue;
        }
        scratch.lens = at;
        AnalyzeObjectFan(scratch.lens, image.objectPoint, image.chiefSlope, filmZ, referenceY,
                         scratch.analysis, w.fan);
        if (w.fan.hasFan) {
            w.chiefFilmHeight = ChiefFilmHeight(scratch.analysis.traced, w.fan.chiefRay, filmZ,
                                                referenceY, scratch.open);
        }
    }

    const WavelengthImage& first = result.wavelengths.front();
    const WavelengthImage& last = result.wavelengths.back();
    result.axialColourMm = static_cast<float>(paraxialImageZ.front() - paraxialImageZ.back());
    result.lateralColourUm = (first.chiefFilmHeight - last.chiefFilmHeight) * 1000.0f;
    result.whiteRmsUm = WhiteRmsUm(result);

    for (int k = 0; k < kFocalShiftPoints; ++k) {
        FocalShiftPoint& point = result.focalShift[static_cast<std::size_t>(k)];
        point.wavelengthNm = kFocalShiftFirstNm + k * kFocalShiftStepNm;
        point.shiftMm = kNaNf;
        double imageZ = 0.0;
        if (lens.AtWavelength(point.wavelengthNm, scratch.lens) &&
            ParaxialImageZ(scratch.lens, imageZ)) {
            point.shiftMm = static_cast<float>(imageZ - dImageZ);
        }
    }
}
