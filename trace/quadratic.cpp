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
    // q is 0 only when b and c are both 0: a·t² = 0 has the double root 0, which c / q would
    // turn into 0 / 0.
    float r1 = q != 0.0f ? c / q : r0;
    if (r1 < r0) std::swap(r0, r1);
    t0 = r0;
    t1 = r1;
    return true;
}
