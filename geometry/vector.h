#pragma once

#include <cmath>
#include <iosfwd>

// A direction or displacement in lens space (mm), in the scalar type T: float for the viewer's
// trace (`Vector`), double for the analyses' trace (`VectorD`). Both run the same code.
template <typename T>
struct VectorT {
    T x = T(0);
    T y = T(0);
    T z = T(0);

    VectorT() = default;
    VectorT(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
    // The same vector in another precision, each component converted (rounded to nearest).
    template <typename U>
    explicit VectorT(const VectorT<U>& v)
        : x(static_cast<T>(v.x)), y(static_cast<T>(v.y)), z(static_cast<T>(v.z)) {}

    // Euclidean length sqrt(x² + y² + z²).
    T Length() const { return std::sqrt(x * x + y * y + z * z); }

    // Each component multiplied by the factor.
    VectorT operator*(T f) const { return VectorT(x * f, y * f, z * f); }

    VectorT operator-() const { return VectorT(-x, -y, -z); }
    VectorT operator-(const VectorT& v) const { return VectorT(x - v.x, y - v.y, z - v.z); }

    // Factor first: the same result as v * f.
    friend VectorT operator*(T f, const VectorT& v) { return v * f; }
};

using Vector = VectorT<float>;
using VectorD = VectorT<double>;

template <typename T>
T Dot(const VectorT<T>& a, const VectorT<T>& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// v scaled by the reciprocal of its length, computed once. A zero vector gives non-finite
// components under ordinary floating-point rules; callers that can meet one test for it first.
template <typename T>
VectorT<T> Normalize(const VectorT<T>& v) {
    const T inv = T(1) / v.Length();
    return VectorT<T>(v.x * inv, v.y * inv, v.z * inv);
}

template <typename T>
std::ostream& operator<<(std::ostream& os, const VectorT<T>& v);
