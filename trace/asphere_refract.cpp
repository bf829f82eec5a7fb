#include "trace/asphere_refract.h"

#include <cmath>

namespace {

struct Vec3 {
    double x, y, z;
};

Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator*(double f, const Vec3& v) { return {f * v.x, f * v.y, f * v.z}; }
double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Newton steps allowed per start; a converging start needs a handful.
constexpr int kNewtonSteps = 40;
// Points sampled along the line in search of a bracket, heights sampled for the surface's
// depth, and steps allowed to narrow a bracket (bisection alone needs about 60).
constexpr int kScanSamples = 128;
constexpr int kDepthSamples = 64;
constexpr int kBracketSteps = 100;

// The surface around its vertex: coordinates x, y and w = z − vertexZ, where the surface is
// F(x, y, w) = sag(x² + y²) + w = 0 and its gradient (x·h, y·h, 1), h the sag's slope factor.
template <typename T>
struct Surface {
    double c;
    const AsphereT<T>& asphere;

    // F and the derivative of F along the unit direction d at point p. False outside the
    // domain.
    bool Evaluate(const Vec3& p, const Vec3& d, double& f, double& slopeAlong, double& h) const {
        double sag = 0.0;
        if (!AsphereSagAndSlope(c, asphere, p.x * p.x + p.y * p.y, sag, h)) return false;
        f = sag + p.z;
        slopeAlong = h * (p.x * d.x + p.y * d.y) + d.z;
        return std::isfinite(f) && std::isfinite(slopeAlong);
    }
};

// Newton's method on F along the line start + τ·d from τ; writes the converged τ and the slope
// factor there. `sense` is +1 or −1: the derivative of F along the ray must have that sign at the
// solution (the crossing in the vertex's sense). False when a step leaves the conic's domain,
// the slope vanishes or the steps do not settle.
template <typename T>
bool Newton(const Surface<T>& s, const Vec3& start, const Vec3& d, double tau, double sense,
            double& solution, double& hAtSolution) {
    for (int step = 0; step < kNewtonSteps; ++step) {
        double f = 0.0, slope = 0.0, h = 0.0;
        if (!s.Evaluate(start + tau * d, d, f, slope, h) || slope == 0.0) return false;
        const double delta = f / slope;
        tau -= delta;
        if (!std::isfinite(tau)) return false;
        if (std::fabs(delta) <= 1e-10 * (1.0 + std::fabs(tau))) {
            if (!s.Evaluate(start + tau * d, d, f, slope, h)) return false;
            if (!(sense * slope > 0.0)) return false;
            solution = tau;
            hAtSolution = h;
            return true;
        }
    }
    return false;
}

// The interval of τ in which the line start + τ·d lies within the height `reach` of the axis and
// within the depths [wLow, wHigh] (w = z − vertexZ), cut to [from, to]. False when it is empty.
bool PartWithin(const Vec3& start, const Vec3& d, double reach, double wLow, double wHigh,
                double& from, double& to) {
    const double a = d.x * d.x + d.y * d.y;
    const double b = 2.0 * (start.x * d.x + start.y * d.y);
    const double c = start.x * start.x + start.y * start.y - reach * reach;
    if (a > 0.0) {
        const double disc = b * b - 4.0 * a * c;
        if (!(disc >= 0.0)) return false;
        const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
        const double r0 = q / a;
        const double r1 = q != 0.0 ? c / q : r0;
        from = std::fmax(from, std::fmin(r0, r1));
        to = std::fmin(to, std::fmax(r0, r1));
    } else if (c > 0.0) {
        return false;  // parallel to the axis, outside the reach
    }
    if (d.z != 0.0) {
        const double t0 = (wLow - start.z) / d.z;
        const double t1 = (wHigh - start.z) / d.z;
        from = std::fmax(from, std::fmin(t0, t1));
        to = std::fmin(to, std::fmax(t0, t1));
    } else if (start.z < wLow || start.z > wHigh) {
        return false;
    }
    return from < to;
}

// The first crossing in the given sense, for τ in [from, to], of the line start + τ·d with the
// part of the surface within the height `reach` of the axis (inside the conic's domain): the
// line is scanned for a change of sign of F in that sense, and the bracket narrowed by Newton
// steps that stay inside it, else by bisection. The rescue for a ray whose Newton starts fail:
// one that passes outside the conic near its rim, where the polynomial terms carry the surface
// beyond the conic, or whose steps leave the domain. False when there is no such crossing.
template <typename T>
bool BracketedCrossing(const Surface<T>& s, const Vec3& start, const Vec3& d, double from,
                       double to, double reach, double sense, double& solution,
                       double& hAtSolution) {
    // The surface's depths over the heights it has: the sag's extremes, widened so that a bump
    // between the samples stays inside.
    double low = INFINITY, high = -INFINITY;
    for (int j = 0; j <= kDepthSamples; ++j) {
        const double rho = reach * j / kDepthSamples;
        double sag = 0.0;
        if (!AsphereSag(s.c, s.asphere, rho * rho, sag)) continue;
        low = std::fmin(low, sag);
        high = std::fmax(high, sag);
    }
    if (!(low <= high)) return false;
    const double margin = 0.05 * (high - low) + 1e-6 * (1.0 + std::fabs(low) + std::fabs(high));
    if (!PartWithin(start, d, reach, -high - margin, -low + margin, from, to)) return false;

    // sense·F along the line and its derivative; false where the point is outside the domain.
    auto signedF = [&](double tau, double& value, double& slope, double& h) {
        double f = 0.0;
        if (!s.Evaluate(start + tau * d, d, f, slope, h)) return false;
        value = sense * f;
        slope *= sense;
        return true;
    };
    double prevTau = from;
    double prevValue = 0.0, slope = 0.0, h = 0.0;
    bool prevValid = signedF(prevTau, prevValue, slope, h);
    for (int i = 1; i <= kScanSamples; ++i) {
        const double tau = from + (to - from) * i / kScanSamples;
        double value = 0.0;
        const bool valid = signedF(tau, value, slope, h);
        if (prevValid && valid && prevValue <= 0.0 && value > 0.0) {
            double below = prevTau, above = tau;  // sense·F ≤ 0 at below, > 0 at above
            double x = above;
            double fx = value;
            for (int k = 0; k < kBracketSteps; ++k) {
                double next = x - fx / slope;
                if (!(next > below && next < above)) next = 0.5 * (below + above);
                const double moved = std::fabs(next - x);
                x = next;
                if (!signedF(x, fx, slope, h)) return false;
                (fx > 0.0 ? above : below) = x;
                if (moved <= 1e-10 * (1.0 + std::fabs(x)) || fx == 0.0) break;
            }
            if (!(slope > 0.0)) return false;
            solution = x;
            hAtSolution = h;
            return true;
        }
        prevTau = tau;
        prevValue = value;
        prevValid = valid;
    }
    return false;
}

// The crossing of the line start + τ·d with the conic's vertex sheet in the given sense, from
//   c·(x² + y²) + 2·w + (1 + k)·c·w² = 0,
// the conic's sag equation multiplied out (w = −sag). False when there is none.
template <typename T>
bool ConicCrossing(const Surface<T>& s, const Vec3& p, const Vec3& d, double sense, double& tau) {
    const double c = s.c;
    const double e = 1.0 + double(s.asphere.conic);
    const double a = c * (d.x * d.x + d.y * d.y) + e * c * d.z * d.z;
    const double b = 2.0 * (c * (p.x * d.x + p.y * d.y) + d.z + e * c * p.z * d.z);
    const double k = c * (p.x * p.x + p.y * p.y) + 2.0 * p.z + e * c * p.z * p.z;
    double roots[2];
    int count = 0;
    if (a == 0.0) {
        if (b == 0.0) return false;
        roots[count++] = -k / b;
    } else {
        const double disc = b * b - 4.0 * a * k;
        if (!(disc >= 0.0)) return false;
        const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
        if (q != 0.0) roots[count++] = k / q;
        roots[count++] = q / a;
    }
    bool found = false;
    for (int i = 0; i < count; ++i) {
        const Vec3 at = p + roots[i] * d;
        const double rho2 = at.x * at.x + at.y * at.y;
        // On the sheet through the vertex: inside the domain and 1 + (1 + k)·c·w > 0.
        if (!(1.0 - e * c * c * rho2 > 0.0) || !(1.0 + e * c * at.z > 0.0)) continue;
        const double h = c / std::sqrt(1.0 - e * c * c * rho2);
        const double slope = h * (at.x * d.x + at.y * d.y) + d.z;
        if (!(sense * slope > 0.0)) continue;
        if (!found || roots[i] < tau) tau = roots[i];
        found = true;
    }
    return found;
}

}  // namespace

