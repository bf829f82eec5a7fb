// The image across the frame: per image height the chief ray from the film point, the object
// point it gives, a pair of rays either side of it in each direction for the two foci, and a
// grid of rays filling the stop for the vignetting, the illumination and the MTF.
#include "analysis/field_analysis.h"

#include <cmath>
#include <complex>

#include "analysis/mtf.h"
#include "analysis/paraxial_imaging.h"
#include "trace/skew_trace.h"
#include "trace/stop_aiming.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDegreesPerRadian = 57.29577951308232;

// What every height shares.
struct Context {
    Context(const FieldSettings& s, FieldScratch& scratch_) : settings(s), scratch(scratch_) {}
    const FieldSettings& settings;
    FieldScratch& scratch;
    double filmZ = 0.0;
    double objectZ = 0.0;
    double stopRadius = 0.0;
    ParaxialImaging paraxial;
    bool colour = false;
};

// The chief ray of a film point, found from the film: the ray from it that crosses the stop's
// plane on the axis (aimed with the rims ignored), carried out of the front of the lens.
struct FilmChiefRay {
    bool found = false;
    RayD fromFilm;    // leaving the film point toward the lens
    RayD objectSide;  // leaving the front surface
};

FilmChiefRay ChiefRayFromFilm(const LensSequence& fromImage, const PointD& filmPoint) {
    FilmChiefRay chief;
    StopAimer aimer(fromImage, ObjectPoint::At(filmPoint));
    AimedRay aimed;
    if (!aimer.Aim(0.0, 0.0, aimed)) return chief;
    SkewTraceOptions open;
    open.rims = false;
    SkewTrace trace;
    if (!TraceSkewRay(fromImage, aimed.ray, open, trace)) return chief;
    chief.found = true;
    chief.fromFilm = aimed.ray;
    chief.objectSide = trace.ray;
    return chief;
}

// Where the lines of two rays in a plane through the axis cross, along z from the film: in the
// coordinate x (0) or y (1), from each ray's point on the film plane and its slope there; not a
// number when they do not cross.
double CrossingFromFilm(const RayD& a, const RayD& b, double filmZ, int coordinate) {
    const PointD pa = PointAtZ(a, filmZ), pb = PointAtZ(b, filmZ);
    const double ya = coordinate == 0 ? pa.x : pa.y;
    const double yb = coordinate == 0 ? pb.x : pb.y;
    const double sa = (coordinate == 0 ? a.direction.x : a.direction.y) / a.direction.z;
    const double sb = (coordinate == 0 ? b.direction.x : b.direction.y) / b.direction.z;
    const double along = -(ya - yb) / (sa - sb);
    return std::isfinite(along) ? along : kNaN;  // parallel rays: no crossing
}

// The tangential and sagittal foci of the object point: rays aimed at (0, ±ε) and (±ε, 0) on
// the stop, ε = kFocusPupilStep of its radius, carried through the lens with the rims ignored.
// The sagittal pair is a mirror pair about the meridional plane: its crossing is where one of
// them meets that plane.
void Foci(const Context& c, const ObjectPoint& object, const RayD& chief, FieldSample& out) {
    const LensSequence& lens = c.scratch.fromObject;
    StopAimer aimer(lens, object);
    aimer.StartFrom(chief);
    const double e = kFocusPupilStep * c.stopRadius;
    const double targets[3][2] = {{0.0, e}, {0.0, -e}, {e, 0.0}};
    RayD leaving[3];
    SkewTraceOptions open;
    open.rims = false;
    for (int k = 0; k < 3; ++k) {
        AimedRay aimed;
        SkewTrace trace;
        if (!aimer.Aim(targets[k][0], targets[k][1], aimed) ||
            !TraceSkewRay(lens, aimed.ray, open, trace)) {
            return;
        }
        leaving[k] = trace.ray;
    }
    out.tangentialFocusMm = CrossingFromFilm(leaving[0], leaving[1], c.filmZ, 1);
    RayD mirror = leaving[2];
    mirror.origin.x = -mirror.origin.x;
    mirror.direction.x = -mirror.direction.x;
    out.sagittalFocusMm = CrossingFromFilm(leaving[2], mirror, c.filmZ, 0);
}

// The grid's projected solid angle: the passing part of each cell's area in the direction
// cosines (L, M) behind the lens.
double ProjectedSolidAngle(const BeamCells& grid) {
    double sum = 0.0;
    grid.ForEachPassing([&](const GridCell& cell, double weight) {
        sum += weight * cell.passing * cell.cosineArea;
    });
    return sum;
}

// The OTF of the grids traced for this height (the d-line's, and with colour F's and C's),
// summed with equal weights over the wavelengths that pass any ray.
template <typename OtfOf>
std::complex<double> SummedOtf(const Context& c, OtfOf&& otfOf) {
    std::complex<double> sum = 0.0;
    int wavelengths = 0;
    auto add = [&](const BeamCells& grid) {
        if (!(grid.PassingArea() > 0.0)) return;
        sum += otfOf(grid);
        ++wavelengths;
    };
    add(c.scratch.grid);
    if (c.colour) {
        for (const BeamCells& grid : c.scratch.colourGrids) add(grid);
    }
    return wavelengths > 0 ? sum / static_cast<double>(wavelengths) : sum;
}

