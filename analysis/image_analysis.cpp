// The image of one object point: the analysis fan aimed at the real stop and traced exactly
// from the object side, and the first-order numbers a photographer reads off a lens.
#include "analysis/image_analysis.h"

#include <cmath>
#include <limits>

#include "analysis/chief_ray.h"
#include "analysis/depth_of_field.h"
#include "analysis/fan_aiming.h"
#include "analysis/format_coverage.h"
#include "paraxial/near_axis_pupil.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

// Traces one fan ray from the front of the lens to the film plane, with the stop open: the ray
// is aimed inside it, and where it is stopped, it is a surface's rim that stops it.
void TraceToFilm(TracedLens& traced, const Ray& ray, double filmZ, double referenceY,
                 AnalysisRay& result) {
    traced.path.clear();
    Ray out;
    if (traced.fromFront.Trace(ray, out, traced.path)) {
        const double t = (filmZ - out.origin.z) / static_cast<double>(out.direction.z);
        const double y = out.origin.y + t * out.direction.y;
        result.passed = true;
        result.filmHeight = static_cast<float>(y - referenceY);
        result.slope = static_cast<float>(static_cast<double>(out.direction.y) / out.direction.z);
        result.blockedBy = 0;
        return;
    }
    result.passed = false;
    result.filmHeight = 0.0f;
    result.slope = 0.0f;
    result.blockedBy = BlockingRow(traced.fromFront, traced.path, true);
}

// Aims the 24 rays of the fan from the object point at their heights on the stop's plane and
// traces each to the film. The heights are equally spaced, so each aim starts where the last
// ones' answers extrapolate to (quadratically from three, linearly from two, by the last slope
// from one), the first from the chief ray's aim offset by its share of the entrance pupil.
// Fills the fan and raysAimed of an ImageAnalysis or an ObjectFan.
template <typename FanResult>
void TraceFan(TracedLens& traced, const Point& object, const Point& entrancePupil, double chiefAimY,
              double filmZ, double referenceY, FanResult& result) {
    const double aimZ = entrancePupil.z;
    const double pupilRadius = entrancePupil.y;
    const double stopRadius = traced.stopRadius;
    const double tolerance = AimTolerance(traced);
    int solved = 0;       // consecutive aims that converged, up to the last ray
    double aims[3] = {};  // their answers, the latest first
    double slope = stopRadius / pupilRadius;
    for (int k = 0; k < kAnalysisRays; ++k) {
        AnalysisRay& r = result.fan[k];
        const double pupil = 1.0 - (2.0 * k + 1.0) / kAnalysisRays;
        r.pupil = static_cast<float>(pupil);
        const double target = pupil * stopRadius;
        const double step = -2.0 * stopRadius / kAnalysisRays;  // from the last ray's target
        double guess = chiefAimY + pupil * pupilRadius;
        if (solved >= 3) {
            guess = 3.0 * aims[0] - 3.0 * aims[1] + aims[2];
        } else if (solved == 2) {
            guess = 2.0 * aims[0] - aims[1];
        } else if (solved == 1) {
            guess = aims[0] + step / slope;
        }
        const AimResult aim = AimFromObject(traced, object, aimZ, guess,
                                            solved > 0 ? slope : stopRadius / pupilRadius,
                                            chiefAimY, target, tolerance);
        r.aimed = aim.converged;
        if (aim.converged && std::isfinite(aim.slope) && aim.slope != 0.0) {
            aims[2] = aims[1];
            aims[1] = aims[0];
            slope = aim.slope;
            aims[0] = aim.x - aim.residual / slope;  // corrected to the target, for extrapolating
            ++solved;
        } else {
            solved = 0;
        }
        // A ray whose aim does not converge goes along the best aim found, or its first.
        const double aimY = aim.traced ? aim.x : guess;
        TraceToFilm(traced, RayFromObject(object, aimY, aimZ, traced.startZ), filmZ, referenceY, r);
        if (r.aimed) ++result.raysAimed;
    }
}

