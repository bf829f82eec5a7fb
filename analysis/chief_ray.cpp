#include "analysis/chief_ray.h"

#include <cmath>

#include "analysis/aim_solver.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// The ray leaving `from` toward +z (the object) at slope dy/dz, with a unit direction.
Ray RayAtSlope(const Point& from, double slope) {
    const double length = std::hypot(1.0, slope);
    return Ray(from,
               Vector(0.0f, static_cast<float>(slope / length), static_cast<float>(1.0 / length)));
}

// Traces the ray through `lens` with a recording path; on failure names the surface that
// stopped it in clippedBy.
bool TraceNamingTheBlocker(TracedLens& traced, const LensSystem& lens, const Ray& ray, Ray& out,
                           int& clippedBy) {
    traced.path.clear();
    if (lens.Trace(ray, out, traced.path)) return true;
    clippedBy = BlockingRow(lens, traced.path, false);
    return false;
}

}  // namespace

double AimTolerance(const TracedLens& traced) {
    return 1e-4 * std::fmax(static_cast<double>(traced.stopRadius), 1.0);
}

bool FindChiefRay(TracedLens& traced, const Point& filmPoint, const Point& exitPupil,
                  double guessSlope, ChiefRay& chief) {
    chief = ChiefRay{};
    const double filmZ = filmPoint.z;
    const double toPupil = static_cast<double>(exitPupil.z) - filmZ;
    const double toStop = static_cast<double>(traced.stopZ) - filmZ;
    // Paraxially the ray through the exit pupil's centre is the chief ray, and a change of slope
    // moves its height on the pupil's plane by toPupil, on the stop's by that over the pupil's
    // magnification.
    const bool pupilAims = std::isfinite(toPupil) && toPupil > 0.0 && exitPupil.y != 0.0f &&
                           std::isfinite(exitPupil.y);
    const double start = std::isfinite(guessSlope) ? guessSlope
                         : pupilAims               ? -filmPoint.y / toPupil
                                                   : -filmPoint.y / toStop;
    const double step =
        pupilAims ? toPupil * traced.stopRadius / static_cast<double>(exitPupil.y) : toStop;

    auto heightAt = [&](double slope, double& height) {
        return HeightOnPlane(traced.fromFilmToStop, RayAtSlope(filmPoint, slope), traced.stopZ,
                             traced.path, height);
    };
    const AimResult aim =
        Aim(heightAt, start, step, -filmPoint.y / toStop, 0.0, AimTolerance(traced));
    if (!aim.converged) return false;  // no ray from the point reaches the stop's centre
    chief.slope = aim.x;
    const Ray ray = RayAtSlope(filmPoint, aim.x);
    if (!TraceNamingTheBlocker(traced, traced.fromFilmOpen, ray, chief.objectSide,
                               chief.clippedBy)) {
        return false;
    }
    chief.found = true;
    const Vector& d = chief.objectSide.direction;
    chief.angleDeg = std::atan2(std::fabs(static_cast<double>(d.y)), d.z) * kDegreesPerRadian;
    Ray unused;
    chief.passed = TraceNamingTheBlocker(traced, traced.fromFilm, ray, unused, chief.clippedBy);
    return true;
}