// The best focus from the through-focus curve: the highest mean of the two MTFs, moved between
// the samples by the parabola through it and its neighbours.
double BestFocus(const ThroughFocus& t) {
    int best = 0;
    double highest = -1.0;
    for (int k = 0; k < kThroughFocusSteps; ++k) {
        const double mean = 0.5 * (t.sagittal[k] + t.meridional[k]);
        if (mean > highest) {
            highest = mean;
            best = k;
        }
    }
    if (best == 0 || best == kThroughFocusSteps - 1 || !(highest > 0.0)) return kNaN;
    auto mean = [&](int k) { return 0.5 * (t.sagittal[k] + t.meridional[k]); };
    const double before = mean(best - 1), at = mean(best), after = mean(best + 1);
    const double curvature = before - 2.0 * at + after;
    const double step = t.shiftMm[1] - t.shiftMm[0];
    const double offset = curvature < 0.0 ? 0.5 * (before - after) / curvature : 0.0;
    return t.shiftMm[best] + offset * step;
}

// The curve of the height whose grids were just traced; t's height, frequency and shifts set.
void TraceThroughFocus(const Context& c, const FilmReference& reference, ThroughFocus& t) {
    const double step = t.shiftMm[1] - t.shiftMm[0];
    t.valid = c.scratch.grid.PassingArea() > 0.0;
    for (MtfAxis axis : {MtfAxis::Sagittal, MtfAxis::Meridional}) {
        std::array<std::complex<double>, kThroughFocusSteps> sum{};
        int wavelengths = 0;
        std::array<std::complex<double>, kThroughFocusSteps> one{};
        auto add = [&](const BeamCells& grid) {
            if (!(grid.PassingArea() > 0.0)) return;
            GeometricOtfThroughFocus(grid, axis, t.lpmm, reference, t.shiftMm[0], step,
                                     kThroughFocusSteps, one.data());
            for (int k = 0; k < kThroughFocusSteps; ++k) sum[k] += one[k];
            ++wavelengths;
        };
        add(c.scratch.grid);
        if (c.colour) {
            for (const BeamCells& grid : c.scratch.colourGrids) add(grid);
        }
        auto& curve = axis == MtfAxis::Sagittal ? t.sagittal : t.meridional;
        for (int k = 0; k < kThroughFocusSteps; ++k) {
            curve[k] = wavelengths > 0 ? std::abs(sum[k]) / wavelengths : 0.0;
        }
    }
    t.bestFocusShiftMm = t.valid ? BestFocus(t) : kNaN;
}

// Everything at one image height; with throughFocus, that curve too from the same grids.
void Sample(const Context& c, double height, FieldSample& out, ThroughFocus* throughFocus) {
    out = FieldSample{};
    out.imageHeightMm = height;
    FieldScratch& s = c.scratch;
    const PointD filmPoint(0.0, height, c.filmZ);
    const FilmChiefRay chief = ChiefRayFromFilm(s.fromImage, filmPoint);
    if (!chief.found) return;
    out.chiefRay = true;
    const VectorD& d = chief.objectSide.direction;
    const double theta = std::atan2(std::hypot(d.x, d.y), d.z);
    out.fieldAngleDeg = theta * kDegreesPerRadian;
    const double fTheta = c.paraxial.imageScale * theta;
    out.distortionFThetaPct = height == 0.0 ? 0.0 : (height / fTheta - 1.0) * 100.0;

    // The beam that arrives at the film point: rays from it aimed at the stop's grid, traced out
    // of the front of the lens; their directions there are the image space's.
    if (c.settings.field) {
        s.imageGrid.Trace(s.fromImage, ObjectPoint::At(filmPoint), kNaN, c.settings.gridSize,
                          &chief.fromFilm);
        out.raysInStop = s.imageGrid.RaysInStop();
        out.raysPassed = s.imageGrid.RaysPassed();
        out.passingArea = s.imageGrid.PassingArea();
        out.projectedSolidAngle = ProjectedSolidAngle(s.imageGrid);
    }

    if (!(d.z > 0.0)) return;  // it never meets the object plane
    const PointD objectPoint = PointAtZ(chief.objectSide, c.objectZ);
    if (!IsFinite(objectPoint)) return;
    out.objectPoint = true;
    const double paraxialImage = c.paraxial.magnification * objectPoint.y;
    out.distortionPct = height == 0.0 ? 0.0 : (height / paraxialImage - 1.0) * 100.0;

    const ObjectPoint object = ObjectPoint::At(PointD(0.0, objectPoint.y, c.objectZ));
    // The object's aims start from its chief ray, found from the film, reversed.
    const RayD towardLens(chief.objectSide.origin, -chief.objectSide.direction);
    if (c.settings.field) Foci(c, object, towardLens, out);
    if (!c.settings.mtf) return;

    // The image of the object point: rays from it aimed at the stop's grid, to the film.
    s.grid.Trace(s.fromObject, object, c.filmZ, c.settings.gridSize, &towardLens);
    out.imageRaysPassed = s.grid.RaysPassed();
    if (c.colour) {
        for (std::size_t k = 0; k < s.colourGrids.size(); ++k) {
            s.colourGrids[k].Trace(s.colourFromObject[k], object, c.filmZ, c.settings.gridSize,
                                   &towardLens);
        }
    }
    if (!(s.grid.PassingArea() > 0.0)) return;  // no light, no contrast to speak of
    // About the d-line chief ray, for every wavelength: its point on the film and its slopes.
    const VectorD& f = chief.fromFilm.direction;
    FilmReference reference;
    reference.y = height;
    reference.slopeY = f.y / f.z;
    for (int k = 0; k < 2; ++k) {
        const double lpmm = c.settings.lpmm[k];
        auto otf = [&](MtfAxis axis) {
            return std::abs(SummedOtf(c, [&](const BeamCells& grid) {
                return GeometricOtf(grid, axis, lpmm, reference, 0.0);
            }));
        };
        out.sagittal[k] = otf(MtfAxis::Sagittal);
        out.meridional[k] = otf(MtfAxis::Meridional);
    }
    if (throughFocus != nullptr) TraceThroughFocus(c, reference, *throughFocus);
}

}  // namespace

