#pragma once

#include <array>

// The aspheric part of a surface: a conic constant k and even polynomial terms, in the sag form
//   sag(r) = c·r² / (1 + sqrt(1 − (1 + k)·c²·r²)) + A2·r² + A4·r⁴ + … + A16·r¹⁶,
// c the curvature 1/radius, r the height. The sag is measured from the vertex along the
// direction of the light, which in this program travels from the object (+z) toward the film
// (−z): the surface point at height r lies at z = vertexZ − sag(r). With k = 0 and every term 0
// the surface is the element's sphere. Held in float by the lens (`Asphere`) and in double by
// the analyses' view of it (`AsphereD`); the sag is evaluated in double either way.
template <typename T>
struct AsphereT {
    static constexpr int kTermCount = 8;

    T conic = T(0);
    // terms[i] multiplies r^(2i + 2): A2, A4, A6, …, A16.
    std::array<T, kTermCount> terms{};

    AsphereT() = default;
    // The same terms in another precision, each converted (rounded to nearest).
    template <typename U>
    explicit AsphereT(const AsphereT<U>& a) : conic(static_cast<T>(a.conic)) {
        for (int i = 0; i < kTermCount; ++i) terms[i] = static_cast<T>(a.terms[i]);
    }

    // True when the surface is its base sphere (k = 0, every term 0); such a surface is traced
    // and drawn exactly as a sphere.
    bool IsSphere() const;
};

using Asphere = AsphereT<float>;
using AsphereD = AsphereT<double>;

// The curvature 1 / radius of a surface, in double; a radius of 0 gives a flat base (0).
template <typename T>
double AsphereCurvature(T radius);

// The sag and its slope factor h = sag′(r) / r at squared height rho2 (so that the surface's
// gradient is (x·h, y·h, 1)). False, writing nothing, where the conic is not defined
// (1 − (1 + k)·c²·r² < 0), or where its slope is infinite (= 0) when `slope` is asked for.
template <typename T>
bool AsphereSag(double curvature, const AsphereT<T>& asphere, double rho2, double& sag);
template <typename T>
bool AsphereSagAndSlope(double curvature, const AsphereT<T>& asphere, double rho2, double& sag,
                        double& slope);
