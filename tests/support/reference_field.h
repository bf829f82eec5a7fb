#pragma once

// The image across the field, written for the tests only, in double precision and without any
// of the program's code: the paraxial image of an object plane, the five Seidel sums of a lens
// of spherical surfaces for a finite object and its third-order distortion and field curvature,
// the tangential and sagittal foci along a real chief ray by Coddington's equations, the area
// two circles share, the projected solid angle of the beam through a lens whose stop is its
// front row, integrated over the stop, and the MTF of an aberration-free circular aperture.

#include <cmath>
#include <cstddef>
#include <vector>

#include "tests/support/reference_optics.h"

namespace reference {

// The curvature 1/radius of a surface; 0 for a radius of 0 (a flat base). A radius of 1e8, the
// files' way of writing a plane, is the sphere it says, as the exact traces take it: its power is
// a few parts in 1e9 of a lens's, but a reference that called it flat would differ from the
// real rays' own paraxial limit by that much.
inline double Curvature(const Surface& s) { return s.radius == 0.0 ? 0.0 : 1.0 / s.radius; }

// A paraxial ray along the light (t = −z), height y and slope u = dy/dt, carried from the plane
// t through the surfaces in file order by n'u' = nu − y·c·(n' − n) and y += u·Δt; the stop and
// an air row bend nothing.
inline void ParaxialCarry(const std::vector<Surface>& lens, double& t, double& y, double& u,
                          double& n) {
    for (const Surface& s : lens) {
        const double ts = -s.vertexZ;
        y += u * (ts - t);
        t = ts;
        if (s.isStop || s.indexInFront == s.indexBehind) continue;
        const double c = Curvature(s);
        const double n2 = s.indexBehind;
        u = (n * u - y * c * (n2 - n)) / n2;
        n = n2;
    }
}

// The paraxial image of the plane z = objectZ and the lateral magnification to it, and the rear
// focal length, from a ray from the axial object point and one parallel to the axis.
struct ParaxialConjugate {
    double imageZ = 0.0;
    double magnification = 0.0;
    double focalLength = 0.0;
};

inline ParaxialConjugate ParaxialConjugateOf(const std::vector<Surface>& lens, double objectZ) {
    ParaxialConjugate result;
    double t = -objectZ, y = 0.0, u = 1e-3, n = 1.0;
    const double u0 = u;
    ParaxialCarry(lens, t, y, u, n);
    result.imageZ = -(t - y / u);
    result.magnification = u0 / u;  // in air on both sides
    double tp = -lens.front().vertexZ, yp = 1.0, up = 0.0, np = 1.0;
    ParaxialCarry(lens, tp, yp, up, np);
    result.focalLength = -1.0 / up;
    return result;
}

// The Seidel sums of a lens of spherical surfaces for the object plane z = objectZ, the stop as
// given and the object point objectHeight off the axis: with the paraxial marginal ray (from the
// axial object point to the stop's rim) and chief ray (from the object point through the stop's
// centre), A = n(u + yc) and Ā = n(ū + ȳc) at each surface and the Lagrange invariant
// H = n(ūy − uȳ): S_I = −ΣA²yΔ(u/n), S_II = −ΣAĀyΔ(u/n), S_III = −ΣĀ²yΔ(u/n),
// S_IV = −ΣH²cΔ(1/n), S_V = Σ(Ā/A)(S_III + S_IV) surface by surface.
struct SeidelSums {
    double s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0, s5 = 0.0;
    double lagrange = 0.0;        // H
    double imageIndex = 1.0;      // n'
    double marginalSlope = 0.0;   // u' behind the lens
    double paraxialImageZ = 0.0;  // the Gaussian image plane
    double imageHeight = 0.0;     // the paraxial chief ray's height there, η'
};

inline SeidelSums Seidel(const std::vector<Surface>& lens, double objectZ, double objectHeight) {
    const std::size_t stop = StopIndex(lens);
    // Heights at the stop for a unit slope from the axial object point, and for the object
    // point's rays of slope 0 and 1: the rays are linear in their start.
    auto stopHeight = [&](double y0, double u0) {
        std::vector<Surface> front(lens.begin(), lens.begin() + static_cast<std::ptrdiff_t>(stop));
        front.push_back(lens[stop]);
        double t = -objectZ, y = y0, u = u0, n = 1.0;
        ParaxialCarry(front, t, y, u, n);
        return y;
    };
    const double rim = lens[stop].aperture / 2;
    const double um = rim / stopHeight(0.0, 1.0);
    const double h0 = stopHeight(objectHeight, 0.0);
    const double uc = -h0 / (stopHeight(objectHeight, 1.0) - h0);

    SeidelSums sums;
    sums.lagrange = -um * objectHeight;  // n(ūy − uȳ) on the object plane, where y = 0
    const double h = sums.lagrange;
    // Both rays together, surface by surface.
    double t = -objectZ, y = 0.0, u = um, n = 1.0;
    double yc = objectHeight, ucur = uc;
    for (const Surface& s : lens) {
        const double ts = -s.vertexZ;
        y += u * (ts - t);
        yc += ucur * (ts - t);
        t = ts;
        if (s.isStop || s.indexInFront == s.indexBehind) continue;
        const double c = Curvature(s);
        const double n2 = s.indexBehind;
        const double u2 = (n * u - y * c * (n2 - n)) / n2;
        const double uc2 = (n * ucur - yc * c * (n2 - n)) / n2;
        const double a = n * (u + y * c);
        const double ab = n * (ucur + yc * c);
        const double du = u2 / n2 - u / n;
        const double dinv = 1.0 / n2 - 1.0 / n;
        const double s3 = -ab * ab * y * du;
        const double s4 = -h * h * c * dinv;
        sums.s1 += -a * a * y * du;
        sums.s2 += -a * ab * y * du;
        sums.s3 += s3;
        sums.s4 += s4;
        sums.s5 += ab / a * (s3 + s4);
        u = u2;
        ucur = uc2;
        n = n2;
    }
    sums.imageIndex = n;
    sums.marginalSlope = u;
    const double tImage = t - y / u;
    sums.paraxialImageZ = -tImage;
    sums.imageHeight = yc + ucur * (tImage - t);
    return sums;
}

// Third-order results from the sums, in the program's axes: the fractional distortion of the
// chief ray's image, −S_V/(2H); and the tangential, sagittal and Petzval foci along z from the
// Gaussian image plane (+ toward the lens), (3S_III + S_IV), (S_III + S_IV) and S_IV over
// 2n'u'². (The signs follow from the transverse aberration +(1/n'u')·∂W/∂ρ in these axes, as the
// positive singlet's Petzval field, which curves toward the lens, fixes.)
inline double ThirdOrderDistortion(const SeidelSums& s) { return -s.s5 / (2.0 * s.lagrange); }
inline double ThirdOrderTangentialShift(const SeidelSums& s) {
    return (3.0 * s.s3 + s.s4) / (2.0 * s.imageIndex * s.marginalSlope * s.marginalSlope);
}
inline double ThirdOrderSagittalShift(const SeidelSums& s) {
    return (s.s3 + s.s4) / (2.0 * s.imageIndex * s.marginalSlope * s.marginalSlope);
}
inline double ThirdOrderPetzvalShift(const SeidelSums& s) {
    return s.s4 / (2.0 * s.imageIndex * s.marginalSlope * s.marginalSlope);
}

// The tangential and sagittal foci of a thin pencil about a real meridional ray, by Coddington's
// equations surface by surface: n'/s' − n/s = Φ and n'cos²I'/t' − n·cos²I/t = Φ, with the oblique
// power Φ = (n'cos I' − n·cos I)/R at the point where the ray meets the surface (R positive when
// its centre lies ahead along the light), s and t measured along the ray from that point, and
// carried from one surface to the next by the distance between the two points. The ray starts
// at the object point, where both foci are. Spherical surfaces only. z of the two foci.
struct CoddingtonFoci {
    bool traced = false;
    double tangentialZ = 0.0;
    double sagittalZ = 0.0;
};

inline CoddingtonFoci Coddington(const std::vector<Surface>& lens, MeridionalRay ray) {
    CoddingtonFoci foci;
    double s = 0.0, t = 0.0;  // the foci along the ray from its last point (the object: 0)
    double n = 1.0;
    for (const Surface& surface : lens) {
        if (surface.isStop || surface.indexInFront == surface.indexBehind) continue;
        const MeridionalRay before = ray;
        if (!RefractAt(surface, surface.indexInFront, surface.indexBehind, ray)) return foci;
        const double distance = std::hypot(ray.y - before.y, ray.z - before.z);
        s -= distance;
        t -= distance;
        const double n2 = surface.indexBehind;
        double cosI = 1.0, cosI2 = 1.0, power = 0.0;
        if (surface.radius != 0.0) {
            const double centreZ = surface.vertexZ - surface.radius;
            const double ny = ray.y / surface.radius;
            const double nz = (ray.z - centreZ) / surface.radius;
            cosI = std::fabs(before.dy * ny + before.dz * nz);
            cosI2 = std::fabs(ray.dy * ny + ray.dz * nz);
            power = (n2 * cosI2 - n * cosI) / surface.radius;
        } else {
            cosI = std::fabs(before.dz);
            cosI2 = std::fabs(ray.dz);
        }
        s = n2 / (n / s + power);
        t = n2 * cosI2 * cosI2 / (n * cosI * cosI / t + power);
        n = n2;
    }
    foci.traced = true;
    foci.tangentialZ = ray.z + t * ray.dz;
    foci.sagittalZ = ray.z + s * ray.dz;
    return foci;
}

// The area that two discs of radii a and b, their centres d apart, have in common.
inline double DiscOverlap(double a, double b, double d) {
    if (d >= a + b) return 0.0;
    if (d <= std::fabs(a - b)) return kPi * std::fmin(a, b) * std::fmin(a, b);
    const double alpha = std::acos((d * d + a * a - b * b) / (2.0 * d * a));
    const double beta = std::acos((d * d + b * b - a * a) / (2.0 * d * b));
    return a * a * (alpha - std::sin(2.0 * alpha) / 2.0) +
           b * b * (beta - std::sin(2.0 * beta) / 2.0);
}

// The projected solid angle at the film point (0, filmY, filmZ) of the straight lines from it
// through a disc of radius stopRadius on the plane stopZ that also cross the plane rimZ within
// rimRadius of the axis: ∫∫ D²/ρ⁴ dA over the disc's points that pass, ρ their distance from the
// film point and D = |stopZ − filmZ| (the solid angle of an area element, cos θ·dA/ρ², times
// the cosine θ of its direction to the film's normal). Integrated over the disc in polar
// coordinates by the midpoint rule, rings × spokes points.
inline double ConeProjectedSolidAngle(double filmY, double filmZ, double stopZ, double stopRadius,
                                      double rimZ, double rimRadius, int rings, int spokes) {
    const double d = std::fabs(stopZ - filmZ);
    const double k = (rimZ - filmZ) / (stopZ - filmZ);  // from the film point to the rim's plane
    const double dr = stopRadius / rings, dphi = 2 * kPi / spokes;
    double sum = 0.0;
    for (int i = 0; i < rings; ++i) {
        const double rho = (i + 0.5) * dr;
        for (int j = 0; j < spokes; ++j) {
            const double phi = (j + 0.5) * dphi;
            const double x = rho * std::cos(phi), y = rho * std::sin(phi);
            if (std::hypot(k * x, filmY + k * (y - filmY)) > rimRadius) continue;
            const double r2 = x * x + (y - filmY) * (y - filmY) + d * d;
            sum += d * d / (r2 * r2) * rho * dr * dphi;
        }
    }
    return sum;
}

// The MTF of an aberration-free circular aperture in incoherent light at ν lp/mm for a beam of
// f-number N at wavelength λ mm: (2/π)(φ − cos φ sin φ), φ = acos(ν λ N); 0 from the cut-off on.
inline double DiffractionFormula(double lpmm, double fNumber, double wavelengthMm) {
    const double s = lpmm * wavelengthMm * fNumber;
    if (s >= 1.0) return 0.0;
    const double phi = std::acos(s);
    return 2.0 / kPi * (phi - std::cos(phi) * std::sin(phi));
}

}  // namespace reference
