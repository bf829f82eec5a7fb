#pragma once

#include <cmath>
#include <iosfwd>

#include "geometry/vector.h"

// A position in lens space, in single precision (mm). z is the optical axis.
struct Point {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Point() = default;
    Point(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    // The point displaced by v, component by component.
    Point operator+(const Vector& v) const { return Point(x + v.x, y + v.y, z + v.z); }

    // The vector from p to this point.
    Vector operator-(const Point& p) const { return Vector(x - p.x, y - p.y, z - p.z); }
};

// True when no coordinate is infinite or not a number.
inline bool IsFinite(const Point& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

std::ostream& operator<<(std::ostream& os, const Point& p);
