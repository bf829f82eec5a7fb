#pragma once

#include <cfloat>
#include <iosfwd>

#include "geometry/point.h"
#include "geometry/vector.h"

// A half-line origin + t·direction, accepted for t in [tMin, tMax]. The direction need not
// have unit length. aux is carried along for callers and never read by the lens code.
struct Ray {
    static constexpr float kDefaultTMin = 0.001f;
    static constexpr float kDefaultTMax = FLT_MAX;

    Point origin;
    Vector direction;
    float tMin = kDefaultTMin;
    float tMax = kDefaultTMax;
    float aux = 0.0f;

    Ray() = default;
    Ray(const Point& o, const Vector& d) : origin(o), direction(d) {}

    // The point at parameter t: origin + t·direction, for any t.
    Point operator()(float t) const { return origin + direction * t; }
};

std::ostream& operator<<(std::ostream& os, const Ray& r);
