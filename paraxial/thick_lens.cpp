// The thick-lens model: a ray from the image side runs to the nearer principal plane, crosses
// to the other at the same height and leaves toward the Gaussian conjugate of its origin.
#include <cmath>

#include "lens/lens_system.h"

bool LensSystem::TraceThick(Ray ray, Ray& out, RayPath& path) const {
    const float f = frontFocalZ;
    const float p = frontPrincipalZ;
    const float pRear = rearPrincipalZ;
    const Point& o = ray.origin;

    path.push_back(o);
    const float d0 = o.z - pRear;  // origin measured from P'

    const float nearerPlane = std::fabs(o.z - pRear) <= std::fabs(o.z - p) ? pRear : p;
    const Point q = ray(std::fabs((o.z - nearerPlane) / ray.direction.z));
    path.push_back(q);
    const Point r(q.x, q.y, q.z + std::fabs(p - pRear));
    path.push_back(r);

    // Conjugate point by 1/s + 1/s' = 1/f with f = F - P on both sides; m is the magnification.
    const float g = 1.0f / (f - p);
    const float delta = p - pRear;
    const float m = 1.0f / (d0 * g + 1.0f);
    const Point image(m * o.x, m * o.y, m * (delta + d0 * (g * delta + 1.0f)) + pRear);

    const Vector toImage = image - r;
    out.origin = r;
    out.direction = toImage * (1.0f / toImage.Length());
    path.push_back(image);
    return true;
}
