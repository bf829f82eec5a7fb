#pragma once

#include "geometry/point.h"
#include "geometry/ray.h"
#include "geometry/vector.h"
#include "trace/lens_sequence.h"
#include "trace/skew_trace.h"

// Rays from one object point aimed at chosen points of the real stop: for each point (x, y) of
// the stop's plane, the exact ray from the object that crosses the plane there, found by
// iteration with the rims ignored (as the real pupil is, wherever pupil aberration has moved it),
// then traced by the caller with the rims (TraceSkewRay) to see what passes.

// Where an analysis's rays come from: a point in front of the lens (in front of the sequence's
// first row, for its way of travel; for a sequence from the image side, a point behind the
// lens), or a point at infinity, given by the direction in which its light travels.
struct ObjectPoint {
    bool atInfinity = false;
    PointD position;    // the point, mm (a finite object)
    VectorD direction;  // the light's direction (at infinity); need not have unit length

    static ObjectPoint At(const PointD& position) { return {false, position, VectorD()}; }
    static ObjectPoint AtInfinity(const VectorD& direction) { return {true, PointD(), direction}; }
};

// A ray aimed at a point of the stop: the one found, or after a failure the nearest one tried.
struct AimedRay {
    // From the object point (for one at infinity: from a point one largest aperture plus 1 mm
    // in front of the first row), with unit direction and the default tMin (0.001) and tMax.
    RayD ray;
    // Where it crosses the stop's plane, traced with the rims ignored; not a number when no ray
    // tried reached the plane.
    PointD stopPoint;
    // Distance of stopPoint from the point aimed at, mm: at most Tolerance() when found,
    // infinite when no ray tried reached the plane.
    double miss = 0.0;
    int traces = 0;  // traces to the stop the iteration spent
    // Where the ray crosses the first row's vertex plane (the aimer's unknowns): what AimFrom
    // takes as a start, for a caller that predicts the next ray of a grid from its neighbours.
    double u = 0.0, v = 0.0;
    // For a ray found, its trace to the stop that landed (rims ignored), so that the caller can
    // finish its trace with the rims from the stop on (FinishAimedTrace) instead of tracing its
    // first part again: the ray as it left the last surface before the stop, the index of the
    // medium it is in, and the first row before the stop whose rim it passed beyond (the row a
    // trace with the rims stops it at) and that row's position; 0 and -1 when none.
    RayD beforeStop;
    double indexBeforeStop = 1.0;
    int rimRow = 0;
    int rimAt = -1;
    int refractionsBeforeStop = 0;
    // After a failure, the file row (1 at the front) at which the last ray tried that ran out
    // of the lens (missed a surface, or was totally reflected) did so, as a ray aimed beyond the
    // part of the stop that the object's light can reach does (past the rims, where the surfaces
    // of an element cross); 0 when found, or when no ray tried ran out.
    int blockedRow = 0;
};

// Aims the rays of one object point through one sequence, which must outlive the aimer and not
// change while it is used. Cheap to make (it traces nothing until asked). Each ray is found by a
// two-dimensional Newton iteration on where the ray crosses the first row's vertex plane: the
// crossing of the stop's plane (rims ignored, traced only as far as the stop) against the point
// aimed at, with a finite-difference Jacobian kept up to date by Broyden's update between fresh
// ones, and each step halved until it brings the crossing nearer. The first ray starts from the
// paraxial pupil (LensSequence::Pupil), every later one from the last ray found, moved by the
// last Jacobian, so that a grid or a ring of rays costs three to five traces to the stop each.
// When neither start lands (the paraxial guess can lie beyond the reach of the object's light,
// where the traces run out of the lens), the point is approached from the last ray found (or
// the one through the stop's centre) in stages along the straight line between their stop
// points, each solved from the one before. A failure leaves the aimer as it was.
class StopAimer {
public:
    // Newton steps per ray, and halvings per step before the step is given up.
    static constexpr int kMaxSteps = 30;
    static constexpr int kMaxHalvings = 12;
    // Shortest stage of an approach along the stop, as a fraction of the way.
    static constexpr double kShortestStage = 1.0 / 16.0;
    // Traces to the stop one Aim may spend before it gives up: every point that the bundled
    // lenses and the tests' fixtures reach, on the axis and off it out to the frame's corner, is
    // found in at most 67 (almost all in 2 to 8), while a point no light reaches could take a
    // thousand in the approach in stages.
    static constexpr int kMaxTraces = 96;

    // How near the stop point a ray must land by default, as a fraction of the stop's radius
    // (of 1 mm for a stop smaller than that): about a thousand times the noise of a
    // double-precision trace through a lens.
    static constexpr double kDefaultRelativeTolerance = 1e-9;

    // A looser tolerance (1e-6 of the radius is still a nanometre on a 2 mm stop) saves about
    // one trace to the stop per ray.
    StopAimer(const LensSequence& lens, const ObjectPoint& object,
              double relativeTolerance = kDefaultRelativeTolerance);

    // How near the stop point a ray must land, mm: relativeTolerance times the stop's radius,
    // or times 1 mm when the radius is smaller.
    double Tolerance() const { return tolerance_; }

    // The ray from the object that crosses the stop's plane at (x, y), in mm from the axis (any
    // point of the plane, inside the opening or not; a point on the rim is landed on within the
    // tolerance, on either side of it, so a ray meant to pass is aimed a little inside). True
    // when the iteration lands within Tolerance(). False when the sequence has no stop, the
    // object does not lie before the first row (aimed is then not written), no ray from the
    // object reaches that point of the plane with the rims ignored, or the iteration does not
    // converge within kMaxSteps or kMaxTraces; aimed then holds the nearest ray tried and the row
    // the last one ran out at.
    bool Aim(double x, double y, AimedRay& aimed);

