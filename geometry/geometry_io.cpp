// Stream output for the geometry types, so that a failed comparison prints numbers.
#include <ostream>

#include "geometry/point.h"
#include "geometry/ray.h"
#include "geometry/vector.h"

template <typename T>
std::ostream& operator<<(std::ostream& os, const VectorT<T>& v) {
    return os << "Vector(" << v.x << ", " << v.y << ", " << v.z << ")";
}

template <typename T>
std::ostream& operator<<(std::ostream& os, const PointT<T>& p) {
    return os << "Point(" << p.x << ", " << p.y << ", " << p.z << ")";
}

template <typename T>
std::ostream& operator<<(std::ostream& os, const RayT<T>& r) {
    // The origin and direction print through the two operators above, so the text nests:
    // Ray(Point(...), Vector(...), tMin ...). Precision is the stream's own; at the default six
    // digits, close values can print alike.
    return os << "Ray(" << r.origin << ", " << r.direction << ", tMin " << r.tMin << ", tMax "
              << r.tMax << ", aux " << r.aux << ")";
}

// The headers only declare these templates, so other files link against these instantiations.
// Printing another scalar type needs its own line here.
template std::ostream& operator<<(std::ostream&, const VectorT<float>&);
template std::ostream& operator<<(std::ostream&, const VectorT<double>&);
template std::ostream& operator<<(std::ostream&, const PointT<float>&);
template std::ostream& operator<<(std::ostream&, const PointT<double>&);
template std::ostream& operator<<(std::ostream&, const RayT<float>&);
template std::ostream& operator<<(std::ostream&, const RayT<double>&);
