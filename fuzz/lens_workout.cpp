/*
 * Drives a lens through start-up, drawing, image and colour analysis, and a series of f-number and
 * focus changes, collecting a message for each rule found broken. WorkOutLens owns the sequence:
 * it takes a snapshot of the elements, prepares the lens, then runs one Frame at the start and one
 * after each control byte. Frame does the tracing and analysis, and CheckRestored compares the
 * elements with the snapshot after each operation. A lens that cannot be loaded or prepared is an
 * accepted outcome, not a problem.
 */
#include "fuzz/lens_workout.h"

#include <cmath>
#include <cstring>

#include "analysis/image_analysis.h"
#include "analysis/colour_analysis.h"
#include "dispersion/colour_lenses.h"
#include "lens/lens_system.h"
#include "lens/surface_profile.h"
#include "paraxial/lens_preparation.h"
#include "trace/lens_sequence.h"
#include "trace/ray_fan.h"
#include "trace/skew_trace.h"
#include "trace/stop_aiming.h"

namespace {

// Compares representations, not values: a NaN that stayed the same counts as unchanged, while 0
// turned into -0 counts as a change.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The parts of an element that no operation may leave changed (the stop's aperture and the
// drawn rim are allowed to change).
bool SameElement(const LensElement& a, const LensElement& b) {
    // isStop is compared first, so by the time a.isStop exempts the aperture, both elements are
    // known to be stops.
    return a.isStop == b.isStop && a.enabled == b.enabled && SameBits(a.radius, b.radius) &&
           SameBits(a.vertexZ, b.vertexZ) && SameBits(a.refractiveIndex, b.refractiveIndex) &&
           (a.isStop || SameBits(a.aperture, b.aperture)) &&
           SameBits(a.asphere.conic, b.asphere.conic) &&
           std::memcmp(a.asphere.terms.data(), b.asphere.terms.data(), sizeof a.asphere.terms) == 0;
}

// Holds the lens under test and the buffers its frames share. The buffers live as long as the
// workout, so later frames run on storage and cached colour lenses left by earlier ones, as well
// as on fresh ones.
class Workout {
public:
    explicit Workout(std::vector<std::string>& problems) : problems_(problems) {}

    LensSystem lens;

    // Must follow the assignment of lens and precede every operation on it, since CheckRestored
    // measures against this copy.
    void Snapshot() { loaded_ = lens.elements; }

    void CheckRestored(const char* after) {
        bool same = loaded_.size() == lens.elements.size();
        for (std::size_t i = 0; same && i < loaded_.size(); ++i) {
            // Besides matching the snapshot, each element must be enabled, so an operation that
            // switches elements off while it works has to switch them all on again.
            same = SameElement(loaded_[i], lens.elements[i]) && lens.elements[i].enabled;
        }
        if (!same) problems_.push_back(std::string("element list changed by ") + after);
    }