// RMS and full blur of the passing rays, and the film shift that makes the RMS least: heights
// move as y + u·δ with the film, and Σ((y - ȳ) + (u - ū)·δ)² is least at
// δ = -Σ(y - ȳ)(u - ū) / Σ(u - ū)². Of an ImageAnalysis or an ObjectFan.
template <typename FanResult>
void Blur(FanResult& r) {
    double sumY = 0.0, sumU = 0.0;
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    int n = 0;
    for (const AnalysisRay& ray : r.fan) {
        if (!ray.passed) continue;
        ++n;
        sumY += ray.filmHeight;
        sumU += ray.slope;
        lowest = std::fmin(lowest, ray.filmHeight);
        highest = std::fmax(highest, ray.filmHeight);
    }
    r.raysPassed = n;
    if (n == 0) {
        r.rmsBlurUm = r.blurDiameterUm = r.bestFocusShiftMm = kNaNf;
        return;
    }
    const double meanY = sumY / n;
    const double meanU = sumU / n;
    double yy = 0.0, yu = 0.0, uu = 0.0;
    for (const AnalysisRay& ray : r.fan) {
        if (!ray.passed) continue;
        const double dy = ray.filmHeight - meanY;
        const double du = ray.slope - meanU;
        yy += dy * dy;
        yu += dy * du;
        uu += du * du;
    }
    r.rmsBlurUm = static_cast<float>(std::sqrt(yy / n) * 1000.0);
    r.blurDiameterUm = static_cast<float>((highest - lowest) * 1000.0);
    r.bestFocusShiftMm = static_cast<float>(n >= 2 && uu > 0.0 ? -yu / uu : kNaN);
}

// The working f-number and the depth of field, from the exit pupil and the first-order lens.
void PupilNumbers(const LensSystem& lens, const Point& exitPupil, ImageAnalysis& result) {
    const double filmZ = lens.imageZ;
    const double pupilDiameter = 2.0 * static_cast<double>(exitPupil.y);
    result.workingFStop = static_cast<float>(std::fabs((exitPupil.z - filmZ) / pupilDiameter));

    DepthOfFieldInput in;
    in.frontFocalZ = lens.frontFocalZ;
    in.rearFocalZ = lens.rearFocalZ;
    in.frontPrincipalZ = lens.frontPrincipalZ;
    in.rearPrincipalZ = lens.rearPrincipalZ;
    in.exitPupilZ = exitPupil.z;
    in.exitPupilDiameter = pupilDiameter;
    // The image of the focused object in the same first-order model that takes the limits
    // back into object space, so that a vanishing circle gives back the focused distance. The
    // film (imageZ) is found with real rays and lies a little off it wherever the lens has
    // spherical aberration, which would shift both limits.
    const double f = in.frontFocalZ - in.frontPrincipalZ;
    const double objectZ = lens.objectDistance;
    in.filmZ = in.rearFocalZ - f * (in.rearPrincipalZ - in.rearFocalZ) / (objectZ - in.frontFocalZ);
    in.cocMm = result.cocMm;
    const DepthOfField dof = ComputeDepthOfField(in);
    result.nearLimitMm = static_cast<float>(dof.nearLimit);
    result.farLimitMm = static_cast<float>(dof.farLimit);
    result.hyperfocalMm = static_cast<float>(dof.hyperfocal);
}

}  // namespace

const char* AnalysisFailureText(AnalysisFailure failure) {
    switch (failure) {
        case AnalysisFailure::None:
            return "";
        case AnalysisFailure::NoStop:
            return "no stop";
        case AnalysisFailure::NoEntrancePupil:
            return "no entrance pupil";
        case AnalysisFailure::NoChiefRay:
            return "no chief ray from the ray origin";
        case AnalysisFailure::NoObjectPoint:
            return "the chief ray misses the object plane";
        case AnalysisFailure::NoRayReachesFilm:
            return "no ray reaches the film";
    }
    return "";
}

