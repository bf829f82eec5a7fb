#include "trace/quadratic.h"

#include <cmath>
#include <utility>

bool SolveQuadratic(float a, float b, float c, float& t0, float& t1) {
    const float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f) return false;
    // The cancellation-free form: q never subtracts two numbers of nearly equal size.
    const float root = std::sqrt(disc);
    const float q = b < 0.0f ? -0.5f * (b - root) : -0.5f * (b + root);
    float r0 = q / a;
    float r1 = c / q;
    if (r1 < r0) std::swap(r0, r1);
    t0 = r0;
    t1 = r1;
    return true;
}
