// The image of one object point: the analysis fan traced exactly from the object side, and the
// first-order numbers a photographer reads off a lens.
#include "analysis/image_analysis.h"

#include <cmath>
#include <limits>

#include "analysis/depth_of_field.h"
#include "trace/ray_fan.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDegreesPerRadian = 57.29577951308232;

bool SamePoint(const Point& a, const Point& b) {
    auto same = [](float u, float v) { return u == v || (std::isnan(u) && std::isnan(v)); };
    return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z);
}

bool SamePath(const RayPath& a, const RayPath& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!SamePoint(a[i], b[i])) return false;
    }
    return true;
}

// The element that stopped a trace which recorded `refractions` refraction points, found by
// walking the list as the trace does (disabled elements and changes into the same medium are
// passed over); its index in list order, or -1 when the trace got past every surface.
int RefractingElementAfter(const LensSystem& lens, std::size_t refractions) {
    float nCur = 1.0f;
    std::size_t crossed = 0;
    for (std::size_t i = 0; i < lens.elements.size(); ++i) {
        const LensElement& e = lens.elements[i];
        if (!e.enabled || e.refractiveIndex == nCur || e.isStop) continue;
        if (crossed == refractions) return static_cast<int>(i);
        ++crossed;
        nCur = e.refractiveIndex;
    }
    return -1;
}