template <typename T>
CrossingResult RefractAspheric(const AsphereT<T>& asphere, T radius, T vertexZ, T aperture, T nPrev,
                               T nNext, RayT<T> ray, RayT<T>& out, PointT<T>& hit) {
    const VectorT<T>& dv = ray.direction;
    const double length =
        std::sqrt(double(dv.x) * dv.x + double(dv.y) * dv.y + double(dv.z) * dv.z);
    if (!(length > 0.0) || !std::isfinite(length)) return CrossingResult::Missed;
    const Vec3 d{dv.x / length, dv.y / length, dv.z / length};
    const Vec3 o{double(ray.origin.x), double(ray.origin.y),
                 double(ray.origin.z) - double(vertexZ)};
    if (!std::isfinite(o.x) || !std::isfinite(o.y) || !std::isfinite(o.z)) {
        return CrossingResult::Missed;
    }

    // Start from the vertex plane unless the ray runs nearly across the axis, so that the hit is
    // a short way along the line from its start; lengths are along the unit direction.
    double advance = 0.0;
    if (std::fabs(d.z) > 1e-3) advance = -o.z / d.z;
    Vec3 start = o + advance * d;
    if (advance != 0.0) start.z = 0.0;

    // The crossing taken is the one in the sense of a ray of this direction of travel at the
    // vertex, where the gradient is +z.
    const bool towardPlusZ = ray(T(1)).z > ray.origin.z;
    const double sense = towardPlusZ ? 1.0 : -1.0;

    // Newton from the conic's crossing, else from the vertex plane. When both fail, the surface
    // up to its aperture (or the domain's edge, if nearer) is searched for a bracket; tried last,
    // so that every ray the Newton starts solve keeps its hit.
    const Surface<T> s{AsphereCurvature(radius), asphere};
    double tau = 0.0;
    double h = 0.0;
    double conicStart = 0.0;
    bool solved = ConicCrossing(s, start, d, sense, conicStart) &&
                  Newton(s, start, d, conicStart, sense, tau, h);
    if (!solved && advance != 0.0) solved = Newton(s, start, d, 0.0, sense, tau, h);
    if (!solved) {
        const double e = (1.0 + double(asphere.conic)) * s.c * s.c;
        const double reach =
            std::fmin(0.5 * double(aperture), e > 0.0 ? 1.0 / std::sqrt(e) : INFINITY);
        const double from = double(ray.tMin) * length - advance;
        const double to = double(ray.tMax) * length - advance;
        solved =
            std::isfinite(reach) && BracketedCrossing(s, start, d, from, to, reach, sense, tau, h);
    }
    if (!solved) return CrossingResult::Missed;

    const double along = advance + tau;  // from the origin, along the unit direction
    const double t = along / length;     // in the ray's own parameter
    if (!(t >= double(ray.tMin) && t <= double(ray.tMax))) return CrossingResult::Missed;

    const Vec3 p = start + tau * d;
    const PointT<T> at(static_cast<T>(p.x), static_cast<T>(p.y),
                       static_cast<T>(p.z + double(vertexZ)));
    if (std::sqrt(at.x * at.x + at.y * at.y) > aperture * T(0.5)) {
        return CrossingResult::OutsideAperture;
    }

    // The true normal, turned toward the side the ray arrives from; V points back along the ray.
    const Vec3 g{p.x * h, p.y * h, 1.0};
    Vec3 n = (1.0 / std::sqrt(Dot(g, g))) * g;
    const Vec3 v = -1.0 * d;
    if (Dot(v, n) < 0.0) n = -1.0 * n;
    const double cosIncidence = Dot(v, n);
    const double eta = double(nPrev) / double(nNext);
    const double k = 1.0 - eta * eta * (1.0 - cosIncidence * cosIncidence);
    // Total internal reflection, grazing emergence included.
    if (!(k > 0.0)) return CrossingResult::TotallyReflected;
    const Vec3 refracted = (eta * cosIncidence - std::sqrt(k)) * n + (-eta) * v;
    const VectorT<T> direction(static_cast<T>(refracted.x), static_cast<T>(refracted.y),
                               static_cast<T>(refracted.z));
    if (!std::isfinite(direction.x) || !std::isfinite(direction.y) || !std::isfinite(direction.z) ||
        !IsFinite(at)) {
        return CrossingResult::Missed;
    }

    out.origin = at;
    out.direction = direction;
    hit = at;
    return CrossingResult::Refracted;
}

template CrossingResult RefractAspheric(const Asphere&, float, float, float, float, float, Ray,
                                        Ray&, Point&);
template CrossingResult RefractAspheric(const AsphereD&, double, double, double, double, double,
                                        RayD, RayD&, PointD&);

bool RefractAspheric(const LensElement& surface, Ray ray, Ray& out, Point& hit, float nPrev) {
    return RefractAspheric(surface.asphere, surface.radius, surface.vertexZ, surface.aperture,
                           nPrev, surface.refractiveIndex, ray, out,
                           hit) == CrossingResult::Refracted;
}
