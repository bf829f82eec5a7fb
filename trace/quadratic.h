#pragma once

#include <cmath>
#include <utility>

// Real roots of a·t² + b·t + c = 0 for a ≠ 0, written as t0 ≤ t1 (equal for a double root), in
// the scalar type of the trace that asks. Returns false, writing nothing, when there is no real
// root.
template <typename T>
bool SolveQuadratic(T a, T b, T c, T& t0, T& t1) {
    const T disc = b * b - T(4) * a * c;
    if (disc < T(0)) return false;
    // The cancellation-free form: q never subtracts two numbers of nearly equal size.
    const T root = std::sqrt(disc);
    const T q = b < T(0) ? T(-0.5) * (b - root) : T(-0.5) * (b + root);
    T r0 = q / a;
    // q is 0 only when b and c are both 0: a·t² = 0 has the double root 0, which c / q would
    // turn into 0 / 0.
    T r1 = q != T(0) ? c / q : r0;
    if (r1 < r0) std::swap(r0, r1);
    t0 = r0;
    t1 = r1;
    return true;
}
