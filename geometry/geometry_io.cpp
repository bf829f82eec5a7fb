// Stream output for the geometry types, so that a failed comparison prints numbers.
#include <ostream>

#include "geometry/point.h"
#include "geometry/ray.h"
#include "geometry/vector.h"

std::ostream& operator<<(std::ostream& os, const Vector& v) {
    return os << "Vector(" << v.x << ", " << v.y << ", " << v.z << ")";
}

std::ostream& operator<<(std::ostream& os, const Point& p) {
    return os << "Point(" << p.x << ", " << p.y << ", " << p.z << ")";
}

std::ostream& operator<<(std::ostream& os, const Ray& r) {
    return os << "Ray(" << r.origin << ", " << r.direction << ", tMin " << r.tMin << ", tMax "
              << r.tMax << ", aux " << r.aux << ")";
}
