// The image of one object point: the analysis fan aimed at the real stop and traced exactly
// from the object side, and the first-order numbers a photographer reads off a lens.
#include "analysis/image_analysis.h"

#include <cmath>
#include <limits>

#include "analysis/chief_ray.h"
#include "analysis/depth_of_field.h"
#include "analysis/format_coverage.h"
#include "analysis/run_aiming.h"
#include "trace/stop_aiming.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

// The paraxial image of the stop seen from one side as the panel's pupil: x 0, y the signed
// radius, z the position; false when it lies at infinity.
bool PupilOf(const LensSequence& sequence, Point& pupil) {
    const ParaxialPupil& p = sequence.Pupil();
    if (!p.finite) return false;
    const double stopRadius = 0.5 * sequence[sequence.StopIndex()].aperture;
    pupil = Point(0.0f, static_cast<float>(p.magnification * stopRadius), static_cast<float>(p.z));
    return true;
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

void AnalysisScratch::Assign(const LensSystem& lens) {
    fromObject.Assign(lens, LightTravel::FromObjectSide);
    fromImage.Assign(lens, LightTravel::FromImageSide);
}

void AnalyzeImage(const LensSystem& lens, const Point& rayOrigin, float cocMm,
                  AnalysisScratch& scratch, ImageAnalysis& result, const FilmFormat& format) {
    result = ImageAnalysis{};
    result.cocMm = cocMm;
    result.format = format;
    result.rmsBlurUm = result.blurDiameterUm = result.bestFocusShiftMm = kNaNf;
    result.workingFStop = result.fieldAngleDeg = result.angleOfViewDeg = kNaNf;
    result.coveredImageHeightMm = result.coveredAngleDeg = kNaNf;
    result.nearLimitMm = result.farLimitMm = result.hyperfocalMm = kNaNf;
    result.exitPupil = result.entrancePupil = Point(kNaNf, kNaNf, kNaNf);
    result.objectPoint = PointD(kNaN, kNaN, kNaN);

    // Newton's form: an object x in front of F is imaged with magnification -f/x.
    const double f = static_cast<double>(lens.frontFocalZ) - lens.frontPrincipalZ;
    result.magnification =
        static_cast<float>(-f / (static_cast<double>(lens.objectDistance) - lens.frontFocalZ));

    if (lens.ApertureStop() == nullptr) {
        result.failure = AnalysisFailure::NoStop;
        return;
    }
    scratch.Assign(lens);
    const LensSequence& fromObject = scratch.fromObject;
    const LensSequence& fromImage = scratch.fromImage;
    result.stopRow = fromObject[fromObject.StopIndex()].row;

    // The pupils, paraxial images of the stop as it is sized now.
    Point exitPupil(kNaNf, kNaNf, kNaNf);
    if (PupilOf(fromImage, exitPupil)) result.exitPupil = exitPupil;
    const FormatCoverage coverage = CoverFormat(fromImage, lens.imageZ, HalfDiagonalMm(format));
    result.angleOfViewDeg = static_cast<float>(coverage.angleOfViewDeg);
    result.cornerClipped = coverage.clipped;
    result.angleOfViewClippedBy = coverage.clippedBy;
    result.coveredImageHeightMm = static_cast<float>(coverage.coveredHeightMm);
    result.coveredAngleDeg = static_cast<float>(coverage.coveredAngleDeg);

    Point entrancePupil;
    if (!PupilOf(fromObject, entrancePupil)) {
        result.failure = AnalysisFailure::NoEntrancePupil;
        return;
    }
    result.entrancePupil = entrancePupil;

    // The ray origin's chief ray: its angle is the field angle, and where it meets the focused
    // object plane is the object point.
    const PointD origin(rayOrigin);
    ChiefRay chief;
    FindChiefRay(fromImage, origin, chief);
    result.fieldClippedBy = chief.passed ? 0 : chief.clippedBy;
    if (chief.passed) result.fieldAngleDeg = static_cast<float>(chief.angleDeg);
    if (!chief.found) {
        result.failure = AnalysisFailure::NoChiefRay;
        return;
    }
    PointD object;
    if (!ObjectPointOf(chief, lens.objectDistance, object) || !(object.z > fromObject[0].vertexZ)) {
        result.failure = AnalysisFailure::NoObjectPoint;
        return;
    }
    result.objectPoint = object;

    result.hasFan = true;
    // The fans' aimer starts from the chief ray found from the film, reversed: the paraxial start
    // lands far off at the widest fields (the bundled fisheye 19 mm off the axis, 73 degrees).
    StopAimer aimer(fromObject, ObjectPoint::At(object), kRunAimTolerance);
    AimChiefRayFrom(aimer, chief.objectSide, result.objectChiefRay);
    result.raysAimed =
        TraceAnalysisFan(fromObject, aimer, FanAxis::Meridional, lens.imageZ, origin, result.fan);
    TraceAnalysisFan(fromObject, aimer, FanAxis::Sagittal, lens.imageZ, origin, result.sagittalFan);
    for (const AnalysisRay& ray : result.sagittalFan) result.sagittalPassed += ray.passed ? 1 : 0;
    Blur(result);
    result.valid = result.raysPassed > 0;
    if (!result.valid) {
        result.failure = AnalysisFailure::NoRayReachesFilm;
        return;
    }
    // The cone of light that forms the image: only when some light reaches the film.
    PupilNumbers(lens, exitPupil, result);
}

void AnalyzeObjectFan(const LensSequence& fromObject, const PointD& objectPoint, double filmZ,
                      const PointD& reference, const RayD& chiefGuess, ObjectFan& result) {
    result = ObjectFan{};
    result.rmsBlurUm = result.blurDiameterUm = result.bestFocusShiftMm = kNaNf;
    result.entrancePupil = Point(kNaNf, kNaNf, kNaNf);
    if (fromObject.StopIndex() < 0) {
        result.failure = AnalysisFailure::NoStop;
        return;
    }
    Point entrancePupil;
    if (!PupilOf(fromObject, entrancePupil)) {
        result.failure = AnalysisFailure::NoEntrancePupil;
        return;
    }
    result.entrancePupil = entrancePupil;

    // The chief ray from the object point: the ray that crosses the stop's plane on the axis,
    // from the guess when there is one; the fan's rays start from it.
    StopAimer aimer(fromObject, ObjectPoint::At(objectPoint), kRunAimTolerance);
    RayD chief;
    if (!AimChiefRayFrom(aimer, chiefGuess, chief)) {
        result.failure = AnalysisFailure::NoChiefRay;
        return;
    }
    result.chiefRay = chief;
    result.hasFan = true;
    result.raysAimed =
        TraceAnalysisFan(fromObject, aimer, FanAxis::Meridional, filmZ, reference, result.fan);
    Blur(result);
    if (result.raysPassed == 0) result.failure = AnalysisFailure::NoRayReachesFilm;
}