    // Uses the lens as the last operation left it, so the exit pupil and image plane must already
    // be set; WorkOutLens calls it only after PrepareLens has succeeded.
    void Frame(const Point& rayOrigin) {
        RayPath imageSidePath;
        RayPath objectSidePath;
        lens.ComputeCardinalPoints(imageSidePath, objectSidePath);
        CheckRestored("ComputeCardinalPoints");

        // The most an exact path may hold: one point per element and two more, so 13 for a lens of
        // 11 elements.
        const std::size_t longest = lens.elements.size() + 2;
        ForEachFanRay(lens.exitPupil, 24, rayOrigin, [&](const Ray& ray) {
            RayPath path;
            Ray out;
            lens.Trace(ray, out, path);
            if (path.size() > longest) problems_.push_back("exact path too long");
            RayPath thick;
            lens.TraceThick(ray, out, thick);
            if (thick.size() != 4) problems_.push_back("thick-lens path not four points");
        });

        // The analysis panel's work: it must leave the list and every field as they were.
        const LensSystem before = lens;
        // The copy was taken after ComputeCardinalPoints, so what that call writes is not blamed
        // on the analysis.
        AnalyzeImage(lens, rayOrigin, 0.03f, scratch_, analysis_);
        CheckRestored("the image analysis");
        const float kept[] = {before.frontFocalZ,    before.rearFocalZ,     before.frontPrincipalZ,
                              before.rearPrincipalZ, before.exitPupil.y,    before.exitPupil.z,
                              before.imageZ,         before.objectDistance, before.fStop};
        const float now[] = {lens.frontFocalZ,    lens.rearFocalZ,     lens.frontPrincipalZ,
                             lens.rearPrincipalZ, lens.exitPupil.y,    lens.exitPupil.z,
                             lens.imageZ,         lens.objectDistance, lens.fStop};
        for (std::size_t i = 0; i < sizeof kept / sizeof kept[0]; ++i) {
            if (!SameBits(kept[i], now[i])) {
                problems_.push_back("a lens field changed by the image analysis");
                break;
            }
        }
        // CheckRestored passes over the stop's aperture because f-number steps may change it; the
        // analysis may not, so it is compared here.
        for (std::size_t i = 0; i < lens.elements.size(); ++i) {
            if (!SameBits(before.elements[i].aperture, lens.elements[i].aperture)) {
                problems_.push_back("the stop's aperture changed by the image analysis");
                break;
            }
        }
        if (analysis_.raysPassed < 0 || analysis_.raysPassed > kAnalysisRays) {
            problems_.push_back("analysis ray count out of range");
        }

        // Colour on: the lens at F, d and C, and the fans of the two other wavelengths. The lens
        // itself stays as it was, and a lens readied at a wavelength has finite indices.
        if (colour_.Update(lens)) {
            // Reached only when all the wavelengths are ready; a lens with glass of unknown
            // dispersion skips the colour work without a problem being recorded.
            for (std::size_t i = 0; i < ColourLenses::kCount; ++i) {
                const LensSystem& at = colour_.At(i);
                for (const LensElement& e : at.elements) {
                    if (!std::isfinite(e.refractiveIndex)) {
                        problems_.push_back("an index at another wavelength not finite");
                    }
                }
                // The fan is aimed at the exit pupil of lens, not of the wavelength's own copy, so
                // each copy traces the same rays.
                ForEachFanRay(lens.exitPupil, 24, rayOrigin, [&](const Ray& ray) {
                    RayPath path;
                    Ray out;
                    at.Trace(ray, out, path);
                    at.TraceThick(ray, out, path);
                });
            }
            // The panel's colour: the fans at F and C from the d-line's object point.
            AnalyzeColour(lens, colour_, analysis_, rayOrigin, colourScratch_, colourAnalysis_);
            for (const WavelengthImage& w : colourAnalysis_.wavelengths) {
                if (w.fan.raysPassed < 0 || w.fan.raysPassed > kAnalysisRays) {
                    problems_.push_back("colour analysis ray count out of range");
                }
            }
        }
        CheckRestored("the lens at F, d and C");

        // The analyses' double-precision trace: rays aimed from the analysis's object point
        // (from the object side) and from the ray origin (from the image side) at points of
        // the stop land where the aimer says, and a ray that passes leaves the lens finite.
        if (analysis_.valid) {
            const Point& o = analysis_.objectPoint;
            // The sideways offset of a quarter of the height takes the origin out of the y-z
            // plane, so that the rays are truly skew unless the object point is on the axis.
            CheckAiming(LightTravel::FromObjectSide, PointD(0.25 * o.y, o.y, o.z));
        }
        CheckAiming(LightTravel::FromImageSide, PointD(0.0, rayOrigin.y, rayOrigin.z));

        for (const LensElement& e : lens.elements) {
            if (e.isStop) continue;
            const bool finiteSurface =
                std::isfinite(e.radius) && std::isfinite(e.vertexZ) && std::isfinite(e.aperture);
            // Seventeen samples from edge to edge: an aperture of 32 gives y from -16 to 16 in
            // steps of 2.
            const float dy = e.aperture / 16.0f;
            float y = -e.aperture / 2.0f;
            for (int k = 0; k <= 16; ++k, y = y + dy) {
                // A surface whose own radius, position or aperture is not finite is excused; the
                // profile need be finite only for finite input.
                if (finiteSurface && !IsFinite(ProfilePoint(e, y))) {
                    problems_.push_back("profile point not finite for a finite surface");
                    return;
                }
            }
        }
    }

private:
    // Aims rays at five points of the stop and traces each twice: up to the stop, to see that it
    // lands there, then through the whole lens. Returns at the first problem, so a call adds at
    // most one message.
    void CheckAiming(LightTravel travel, const PointD& from) {
        sequence_.Assign(lens, travel);
        const int stop = sequence_.StopIndex();
        // Without a stop there is nothing to aim at.
        if (stop < 0) return;
        StopAimer aimer(sequence_, ObjectPoint::At(from));
        // The aperture is a full diameter. For r = 10 the last point is (3, 9), 9.49 from the
        // centre, so all five lie inside the stop.
        const double r = 0.5 * sequence_[stop].aperture;
        const double points[][2] = {
            {0, 0}, {r, 0}, {0, -r}, {-0.5 * r, 0.5 * r}, {0.3 * r, 0.9 * r}};
        SkewTraceOptions toStop;
        // The end is one past the stop's index, so that the stop itself is still traced. Rims are
        // ignored because a ray blocked on its way would say nothing about the aim.
        toStop.end = static_cast<std::size_t>(stop) + 1;
        toStop.rims = false;
        for (const auto& p : points) {
            AimedRay aimed;
            // The aimer may give up on a point; only a ray it claims to have aimed is held to its
            // tolerance.
            if (!aimer.Aim(p[0], p[1], aimed)) continue;
            SkewTrace trace;
            // The distance test is negated so that a NaN landing point counts as a miss.
            if (!TraceSkewRay(sequence_, aimed.ray, toStop, trace) || !trace.reachedStop ||
                !(std::hypot(trace.stopPoint.x - p[0], trace.stopPoint.y - p[1]) <=
                  aimer.Tolerance())) {
                problems_.push_back("an aimed ray misses the stop point it was aimed at");
                return;
            }
            // With the default options the ray may be stopped on its way, which is no problem;
            // only one that passes must end finite.
            if (TraceSkewRay(sequence_, aimed.ray, SkewTraceOptions(), trace) &&
                !(IsFinite(trace.ray.origin) && std::isfinite(trace.ray.direction.z))) {
                problems_.push_back("a skew ray passed the lens with no finite end");
                return;
            }
        }
    }