// Traces one fan ray through the lens, whose list runs from the front (object side first), to
// the film plane. A blocked ray is traced a second time with the stop open: if that changes its
// path, the stop stopped it; otherwise the surface after the last one it crossed did.
void TraceToFilm(LensSystem& lens, LensElement* stop, const Ray& ray, double filmZ,
                 double referenceY, AnalysisScratch& scratch, AnalysisRay& result) {
    scratch.path.clear();
    Ray out;
    if (lens.Trace(ray, out, scratch.path)) {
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

    bool stopBlocked = false;
    if (stop != nullptr) {
        const bool wasEnabled = stop->enabled;
        stop->enabled = false;
        scratch.retrace.clear();
        Ray unused;
        lens.Trace(ray, unused, scratch.retrace);
        stop->enabled = wasEnabled;
        stopBlocked = !SamePath(scratch.path, scratch.retrace);
    }
    if (stopBlocked) {
        result.blockedBy = static_cast<int>(stop - lens.elements.data()) + 1;
        return;
    }
    const int blocker = RefractingElementAfter(lens, scratch.path.size() - 1);
    result.blockedBy = blocker < 0 ? 0 : blocker + 1;
}

// The angle to the axis, in object space, of the exact ray from a film point through the
// centre of the exit pupil, traced with the stop open (it is the pupil's centre the ray is
// aimed at, not the stop's rim that should decide). NaN when a surface stops it.
double ChiefRayAngle(LensSystem& lens, LensElement* stop, const Point& from, float exitPupilZ,
                     RayPath& path) {
    const Ray ray(from, Vector(0.0f - from.x, 0.0f - from.y, exitPupilZ - from.z));
    const bool wasEnabled = stop->enabled;
    stop->enabled = false;
    path.clear();
    Ray out;
    const bool passed = lens.Trace(ray, out, path);
    stop->enabled = wasEnabled;
    if (!passed) return kNaN;
    return std::atan2(std::fabs(static_cast<double>(out.direction.y)), out.direction.z) *
           kDegreesPerRadian;
}

// The exit pupil of the stop as it is sized now (the stored one may belong to the file's
// stop). Leaves exitPupil and the cardinal-point fields as they were; false when it cannot
// be computed.
bool CurrentExitPupil(LensSystem& lens, Point& pupil) {
    const Point keptPupil = lens.exitPupil;
    const float kept[4] = {lens.frontFocalZ, lens.rearFocalZ, lens.frontPrincipalZ,
                           lens.rearPrincipalZ};
    const bool found = lens.ComputeExitPupil();
    pupil = lens.exitPupil;
    lens.exitPupil = keptPupil;
    lens.frontFocalZ = kept[0];
    lens.rearFocalZ = kept[1];
    lens.frontPrincipalZ = kept[2];
    lens.rearPrincipalZ = kept[3];
    return found;
}

// RMS and full blur of the passing rays, and the film shift that makes the RMS least: heights
// move as y + u·δ with the film, and Σ((y - ȳ) + (u - ū)·δ)² is least at
// δ = -Σ(y - ȳ)(u - ū) / Σ(u - ū)².
void Blur(ImageAnalysis& r) {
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
        r.rmsBlurUm = r.blurDiameterUm = r.bestFocusShiftMm = static_cast<float>(kNaN);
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

}  // namespace

void AnalyzeImage(LensSystem& lens, const Point& rayOrigin, float cocMm, AnalysisScratch& scratch,
                  ImageAnalysis& result) {
    result = ImageAnalysis{};
    result.cocMm = cocMm;
    const double frontFocal = lens.frontFocalZ;
    const double rearFocal = lens.rearFocalZ;
    const double frontPrincipal = lens.frontPrincipalZ;
    const double rearPrincipal = lens.rearPrincipalZ;
    const double objectZ = lens.objectDistance;
    const double filmZ = lens.imageZ;

    // Newton's form: an object x in front of F is imaged with magnification -f/x.
    const double f = frontFocal - frontPrincipal;
    result.magnification = static_cast<float>(-f / (objectZ - frontFocal));

    LensElement* stop = lens.ApertureStop();
    Point entrancePupil;
    if (stop == nullptr || !lens.ComputeEntrancePupil(entrancePupil)) {
        result.rmsBlurUm = result.blurDiameterUm = result.bestFocusShiftMm =
            static_cast<float>(kNaN);
        result.workingFStop = result.fieldAngleDeg = result.angleOfViewDeg =
            static_cast<float>(kNaN);
        result.nearLimitMm = result.farLimitMm = result.hyperfocalMm = static_cast<float>(kNaN);
        return;
    }
    result.valid = true;
    result.entrancePupil = entrancePupil;
    result.stopRow = static_cast<int>(lens.elements.size() - (stop - lens.elements.data()));

    // The object point: where the thick-lens fan from the ray origin converges (its conjugate
    // by 1/s + 1/s' = 1/f, magnification 1/(d0/f + 1)), placed on the focused object plane.
    const double d0 = static_cast<double>(rayOrigin.z) - rearPrincipal;
    const double thickMagnification = 1.0 / (d0 / f + 1.0);
    result.objectPoint = Point(0.0f, static_cast<float>(thickMagnification * rayOrigin.y),
                               static_cast<float>(objectZ));

    // The fan, from the front of the lens. Each ray starts where its line from the object
    // point crosses a plane just in front of the lens (when the object lies farther out), with
    // a unit direction, so that a distant object costs no precision; it is the same ray.
    lens.Reverse();
    LensElement* frontStop = lens.ApertureStop();
    const double startZ = static_cast<double>(lens.elements.front().vertexZ) + lens.MaxAperture();
    int k = 0;
    ForEachFanRay(entrancePupil, kAnalysisRays, result.objectPoint, [&](const Ray& aimed) {
        Ray ray = aimed;
        const double dy = aimed.direction.y;
        const double dz = aimed.direction.z;
        const double length = std::hypot(dy, dz);
        ray.direction =
            Vector(0.0f, static_cast<float>(dy / length), static_cast<float>(dz / length));
        if (ray.origin.z > startZ) {
            const double t = (startZ - ray.origin.z) / dz;
            ray.origin =
                Point(0.0f, static_cast<float>(ray.origin.y + t * dy), static_cast<float>(startZ));
        }
        AnalysisRay& r = result.fan[k];
        r.pupil = static_cast<float>(1.0 - (2.0 * k + 1.0) / kAnalysisRays);
        TraceToFilm(lens, frontStop, ray, filmZ, rayOrigin.y, scratch, r);
        ++k;
    });
    lens.Reverse();
    Blur(result);

    // The photographer's numbers, from the exit pupil of the stop as now sized.
    Point exitPupil;
    if (!CurrentExitPupil(lens, exitPupil)) exitPupil = Point(kNaN, kNaN, kNaN);
    const double pupilDiameter = 2.0 * static_cast<double>(exitPupil.y);
    result.workingFStop = static_cast<float>(std::fabs((exitPupil.z - filmZ) / pupilDiameter));
    stop = lens.ApertureStop();
    result.fieldAngleDeg =
        static_cast<float>(ChiefRayAngle(lens, stop, rayOrigin, exitPupil.z, scratch.path));
    const Point corner(0.0f, kFrameHalfDiagonalMm, lens.imageZ);
    result.angleOfViewDeg =
        static_cast<float>(2.0 * ChiefRayAngle(lens, stop, corner, exitPupil.z, scratch.path));

    DepthOfFieldInput in;
    in.frontFocalZ = frontFocal;
    in.rearFocalZ = rearFocal;
    in.frontPrincipalZ = frontPrincipal;
    in.rearPrincipalZ = rearPrincipal;
    in.exitPupilZ = exitPupil.z;
    in.exitPupilDiameter = pupilDiameter;
    // The image of the focused object in the same first-order model that takes the limits
    // back into object space, so that a vanishing circle gives back the focused distance. The
    // film (imageZ) is found with real rays and lies a little off it wherever the lens has
    // spherical aberration, which would shift both limits.
    in.filmZ = rearFocal - f * (rearPrincipal - rearFocal) / (objectZ - frontFocal);
    in.cocMm = cocMm;
    const DepthOfField dof = ComputeDepthOfField(in);
    result.nearLimitMm = static_cast<float>(dof.nearLimit);
    result.farLimitMm = static_cast<float>(dof.farLimit);
    result.hyperfocalMm = static_cast<float>(dof.hyperfocal);
}
