#pragma once

// Real roots of a·t² + b·t + c = 0 for a ≠ 0, written as t0 ≤ t1 (equal for a double root).
// Returns false, writing nothing, when there is no real root.
bool SolveQuadratic(float a, float b, float c, float& t0, float& t1);
