// Intersection of a ray with one spherical surface and Snell refraction into the medium behind.
#include <cmath>

#include "lens/lens_element.h"
#include "trace/quadratic.h"

bool LensElement::Refract(Ray ray, Ray& out, Point& hit, float nPrev) const {
    const Point& o = ray.origin;
    const Vector& d = ray.direction;
    // A direction of zero length names no line to intersect. A surface of radius 0 shrinks to
    // its vertex: a ray misses it, or its line passes through the vertex, where there is no
    // normal to refract about.
    if (!(Dot(d, d) > 0.0f) || radius == 0.0f) return false;

    // An origin much farther from the surface than its radius (an object point far in front of
    // the lens) makes the discriminant the small difference of two huge squares, which in
    // single precision moves the hit by millimetres. Solve instead from the point where the ray
    // meets the vertex plane, a point near the sphere; t is still measured from the origin.
    // A ray nearly perpendicular to the axis meets that plane far out, farther from the sphere
    // than it started: it keeps its origin.
    const float centreZ = vertexZ - radius;
    const Point centre(0.0f, 0.0f, centreZ);
    Point start = o;
    float advance = 0.0f;
    const float offset = o.z - vertexZ;
    if (std::fabs(offset) > std::fabs(radius) && d.z != 0.0f) {
        const float toPlane = -offset / d.z;
        const Point onPlane = ray(toPlane);
        const float reach = std::fabs(radius);
        if (std::fabs((onPlane - centre).Length() - reach) <
            std::fabs((o - centre).Length() - reach)) {
            advance = toPlane;
            start = onPlane;
        }
    }

    // Work with the centre of curvature C = (0, 0, vertexZ - radius) at the origin.
    const Ray shifted(Point(start.x, start.y, start.z - centreZ), d);
    const Vector oc = shifted.origin - Point();

    // The constant term |oc|² - r², formed from the start's offset w from the vertex as
    // x² + y² + w·(w + 2r): the same value without subtracting two numbers near r². For the
    // radius 1e8 that lens files use for flat surfaces, the direct difference of two values near
    // 1e16 in single precision would move the surface by millimetres.
    const float w = start.z - vertexZ;
    const float c = start.x * start.x + start.y * start.y + w * (w + 2.0f * radius);
    float t0 = 0.0f;
    float t1 = 0.0f;
    if (!SolveQuadratic(Dot(d, d), 2.0f * Dot(d, oc), c, t0, t1)) return false;

    // Take the intersection on the half of the sphere that holds the vertex.
    const bool towardPlusZ = ray(1.0f).z > o.z;
    const bool positiveRadius = radius >= 0.0f;
    const float tLocal = towardPlusZ == positiveRadius ? t1 : t0;
    const float t = advance + tLocal;
    if (!(t >= ray.tMin && t <= ray.tMax)) return false;

    const Point p = start + d * tLocal;
    if (std::sqrt(p.x * p.x + p.y * p.y) > aperture * 0.5f) return false;

    Vector n = Normalize(shifted(tLocal) - Point());
    const Vector v = Normalize(o - p);
    if (Dot(v, n) < 0.0f) n = -n;
    const float cosIncidence = Dot(v, n);

    // Snell's law in vector form, eta = n1 / n2.
    const float eta = nPrev / refractiveIndex;
    const float k = 1.0f - eta * eta * (1.0f - cosIncidence * cosIncidence);
    // Total internal reflection, grazing emergence (k = 0) included. k is not a number when the
    // hit is the ray's own origin (a ray starting on the surface with tMin 0): there is then no
    // direction of incidence, and the ray is refused rather than given a NaN direction.
    if (!(k > 0.0f)) return false;

    out.origin = p;
    out.direction = (eta * cosIncidence - std::sqrt(k)) * n - eta * v;
    hit = p;
    return true;
}
