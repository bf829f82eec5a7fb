#pragma once

#include <iosfwd>
#include <limits>

#include "geometry/point.h"
#include "geometry/vector.h"

// A half-line origin + t·direction, accepted for t in [tMin, tMax], in the scalar type T: `Ray`
// (float) for the viewer's trace, `RayD` (double) for the analyses'. The direction need not have
// unit length. aux is carried along for callers and never read by the lens code.
template <typename T>
struct RayT {
    static constexpr T kDefaultTMin = static_cast<T>(0.001);
    static constexpr T kDefaultTMax = std::numeric_limits<T>::max();

    PointT<T> origin;
    VectorT<T> direction;
    T tMin = kDefaultTMin;
    T tMax = kDefaultTMax;
    T aux = T(0);

    RayT() = default;
    RayT(const PointT<T>& o, const VectorT<T>& d) : origin(o), direction(d) {}

    // The point at parameter t: origin + t·direction, for any t.
    PointT<T> operator()(T t) const { return origin + direction * t; }
};

using Ray = RayT<float>;
using RayD = RayT<double>;

static_assert(Ray::kDefaultTMin == 0.001f, "the viewer's rays start 0.001 along their direction");

template <typename T>
std::ostream& operator<<(std::ostream& os, const RayT<T>& r);