void AnalyzeField(const LensSystem& lens, const FieldSettings& settings, FieldScratch& scratch,
                  FieldAnalysis& result) {
    result = FieldAnalysis{};
    result.format = settings.format;
    result.gridSize = settings.gridSize;
    result.lpmm = settings.lpmm;
    result.diffraction = {kNaN, kNaN};
    const double halfDiagonal = HalfDiagonalMm(settings.format);
    for (int k = 0; k < kFieldHeights; ++k) {
        result.samples[k].imageHeightMm = halfDiagonal * k / (kFieldHeights - 1);
    }
    scratch.fromObject.Assign(lens, LightTravel::FromObjectSide);
    scratch.fromImage.Assign(lens, LightTravel::FromImageSide);
    const int stop = scratch.fromObject.StopIndex();
    if (stop < 0) {
        result.failure = "no stop";
        return;
    }

    Context c(settings, scratch);
    c.filmZ = lens.imageZ;
    c.objectZ = lens.objectDistance;
    c.stopRadius = 0.5 * scratch.fromObject[stop].aperture;
    c.paraxial = ImagePlaneParaxially(scratch.fromObject, c.objectZ);
    c.colour = settings.mtf && settings.colour != nullptr && settings.colour->Ready();
    if (c.colour) {
        scratch.colourFromObject[0].Assign(settings.colour->At(0), LightTravel::FromObjectSide);
        scratch.colourFromObject[1].Assign(settings.colour->At(2), LightTravel::FromObjectSide);
    }
    result.colour = c.colour;

    const ParaxialPupil& exitPupil = scratch.fromImage.Pupil();
    if (exitPupil.finite) {
        const double diameter = 2.0 * c.stopRadius * std::fabs(exitPupil.magnification);
        result.workingFStop = std::fabs(exitPupil.z - c.filmZ) / diameter;
    }
    for (int k = 0; k < 2; ++k) {
        result.diffraction[k] =
            DiffractionMtf(settings.lpmm[k], result.workingFStop, kDiffractionWavelengthMm);
    }

    // The through-focus curve comes from its height's grid: one of the samples', or its own.
    const double focusHeight = std::fabs(settings.throughFocusHeightMm);
    ThroughFocus& t = result.throughFocus;
    t.imageHeightMm = focusHeight;
    t.lpmm = settings.lpmm[1];
    const double step = 2.0 * kThroughFocusRangeMm / (kThroughFocusSteps - 1);
    for (int k = 0; k < kThroughFocusSteps; ++k) t.shiftMm[k] = -kThroughFocusRangeMm + k * step;
    int focusSample = -1;
    for (int k = 0; k < kFieldHeights; ++k) {
        const FieldSample& sample = result.samples[k];
        const bool here = settings.mtf && sample.imageHeightMm == focusHeight;
        if (here) focusSample = k;
        Sample(c, sample.imageHeightMm, result.samples[k], here ? &result.throughFocus : nullptr);
    }
    if (settings.mtf && focusSample < 0) {
        FieldSample unused;
        Sample(c, focusHeight, unused, &t);
    }

    const FieldSample& axis = result.samples[0];
    const bool axisPasses = settings.field
                                ? axis.passingArea > 0.0 && axis.projectedSolidAngle > 0.0
                                : axis.imageRaysPassed > 0;
    if (!axisPasses) {
        result.failure = "no ray reaches the film on the axis";
        return;
    }
    if (!settings.field) {
        result.valid = true;
        return;
    }
    for (FieldSample& sample : result.samples) {
        if (!sample.chiefRay) continue;
        sample.vignetting = sample.passingArea / axis.passingArea;
        sample.relativeIllumination = sample.projectedSolidAngle / axis.projectedSolidAngle;
    }
    result.valid = true;
}