void AnalyzeImage(LensSystem& lens, const Point& rayOrigin, float cocMm, AnalysisScratch& scratch,
                  ImageAnalysis& result, const FilmFormat& format) {
    result = ImageAnalysis{};
    result.cocMm = cocMm;
    result.format = format;
    result.rmsBlurUm = result.blurDiameterUm = result.bestFocusShiftMm = kNaNf;
    result.workingFStop = result.fieldAngleDeg = result.angleOfViewDeg = kNaNf;
    result.coveredImageHeightMm = result.coveredAngleDeg = kNaNf;
    result.nearLimitMm = result.farLimitMm = result.hyperfocalMm = kNaNf;
    result.exitPupil = result.entrancePupil = Point(kNaNf, kNaNf, kNaNf);
    result.objectPoint = Point(kNaNf, kNaNf, kNaNf);
    result.chiefSlope = kNaNf;

    // Newton's form: an object x in front of F is imaged with magnification -f/x.
    const double f = static_cast<double>(lens.frontFocalZ) - lens.frontPrincipalZ;
    result.magnification =
        static_cast<float>(-f / (static_cast<double>(lens.objectDistance) - lens.frontFocalZ));

    if (lens.ApertureStop() == nullptr) {
        result.failure = AnalysisFailure::NoStop;
        return;
    }
    TracedLens& traced = scratch.traced;
    PrepareTracedLens(lens, traced);
    result.stopRow = traced.stopRow;

    // The pupils by near-axis rays, of the stop as it is sized now.
    Point exitPupil(kNaNf, kNaNf, kNaNf);
    if (NearAxisPupil(lens, PupilSide::Exit, exitPupil)) result.exitPupil = exitPupil;
    const FormatCoverage coverage =
        CoverFormat(traced, lens.imageZ, HalfDiagonalMm(format), exitPupil);
    result.angleOfViewDeg = static_cast<float>(coverage.angleOfViewDeg);
    result.cornerClipped = coverage.clipped;
    result.angleOfViewClippedBy = coverage.clippedBy;
    result.coveredImageHeightMm = static_cast<float>(coverage.coveredHeightMm);
    result.coveredAngleDeg = static_cast<float>(coverage.coveredAngleDeg);

    Point entrancePupil;
    if (!NearAxisPupil(lens, PupilSide::Entrance, entrancePupil)) {
        result.failure = AnalysisFailure::NoEntrancePupil;
        return;
    }
    result.entrancePupil = entrancePupil;

    // The ray origin's chief ray: its angle is the field angle, and where it meets the focused
    // object plane is the object point.
    ChiefRay chief;
    FindChiefRay(traced, rayOrigin, exitPupil, kNaN, chief);
    result.fieldClippedBy = chief.passed ? 0 : chief.clippedBy;
    if (chief.passed) result.fieldAngleDeg = static_cast<float>(chief.angleDeg);
    if (!chief.found) {
        result.failure = AnalysisFailure::NoChiefRay;
        return;
    }
    const Ray& c = chief.objectSide;
    const double chiefSlope = static_cast<double>(c.direction.y) / c.direction.z;
    const double objectZ = lens.objectDistance;
    const double objectY = c.origin.y + (objectZ - c.origin.z) * chiefSlope;
    if (!(c.direction.z > 0.0f) || !std::isfinite(objectY)) {
        result.failure = AnalysisFailure::NoObjectPoint;
        return;
    }
    result.objectPoint = Point(0.0f, static_cast<float>(objectY), static_cast<float>(objectZ));
    result.chiefSlope = static_cast<float>(chiefSlope);
    const double chiefAimY = c.origin.y + (entrancePupil.z - c.origin.z) * chiefSlope;

    result.hasFan = true;
    TraceFan(traced, result.objectPoint, entrancePupil, chiefAimY, lens.imageZ, rayOrigin.y,
             result);
    Blur(result);
    result.valid = result.raysPassed > 0;
    if (!result.valid) {
        result.failure = AnalysisFailure::NoRayReachesFilm;
        return;
    }
    // The cone of light that forms the image: only when some light reaches the film.
    PupilNumbers(lens, exitPupil, result);
}

void AnalyzeObjectFan(LensSystem& lens, const Point& objectPoint, double chiefSlopeGuess,
                      double filmZ, double referenceY, AnalysisScratch& scratch,
                      ObjectFan& result) {
    result = ObjectFan{};
    result.rmsBlurUm = result.blurDiameterUm = result.bestFocusShiftMm = kNaNf;
    result.entrancePupil = Point(kNaNf, kNaNf, kNaNf);
    if (lens.ApertureStop() == nullptr) {
        result.failure = AnalysisFailure::NoStop;
        return;
    }
    TracedLens& traced = scratch.traced;
    PrepareTracedLens(lens, traced);
    Point entrancePupil;
    if (!NearAxisPupil(lens, PupilSide::Entrance, entrancePupil)) {
        result.failure = AnalysisFailure::NoEntrancePupil;
        return;
    }
    result.entrancePupil = entrancePupil;

    // The chief ray from the object point: the ray that crosses the stop's plane on the axis,
    // aimed by its height on the entrance pupil's plane, from the guessed slope's line (or the
    // pupil's centre, where a near-axis chief ray aims).
    const double aimZ = entrancePupil.z;
    const double guessY = std::isfinite(chiefSlopeGuess)
                              ? objectPoint.y + (aimZ - objectPoint.z) * chiefSlopeGuess
                              : 0.0;
    const double stopPerAim = traced.stopRadius / static_cast<double>(entrancePupil.y);
    const AimResult chief = AimFromObject(traced, objectPoint, aimZ, guessY, stopPerAim, guessY,
                                          0.0, AimTolerance(traced));
    if (!chief.converged) {
        result.failure = AnalysisFailure::NoChiefRay;
        return;
    }
    result.chiefRay = RayFromObject(objectPoint, chief.x, aimZ, traced.startZ);
    result.hasFan = true;
    TraceFan(traced, objectPoint, entrancePupil, chief.x, filmZ, referenceY, result);
    Blur(result);
    if (result.raysPassed == 0) result.failure = AnalysisFailure::NoRayReachesFilm;
}
