#pragma once

#include <cmath>
#include <iosfwd>

// A direction or displacement in lens space, in single precision (mm).
struct Vector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vector() = default;
    Vector(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    // Euclidean length sqrt(x² + y² + z²).
    float Length() const { return std::sqrt(x * x + y * y + z * z); }

    // Each component multiplied by the factor.
    Vector operator*(float f) const { return Vector(x * f, y * f, z * f); }

    Vector operator-() const { return Vector(-x, -y, -z); }
    Vector operator-(const Vector& v) const { return Vector(x - v.x, y - v.y, z - v.z); }
};

// Factor first: the same result as v * f.
inline Vector operator*(float f, const Vector& v) { return v * f; }

inline float Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// v scaled by the reciprocal of its length, computed once. A zero vector gives non-finite
// components under ordinary float rules; callers that can meet one test for it first.
inline Vector Normalize(const Vector& v) {
    const float inv = 1.0f / v.Length();
    return Vector(v.x * inv, v.y * inv, v.z * inv);
}

std::ostream& operator<<(std::ostream& os, const Vector& v);