    // A reference to the caller's list, which must outlive the workout.
    std::vector<std::string>& problems_;
    LensSequence sequence_;
    std::vector<LensElement> loaded_;
    AnalysisScratch scratch_;
    ImageAnalysis analysis_;
    ColourLenses colour_;
    ColourScratch colourScratch_;
    ColourAnalysis colourAnalysis_;
};

}  // namespace

std::vector<std::string> WorkOutLens(const std::string& path, const std::uint8_t* controls,
                                     std::size_t controlCount) {
    LensSystem lens;
    // A file the loader rejects yields no problems.
    if (!lens.Load(path.c_str())) return {};
    return WorkOutLens(lens, controls, controlCount);
}

std::vector<std::string> WorkOutLens(const LensSystem& loaded, const std::uint8_t* controls,
                                     std::size_t controlCount) {
    std::vector<std::string> problems;
    Workout w(problems);
    // The workout changes its own copy; the caller's lens stays as it was.
    w.lens = loaded;
    w.Snapshot();

    const float scale = InitialScale(480, w.lens.MaxAperture());
    if (!std::isfinite(scale) || scale < 1.0f) problems.push_back("initial zoom out of range");
    // The distance given here is also where focusDistance starts below, and the two must agree,
    // since each drag is added to that running value.
    const PreparationResult prepared = PrepareLens(w.lens, 2000.0f);
    w.CheckRestored("start-up");
    if (prepared != PreparationResult::Ready) return problems;

    float focusDistance = 2000.0f;
    // On the axis in the image plane, the point from which the first frame's rays start.
    Point rayOrigin(0.0f, 0.0f, w.lens.imageZ);
    w.Frame(rayOrigin);

    // Each control byte is one input: an f-number step up or down, or a middle drag.
    for (std::size_t i = 0; i < controlCount && i < 16; ++i) {
        const std::uint8_t c = controls[i];
        switch (c % 3) {
            case 0:
            case 1:
                // The pupil follows the stop's size, so it is computed again before the next
                // Frame, but only when the step was accepted.
                if (w.lens.SetFStop(w.lens.fStop + (c % 3 == 0 ? 0.1f : -0.1f))) {
                    w.lens.ComputeExitPupil();
                }
                w.CheckRestored("an f-number step");
                break;
            default: {
                // Bytes around 128 are small drags and scale turns them into lens units: 200
                // leaves remainder 2 and gives 4 · 72 / scale, or 28.8 at a scale of 10.
                const float d = 4.0f * static_cast<float>(static_cast<int>(c) - 128) / scale;
                // The running distance and the ray origin move only when the lens accepts the
                // focus; after a refusal the next drag starts from the last accepted distance.
                if (w.lens.Focus(focusDistance + d)) {
                    focusDistance += d;
                    rayOrigin.z = w.lens.imageZ;
                }
                // Shifts the origin by -3 to 3 even when the focus was refused; for 200 the
                // remainder is 4, so by 1. The shifts add up over the drags.
                rayOrigin.y += static_cast<float>(c % 7) - 3.0f;
                w.CheckRestored("a focus drag");
            }
        }
        // Runs after refused changes too, so a refusal must leave a lens that can still be traced.
        w.Frame(rayOrigin);
    }
    return problems;
}
