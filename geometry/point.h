#pragma once

#include <cmath>
#include <iosfwd>

#include "geometry/vector.h"

// A position in lens space (mm), in the scalar type T: `Point` (float) for the viewer's trace,
// `PointD` (double) for the analyses'. z is the optical axis.
template <typename T>
struct PointT {
    T x = T(0);
    T y = T(0);
    T z = T(0);

    PointT() = default;
    PointT(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
    // The same point in another precision, each coordinate converted (rounded to nearest).
    template <typename U>
    explicit PointT(const PointT<U>& p)
        : x(static_cast<T>(p.x)), y(static_cast<T>(p.y)), z(static_cast<T>(p.z)) {}

    // The point displaced by v, component by component.
    PointT operator+(const VectorT<T>& v) const { return PointT(x + v.x, y + v.y, z + v.z); }

    // The vector from p to this point.
    VectorT<T> operator-(const PointT& p) const { return VectorT<T>(x - p.x, y - p.y, z - p.z); }
};

using Point = PointT<float>;
using PointD = PointT<double>;

// True when no coordinate is infinite or not a number.
template <typename T>
bool IsFinite(const PointT<T>& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

template <typename T>
std::ostream& operator<<(std::ostream& os, const PointT<T>& p);
