// Intersection of a ray with one spherical surface and Snell refraction into the medium behind.
#include <cmath>

#include "lens/lens_element.h"
#include "trace/quadratic.h"
#include "trace/sphere_refract.h"

template <typename T>
CrossingResult RefractSphere(T radius, T vertexZ, T aperture, T nPrev, T nNext, RayT<T> ray,
                             RayT<T>& out, PointT<T>& hit) {
    using P = PointT<T>;
    using V = VectorT<T>;
    const P& o = ray.origin;
    const V& d = ray.direction;
    // A direction of zero length names no line to intersect. A surface of radius 0 shrinks to
    // its vertex: a ray misses it, or its line passes through the vertex, where there is no
    // normal to refract about.
    if (!(Dot(d, d) > T(0)) || radius == T(0)) return CrossingResult::Missed;

    // An origin much farther from the surface than its radius (an object point far in front of
    // the lens) makes the discriminant the small difference of two huge squares, which in
    // single precision moves the hit by millimetres. Solve instead from the point where the ray
    // meets the vertex plane, a point near the sphere; t is still measured from the origin.
    // A ray nearly perpendicular to the axis meets that plane far out, farther from the sphere
    // than it started: it keeps its origin.
    const T centreZ = vertexZ - radius;
    const P centre(T(0), T(0), centreZ);
    P start = o;
    T advance = T(0);
    const T offset = o.z - vertexZ;
    if (std::fabs(offset) > std::fabs(radius) && d.z != T(0)) {
        const T toPlane = -offset / d.z;
        const P onPlane = ray(toPlane);
        const T reach = std::fabs(radius);
        if (std::fabs((onPlane - centre).Length() - reach) <
            std::fabs((o - centre).Length() - reach)) {
            advance = toPlane;
            start = onPlane;
        }
    }

    // Work with the centre of curvature C = (0, 0, vertexZ - radius) at the origin.
    const RayT<T> shifted(P(start.x, start.y, start.z - centreZ), d);
    const V oc = shifted.origin - P();

    // The constant term |oc|² - r², formed from the start's offset w from the vertex as
    // x² + y² + w·(w + 2r): the same value without subtracting two numbers near r². For the
    // radius 1e8 that lens files use for flat surfaces, the direct difference of two values near
    // 1e16 in single precision would move the surface by millimetres.
    const T w = start.z - vertexZ;
    const T c = start.x * start.x + start.y * start.y + w * (w + T(2) * radius);
    T t0 = T(0);
    T t1 = T(0);
    if (!SolveQuadratic(Dot(d, d), T(2) * Dot(d, oc), c, t0, t1)) return CrossingResult::Missed;

    // Take the intersection on the half of the sphere that holds the vertex.
    const bool towardPlusZ = ray(T(1)).z > o.z;
    const bool positiveRadius = radius >= T(0);
    const T tLocal = towardPlusZ == positiveRadius ? t1 : t0;
    const T t = advance + tLocal;
    if (!(t >= ray.tMin && t <= ray.tMax)) return CrossingResult::Missed;

    const P p = start + d * tLocal;
    if (std::sqrt(p.x * p.x + p.y * p.y) > aperture * T(0.5)) {
        return CrossingResult::OutsideAperture;
    }

    V n = Normalize(shifted(tLocal) - P());
    const V v = Normalize(o - p);
    if (Dot(v, n) < T(0)) n = -n;
    const T cosIncidence = Dot(v, n);

    // Snell's law in vector form, eta = n1 / n2.
    const T eta = nPrev / nNext;
    const T k = T(1) - eta * eta * (T(1) - cosIncidence * cosIncidence);
    // Total internal reflection, grazing emergence (k = 0) included. k is not a number when the
    // hit is the ray's own origin (a ray starting on the surface with tMin 0): there is then no
    // direction of incidence, and the ray is refused rather than given a NaN direction.
    if (!(k > T(0))) return CrossingResult::TotallyReflected;

    out.origin = p;
    out.direction = (eta * cosIncidence - std::sqrt(k)) * n - eta * v;
    hit = p;
    return CrossingResult::Refracted;
}

template CrossingResult RefractSphere(float, float, float, float, float, Ray, Ray&, Point&);
template CrossingResult RefractSphere(double, double, double, double, double, RayD, RayD&, PointD&);

bool LensElement::Refract(Ray ray, Ray& out, Point& hit, float nPrev) const {
    return RefractSphere(radius, vertexZ, aperture, nPrev, refractiveIndex, ray, out, hit) ==
           CrossingResult::Refracted;
}
