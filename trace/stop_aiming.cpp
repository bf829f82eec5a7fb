/*
 * Solves, for one object point, which crossing (u, v) of the first row's vertex plane sends a ray
 * through a wanted point of the stop. Evaluate turns a (u, v) into a stop crossing and charges the
 * trace to the Search of the current aim; Converge iterates on it, SolveAt and SolveFrom wrap that
 * for carried-over Jacobians, and Approach chains SolveFrom calls. AimStarting tries the starts
 * from cheapest to dearest. The last solved ray and its Jacobian are kept between aims and
 * replaced only after a success or by StartFrom, so the order of aims affects their cost.
 * FinishAimedTrace then resumes a found ray at the stop.
 */
#include "trace/stop_aiming.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "trace/surface_crossing.h"

namespace {

// Relative size of the finite-difference step: small against the pupil's curvature of the map,
// large against the trace's rounding.
constexpr double kDifferenceStep = 1e-6;

// The distance between two points of the stop's plane (stop points are far from overflow, and
// hypot's care costs more here than the trace it follows).
double Distance(double x0, double y0, double x1, double y1) {
    const double dx = x1 - x0, dy = y1 - y0;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// Each early return leaves usable_ false, and AimStarting and StartFrom then refuse to work. The
// conditions are written as negated comparisons so that a value that is not a number is turned
// away too.
StopAimer::StopAimer(const LensSequence& lens, const ObjectPoint& object, double relativeTolerance)
    : lens_(lens), object_(object) {
    const int stop = lens.StopIndex();
    if (stop < 0) return;
    const double travel = lens.TravelSign();
    aimZ_ = lens[0].vertexZ;
    startBack_ = lens.MaxAperture() + 1.0;
    if (object.atInfinity) {
        const double length = std::sqrt(Dot(object.direction, object.direction));
        if (!(length > 0.0) || !(travel * object.direction.z > 0.0)) return;
        object_.direction = object.direction * (1.0 / length);
    } else if (!(travel * (aimZ_ - object.position.z) > 0.0) || !IsFinite(object.position)) {
        return;  // the object must lie before the first row
    }
    const double stopRadius = 0.5 * lens[stop].aperture;
    tolerance_ = relativeTolerance * (stopRadius > 1.0 ? stopRadius : 1.0);
    // One past the stop, so that its crossing is the last thing traced: what happens to the ray
    // behind the stop has no part in the aiming.
    toStop_.end = static_cast<std::size_t>(stop) + 1;
    toStop_.rims = false;
    toStop_.stopRim = false;  // only the surfaces' rims are noted (Iterate::rimRow)
    usable_ = true;
}

RayD StopAimer::RayThrough(double u, double v) const {
    if (object_.atInfinity) {
        const VectorD& d = object_.direction;
        const PointD onPlane(u, v, aimZ_);
        // Dividing by |d.z| makes startBack_ a depth along the axis instead of a length along the
        // ray: with startBack_ 21 and d.z 0.5 the origin lies 42 back along the ray, 21 in front
        // of the plane. It relies on the constructor having normalized d.
        return RayD(onPlane + d * (-startBack_ / std::fabs(d.z)), d);
    }
    const PointD& o = object_.position;
    return RayD(o, Normalize(VectorD(u - o.x, v - o.y, aimZ_ - o.z)));
}

// Traces the ray named by it.u and it.v and fills in the rest of the iterate. After false, the
// crossing in `it` must not be used.
bool StopAimer::Evaluate(Iterate& it, Search& search) const {
    // Once the budget is spent every further trial fails here at no cost, which makes the loops of
    // Converge and Approach run out by themselves.
    if (search.traces >= kMaxTraces) return false;  // given up: no trace
    ++search.traces;
    SkewTrace trace;
    if (!TraceSkewRay(lens_, RayThrough(it.u, it.v), toStop_, trace) || !trace.reachedStop) {
        search.blockedRow = trace.blockedRow;
        return false;
    }
    it.sx = trace.stopPoint.x;
    it.sy = trace.stopPoint.y;
    it.beforeStop = trace.ray;
    it.index = trace.index;
    it.rimRow = trace.rimRow;
    it.rimAt = trace.rimAt;
    it.refractions = trace.refractions;
    // Measured to the point of the whole aim, even while a stage of Approach or the ray through
    // the stop's centre is being solved for another target, so that a failure reports the ray
    // nearest to what the caller asked for. The Jacobian's probe rays compete here as well.
    const double miss = Distance(it.sx, it.sy, search.x, search.y);
    if (!std::isfinite(miss)) return false;
    if (!search.reached || miss < search.nearestMiss) {
        search.reached = true;
        search.nearest = it;
        search.nearestMiss = miss;
    }
    return true;
}

// Forward differences from `at`, which must already be traced because its sx and sy are the base
// values. It costs two traces, and j is written only when both succeed.
bool StopAimer::FreshJacobian(const Iterate& at, Jacobian& j, Search& search) const {
    // The step grows with the coordinates so that it is not lost in their rounding: u = 3, v = -4
    // gives 1e-6 · 8 = 8e-6.
    const double h = kDifferenceStep * (1.0 + std::fabs(at.u) + std::fabs(at.v));
    Iterate du = at, dv = at;
    du.u += h;
    dv.v += h;
    if (!Evaluate(du, search) || !Evaluate(dv, search)) return false;
    j = Jacobian{(du.sx - at.sx) / h, (dv.sx - at.sx) / h, (du.sy - at.sy) / h,
                 (dv.sy - at.sy) / h};
    return true;
}

void StopAimer::Report(const Iterate& it, const Search& search, AimedRay& aimed) const {
    const double stopZ = lens_[lens_.StopIndex()].vertexZ;
    aimed.traces = search.traces;
    aimed.blockedRow = search.blockedRow;
    if (search.reached) {
        aimed.u = search.nearest.u;
        aimed.v = search.nearest.v;
        aimed.beforeStop = search.nearest.beforeStop;
        aimed.indexBeforeStop = search.nearest.index;
        aimed.rimRow = search.nearest.rimRow;
        aimed.rimAt = search.nearest.rimAt;
        aimed.refractionsBeforeStop = search.nearest.refractions;
        aimed.ray = RayThrough(search.nearest.u, search.nearest.v);
        aimed.stopPoint = PointD(search.nearest.sx, search.nearest.sy, stopZ);
        aimed.miss = search.nearestMiss;
    } else {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        aimed.u = it.u;
        aimed.v = it.v;
        aimed.ray = RayThrough(it.u, it.v);
        aimed.stopPoint = PointD(nan, nan, nan);
        aimed.miss = std::numeric_limits<double>::infinity();
    }
}

// The ray toward the paraxial image of the stop point (the stop point itself when the pupil
// lies at infinity), where it crosses the first row's vertex plane.
StopAimer::Iterate StopAimer::ParaxialStart(double x, double y) const {
    const ParaxialPupil& pupil = lens_.Pupil();
    const double stopZ = lens_[lens_.StopIndex()].vertexZ;
    const PointD target = pupil.finite
                              ? PointD(pupil.magnification * x, pupil.magnification * y, pupil.z)
                              : PointD(x, y, stopZ);
    Iterate it;
    if (object_.atInfinity) {
        const VectorD& d = object_.direction;
        // Slides the target along the light's direction to the first plane: target x = 2 at z =
        // 10, aimZ_ = 0 and d.x/d.z = 0.1 give u = 2 - 1 = 1.
        const PointD p = target + d * ((aimZ_ - target.z) / d.z);
        it.u = p.x;
        it.v = p.y;
        return it;
    }
    const PointD& o = object_.position;
    // The fraction of the way from object to target at which the first plane lies: object at z =
    // -100, plane at 0 and target at 25 give 100/125 = 0.8, so a target 5 off the axis, seen from
    // an object on it, gives 4.
    const double along = (aimZ_ - o.z) / (target.z - o.z);
    it.u = o.x + (target.x - o.x) * along;
    it.v = o.y + (target.y - o.y) * along;
    // A target in the object's own plane makes the division above one by zero; the stop
    // coordinates then serve as a rough start.
    if (!std::isfinite(it.u) || !std::isfinite(it.v)) {
        it.u = x;
        it.v = y;
    }
    return it;
}

// `it` must be traced already, and `fresh` says whether j was just measured there. On failure both
// may have moved part of the way, so a caller that needs the old values passes copies.
bool StopAimer::Converge(double x, double y, Iterate& it, Jacobian& j, bool fresh,
                         Search& search) const {
    for (int step = 0; step < kMaxSteps; ++step) {
        const double miss = Distance(it.sx, it.sy, x, y);
        if (miss <= tolerance_) return true;
        // The Newton step: J·(du, dv) = −(sx − x, sy − y).
        const double det = j.a * j.d - j.b * j.c;
        const double ex = x - it.sx, ey = y - it.sy;
        const double du = (j.d * ex - j.b * ey) / det;
        const double dv = (j.a * ey - j.c * ex) / det;
        bool accepted = false;
        Iterate next;
        // A singular Jacobian makes det zero and the step infinite or not a number; it is then
        // treated as a rejected step and no trace is spent on it.
        if (std::isfinite(du) && std::isfinite(dv)) {
            double scale = 1.0;
            // Tries the full step and then up to twelve halvings, down to 1/4096 of it. A trial
            // that runs out of the lens counts as too long a step, just like one that does not
            // lessen the miss.
            for (int h = 0; h <= kMaxHalvings && !accepted; ++h, scale *= 0.5) {
                next.u = it.u + scale * du;
                next.v = it.v + scale * dv;
                accepted = Evaluate(next, search) && Distance(next.sx, next.sy, x, y) < miss;
            }
        }
        if (!accepted) {
            // A step from a Jacobian carried over may be poor: take a fresh one, once.
            if (fresh || !FreshJacobian(it, j, search)) return false;
            fresh = true;
            continue;
        }
        // Broyden's update: J += (Δs − J·Δa)·Δaᵀ / |Δa|².
        const double au = next.u - it.u, av = next.v - it.v;
        const double norm2 = au * au + av * av;
        const double rx = (next.sx - it.sx) - (j.a * au + j.b * av);
        const double ry = (next.sy - it.sy) - (j.c * au + j.d * av);
        if (norm2 > 0.0) {
            // Afterwards J maps the step just taken exactly onto the observed move. From the
            // identity, a step (1, 0) that moved the crossing by (1.2, 0.1) leaves a = 1.2 and c =
            // 0.1, with b and d unchanged.
            j.a += rx * au / norm2;
            j.b += rx * av / norm2;
            j.c += ry * au / norm2;
            j.d += ry * av / norm2;
        }
        // Compared with the miss before the step: from 0.8 to 0.3 is good progress, to 0.5 is
        // slow.
        const bool slow = Distance(next.sx, next.sy, x, y) > 0.5 * miss;
        it = next;
        fresh = false;
        // Slow progress: the map bends more than the updates follow; start afresh from here.
        if (slow) {
            if (!FreshJacobian(it, j, search)) return false;
            fresh = true;
        }
    }
    return false;
}

// Works on copies, so `it` and j are untouched on failure. Approach depends on this when it
// retries a shorter stage from the same ray.
bool StopAimer::SolveAt(double x, double y, Iterate& it, Jacobian& j, Search& search) const {
    Iterate at = it;
    Jacobian k = j;
    if (!std::isfinite(at.u) || !std::isfinite(at.v) || !Evaluate(at, search) ||
        !Converge(x, y, at, k, false, search)) {
        return false;
    }
    it = at;
    j = k;
    return true;
}

bool StopAimer::SolveFrom(double x, double y, Iterate& from, Jacobian& j, Search& search) const {
    const double det = j.a * j.d - j.b * j.c;
    const double ex = x - from.sx, ey = y - from.sy;
    Iterate it;
    it.u = from.u + (j.d * ex - j.b * ey) / det;
    it.v = from.v + (j.a * ey - j.c * ex) / det;
    if (!SolveAt(x, y, it, j, search)) return false;
    from = it;
    return true;
}

bool StopAimer::Approach(double x, double y, Iterate& from, Jacobian& j, Search& search) const {
    const double x0 = from.sx, y0 = from.sy;
    double done = 0.0;
    double stage = 0.25;
    while (done < 1.0) {
        if (stage < kShortestStage) return false;
        const double to = std::fmin(1.0, done + stage);
        if (SolveFrom(x0 + (x - x0) * to, y0 + (y - y0) * to, from, j, search)) {
            done = to;
            stage = std::fmin(2.0 * stage, 0.5);
        } else {
            stage *= 0.5;
        }
    }
    return true;
}

bool StopAimer::Aim(double x, double y, AimedRay& aimed) {
    return AimStarting(x, y, nullptr, true, aimed);
}

bool StopAimer::AimNear(double x, double y, AimedRay& aimed) {
    return AimStarting(x, y, nullptr, !haveLast_, aimed);
}

bool StopAimer::AimFrom(double x, double y, double u, double v, AimedRay& aimed) {
    Iterate start;
    start.u = u;
    start.v = v;
    return AimStarting(x, y, &start, true, aimed);
}

bool StopAimer::AimStarting(double x, double y, const Iterate* start, bool everywhere,
                            AimedRay& aimed) {
    if (!usable_) return false;
    // One Search serves all the starts below, so kMaxTraces limits their sum and the nearest ray
    // is picked across all of them.
    Search search;
    search.x = x;
    search.y = y;
    Iterate it = last_;
    Jacobian j = lastJacobian_;
    // From the caller's start or the last ray found, or from the paraxial guess.
    bool landed = false;
    if (start != nullptr && haveLast_) {
        it = *start;
        landed = SolveAt(x, y, it, j, search);
        if (!landed) {
            // SolveFrom needs a solved ray with its stop crossing and matching Jacobian, not the
            // caller's untraced start.
            it = last_;
            j = lastJacobian_;
        }
    } else if (start != nullptr) {
        Iterate first = *start;
        if (std::isfinite(first.u) && std::isfinite(first.v) && Evaluate(first, search) &&
            FreshJacobian(first, j, search)) {
            landed = Converge(x, y, first, j, true, search);
            it = first;
        }
    }
    if (!landed) landed = haveLast_ && SolveFrom(x, y, it, j, search);
    if (!landed && !everywhere) {
        Report(it, search, aimed);
        return false;
    }
    if (!landed) {
        Iterate start = ParaxialStart(x, y);
        it = start;  // what a failure reports when no ray tried reaches the stop
        if (Evaluate(start, search) && FreshJacobian(start, j, search)) {
            landed = Converge(x, y, start, j, true, search);
            it = start;
        }
    }
    // In stages along the stop from the last ray found, or from the ray through its centre.
    if (!landed) {
        // Taken from the members again, because the paraxial try above may have overwritten `it`
        // and j.
        Iterate anchor = last_;
        Jacobian k = lastJacobian_;
        bool anchored = haveLast_;
        if (!anchored) {
            anchor = ParaxialStart(0.0, 0.0);
            anchored = Evaluate(anchor, search) && FreshJacobian(anchor, k, search) &&
                       Converge(0.0, 0.0, anchor, k, true, search);
        }
        if (anchored && Approach(x, y, anchor, k, search)) {
            landed = true;
            it = anchor;
            j = k;
        }
    }
    if (!landed) {
        Report(it, search, aimed);
        return false;
    }
    // A probe ray may have come nearer than the landed one. Replacing it keeps the reported ray
    // the same as the one stored in last_, to which j belongs.
    search.nearest = it;
    search.nearestMiss = Distance(it.sx, it.sy, x, y);
    search.reached = true;
    Report(it, search, aimed);
    // Clears a row left by trial rays that ran out before the search landed.
    aimed.blockedRow = 0;
    haveLast_ = true;
    last_ = it;
    lastJacobian_ = j;
    return true;
}

// Only the (u, v) of `ray` is used; the ray itself is rebuilt from the object point. The Search
// here just counts the three traces, and its target is irrelevant.
bool StopAimer::StartFrom(const RayD& ray) {
    if (!usable_) return false;
    Iterate it;
    Search search;
    Jacobian j;
    if (!CrossingOfFirstPlane(ray, it.u, it.v) || !Evaluate(it, search) ||
        !FreshJacobian(it, j, search)) {
        return false;
    }
    haveLast_ = true;
    last_ = it;
    lastJacobian_ = j;
    return true;
}

bool StopAimer::CrossingOfFirstPlane(const RayD& ray, double& u, double& v) const {
    const PointD p = PointAtZ(ray, aimZ_);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    u = p.x;
    v = p.y;
    return true;
}

// The checks follow the order in which the light meets the rows: a rim before the stop, the stop's
// opening, then the rows behind. It needs a sequence with a stop and a ray that was found.
bool FinishAimedTrace(const LensSequence& lens, const AimedRay& aimed, bool stopRim,
                      SkewTrace& trace) {
    const int stop = lens.StopIndex();
    if (aimed.rimAt >= 0) {
        // A trace with the rims stops where the aimer's trace first passed beyond one.
        trace = SkewTrace{};
        trace.status = SkewTraceStatus::OutsideAperture;
        trace.blockedRow = aimed.rimRow;
        trace.blockedAt = aimed.rimAt;
        trace.ray = aimed.ray;
        return false;
    }
    const PointD& p = aimed.stopPoint;
    SkewTraceOptions rest;
    rest.stopRim = stopRim;
    if (stopRim && OutsideStop(p, lens[stop].aperture)) {
        trace = SkewTrace{};
        trace.status = SkewTraceStatus::OutsideStop;
        trace.blockedRow = lens[stop].row;
        trace.blockedAt = stop;
        trace.ray = aimed.beforeStop;
        trace.index = aimed.indexBeforeStop;
        trace.refractions = aimed.refractionsBeforeStop;
        trace.reachedStop = true;
        trace.stopPoint = p;
        return false;
    }
    // Resumes behind the stop with the ray and medium that the aimer's trace ended with; rims
    // keeps its default of true, so the remaining apertures clip.
    rest.first = static_cast<std::size_t>(stop) + 1;
    rest.startIndex = aimed.indexBeforeStop;
    const bool passed = TraceSkewRay(lens, aimed.beforeStop, rest, trace);
    // These follow the call because TraceSkewRay writes every field and knows only the rows behind
    // the stop: 4 refractions before it and 6 behind it make 10.
    trace.refractions += aimed.refractionsBeforeStop;
    trace.reachedStop = true;
    trace.stopPoint = p;
    return passed;
}