    // As Aim, but only from the last ray found (or started from): no paraxial start and no
    // approach in stages when that fails. For a grid of points each next to the last one, where
    // a point that the last ray's neighbourhood does not lead to lies beyond the reach of the
    // object's light, and the full search would only spend traces to say so. Aim when there is
    // no last ray.
    bool AimNear(double x, double y, AimedRay& aimed);

    // Makes `ray` the ray the next aim starts from, in place of the last one found: a ray from
    // the object point (any point of its line will do; for an object at infinity only where it
    // crosses the first row's vertex plane counts), traced to the stop's plane with the rims
    // ignored and given a fresh Jacobian there. For an object point whose paraxial start lies
    // beyond the reach of its light, where no aim would land (a fisheye's outer field), with a
    // ray known from elsewhere: its chief ray found from the film, reversed. False, changing
    // nothing, when the aimer cannot be used or the ray does not reach the stop's plane.
    bool StartFrom(const RayD& ray);

    // As Aim, but the first try is the ray through (u, v) on the first row's vertex plane (a
    // prediction: extrapolated from the AimedRay::u, v of a grid's neighbouring rays, or a ray
    // known from elsewhere, such as a chief ray found from the film), iterated with the last
    // ray's Jacobian (before any ray has been found, with a fresh one), instead of the last ray
    // moved to first order or the paraxial start; when that fails, as Aim.
    bool AimFrom(double x, double y, double u, double v, AimedRay& aimed);

    // Where the line of `ray` crosses the first row's vertex plane: the (u, v) that names it for
    // AimFrom. False when it runs parallel to the plane.
    bool CrossingOfFirstPlane(const RayD& ray, double& u, double& v) const;

private:
    struct Iterate {
        double u = 0.0, v = 0.0;    // where the ray crosses the first row's vertex plane
        double sx = 0.0, sy = 0.0;  // where it crosses the stop's plane
        // The trace that put it there: the ray before the stop, its medium, the first rim
        // passed beyond (SkewTrace::rimRow, rimAt).
        RayD beforeStop;
        double index = 1.0;
        int rimRow = 0, rimAt = -1;
        int refractions = 0;
    };
    // ∂(sx, sy)/∂(u, v).
    struct Jacobian {
        double a = 1.0, b = 0.0, c = 0.0, d = 1.0;
    };

    // The bookkeeping of one Aim: traces spent, the nearest iterate, the row the last failed
    // trace stopped at.
    struct Search {
        double x = 0.0, y = 0.0;  // the point aimed at
        int traces = 0;
        bool reached = false;
        Iterate nearest;
        double nearestMiss = 0.0;
        int blockedRow = 0;
    };

    RayD RayThrough(double u, double v) const;
    bool Evaluate(Iterate& it, Search& search) const;
    bool FreshJacobian(const Iterate& at, Jacobian& j, Search& search) const;
    Iterate ParaxialStart(double x, double y) const;
    // From a solved ray and its Jacobian, the ray for stop point (x, y): started from the first
    // order move toward it and iterated. On success `from` and `j` become the new ray's.
    bool SolveFrom(double x, double y, Iterate& from, Jacobian& j, Search& search) const;
    // From an untraced start `it` and a Jacobian carried over, the ray for (x, y). On success
    // `it` and `j` become the new ray's.
    bool SolveAt(double x, double y, Iterate& it, Jacobian& j, Search& search) const;
    // From a traced start (`it`, with j fresh or carried over), Newton's iteration to (x, y).
    bool Converge(double x, double y, Iterate& it, Jacobian& j, bool fresh, Search& search) const;
    // The ray for (x, y) reached in stages along the stop from a solved ray.
    bool Approach(double x, double y, Iterate& from, Jacobian& j, Search& search) const;

private:
    // The whole of Aim, AimNear and AimFrom: from `start` (the caller's first try, or null) or
    // the last ray found, and when `everywhere`, then from the paraxial start and in stages
    // along the stop.
    bool AimStarting(double x, double y, const Iterate* start, bool everywhere,
                     AimedRay& aimed);
    void Report(const Iterate& it, const Search& search, AimedRay& aimed) const;

    const LensSequence& lens_;
    ObjectPoint object_;
    bool usable_ = false;
    double aimZ_ = 0.0;       // the first row's vertex plane
    double startBack_ = 0.0;  // how far in front of it a ray from infinity starts
    double tolerance_ = kDefaultRelativeTolerance;
    SkewTraceOptions toStop_;  // from the front row to the stop, rims ignored
    bool haveLast_ = false;    // a ray has been found: the next starts from it
    Iterate last_;
    Jacobian lastJacobian_;
};

// Finishes the trace of a ray the aimer found (Aim returned true) through the whole sequence with
// every clear aperture, the stop's rim applied or not as stopRim says (SkewTraceOptions; not, for
// a ray aimed inside it): from the stop on, continuing the aimer's own trace to the stop, or at
// once when a rim before the stop stops it. The verdict and the row that stops the ray are those
// of TraceSkewRay from aimed.ray, and for a ray that passes the ray leaving the lens too, to the
// last bit; a stopped ray's `ray` is aimed.ray. Returns trace.status == Passed.
bool FinishAimedTrace(const LensSequence& lens, const AimedRay& aimed, bool stopRim,
                      SkewTrace& trace);
