#pragma once

#include <array>

// The aspheric part of a surface: a conic constant k and even polynomial terms, in the sag form
//   sag(r) = c·r² / (1 + sqrt(1 − (1 + k)·c²·r²)) + A2·r² + A4·r⁴ + … + A16·r¹⁶,
// c the curvature 1/radius, r the height. The sag is measured from the vertex along the
// direction of the light, which in this program travels from the object (+z) toward the film
// (−z): the surface point at height r lies at z = vertexZ − sag(r). With k = 0 and every term 0
// the surface is the element's sphere.
struct Asphere {
    static constexpr int kTermCount = 8;

    float conic = 0.0f;
    // terms[i] multiplies r^(2i + 2): A2, A4, A6, …, A16.
    std::array<float, kTermCount> terms{};

    // True when the surface is its base sphere (k = 0, every term 0); such a surface is traced
    // and drawn exactly as a sphere.
    bool IsSphere() const;
};

// The curvature 1 / radius of a surface, in double; a radius of 0 gives a flat base (0).
double AsphereCurvature(float radius);

// The sag and its slope factor h = sag′(r) / r at squared height rho2 (so that the surface's
// gradient is (x·h, y·h, 1)). False, writing nothing, where the conic is not defined
// (1 − (1 + k)·c²·r² < 0), or where its slope is infinite (= 0) when `slope` is asked for.
bool AsphereSag(double curvature, const Asphere& asphere, double rho2, double& sag);
bool AsphereSagAndSlope(double curvature, const Asphere& asphere, double rho2, double& sag,
                        double& slope);
