#include "trace/asphere_refract.h"

#include <cmath>

#include "lens/asphere.h"

namespace {

struct Vec3 {
    double x, y, z;
};

Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator*(double f, const Vec3& v) { return {f * v.x, f * v.y, f * v.z}; }
double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Newton steps allowed per start; a converging start needs a handful.
constexpr int kNewtonSteps = 40;

// The surface around its vertex: coordinates x, y and w = z − vertexZ, where the surface is
// F(x, y, w) = sag(x² + y²) + w = 0 and its gradient (x·h, y·h, 1), h the sag's slope factor.
struct Surface {
    double c;
    const Asphere& asphere;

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
// solution (the crossing in the vertex's sense).
bool Newton(const Surface& s, const Vec3& start, const Vec3& d, double tau, double sense,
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

// The crossing of the line start + τ·d with the conic's vertex sheet in the given sense, from
//   c·(x² + y²) + 2·w + (1 + k)·c·w² = 0,
// the conic's sag equation multiplied out (w = −sag). False when there is none.
bool ConicCrossing(const Surface& s, const Vec3& p, const Vec3& d, double sense, double& tau) {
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

bool RefractAspheric(const LensElement& surface, Ray ray, Ray& out, Point& hit, float nPrev) {
    const Vector& dv = ray.direction;
    const double length =
        std::sqrt(double(dv.x) * dv.x + double(dv.y) * dv.y + double(dv.z) * dv.z);
    if (!(length > 0.0) || !std::isfinite(length)) return false;
    const Vec3 d{dv.x / length, dv.y / length, dv.z / length};
    const Vec3 o{ray.origin.x, ray.origin.y, double(ray.origin.z) - double(surface.vertexZ)};
    if (!std::isfinite(o.x) || !std::isfinite(o.y) || !std::isfinite(o.z)) return false;

    // Start from the vertex plane unless the ray runs nearly across the axis, so that the hit is
    // a short way along the line from its start; lengths are along the unit direction.
    double advance = 0.0;
    if (std::fabs(d.z) > 1e-3) advance = -o.z / d.z;
    Vec3 start = o + advance * d;
    if (advance != 0.0) start.z = 0.0;

    // The crossing taken is the one in the sense of a ray of this direction of travel at the
    // vertex, where the gradient is +z.
    const bool towardPlusZ = ray(1.0f).z > ray.origin.z;
    const double sense = towardPlusZ ? 1.0 : -1.0;

    const Surface s{AsphereCurvature(surface.radius), surface.asphere};
    double tau = 0.0;
    double h = 0.0;
    double conicStart = 0.0;
    bool solved = ConicCrossing(s, start, d, sense, conicStart) &&
                  Newton(s, start, d, conicStart, sense, tau, h);
    if (!solved && advance != 0.0) solved = Newton(s, start, d, 0.0, sense, tau, h);
    if (!solved) return false;

    const double along = advance + tau;  // from the origin, along the unit direction
    const double t = along / length;     // in the ray's own parameter
    if (!(t >= double(ray.tMin) && t <= double(ray.tMax))) return false;

    const Vec3 p = start + tau * d;
    const Point at(static_cast<float>(p.x), static_cast<float>(p.y),
                   static_cast<float>(p.z + double(surface.vertexZ)));
    if (std::sqrt(at.x * at.x + at.y * at.y) > surface.aperture * 0.5f) return false;

    // The true normal, turned toward the side the ray arrives from; V points back along the ray.
    const Vec3 g{p.x * h, p.y * h, 1.0};
    Vec3 n = (1.0 / std::sqrt(Dot(g, g))) * g;
    const Vec3 v = -1.0 * d;
    if (Dot(v, n) < 0.0) n = -1.0 * n;
    const double cosIncidence = Dot(v, n);
    const double eta = double(nPrev) / double(surface.refractiveIndex);
    const double k = 1.0 - eta * eta * (1.0 - cosIncidence * cosIncidence);
    if (!(k > 0.0)) return false;  // total internal reflection, grazing emergence included
    const Vec3 refracted = (eta * cosIncidence - std::sqrt(k)) * n + (-eta) * v;
    const Vector direction(static_cast<float>(refracted.x), static_cast<float>(refracted.y),
                           static_cast<float>(refracted.z));
    if (!std::isfinite(direction.x) || !std::isfinite(direction.y) || !std::isfinite(direction.z) ||
        !IsFinite(at)) {
        return false;
    }

    out.origin = at;
    out.direction = direction;
    hit = at;
    return true;
}
