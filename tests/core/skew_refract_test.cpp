// The surface physics shared by both traces on skew rays (out of every plane through the axis):
// where RefractSphere and RefractAspheric meet a surface and where they send the ray, in double
// and in single precision, against the long-double reference of tests/support/reference_skew.h
// (spheres solved in closed form, aspheres by scanning and bisection, Snell's law by angles).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "geometry/ray.h"
#include "lens/asphere.h"
#include "tests/support/reference_skew.h"
#include "trace/surface_crossing.h"

namespace {

struct SurfaceCase {
    const char* name;
    double radius;
    double conic;
    std::vector<double> even;  // A4, A6, ...
    double aperture;
};

const SurfaceCase kSurfaces[] = {
    {"convex sphere", 40.0, 0.0, {}, 50.0},
    {"concave sphere", -25.0, 0.0, {}, 40.0},
    {"steep sphere", 12.0, 0.0, {}, 22.0},
    {"flat, as files write it", 1e8, 0.0, {}, 60.0},
    {"oblate ellipsoid", 30.0, 0.8, {}, 40.0},
    {"hyperboloid with terms", 20.0, -2.25, {2e-5, -3e-8, 1e-10}, 24.0},
    {"concave oblate with terms", -15.0, 0.3, {-1e-4, 2e-7}, 20.0},
    {"flat base with terms", 0.0, 0.0, {1e-4, -2e-7}, 20.0},
};

struct RayCase {
    const char* name;
    double x, y, offset;  // origin, offset from the vertex plane
    double dx, dy, dz;    // direction, not normalised
};

const RayCase kRays[] = {
    {"skew from the front", 3.0, -2.0, 30.0, 0.05, 0.08, -1.0},
    {"skew, crossing the meridian", -6.0, 4.0, 20.0, 0.25, -0.1, -1.0},
    {"skew near the rim", 6.5, 5.5, 10.0, 0.01, -0.01, -1.0},
    {"skew from far away", 4000.0, -3000.0, 100000.0, -0.04, 0.03, -1.0},
    {"skew from behind, toward +z", -2.0, -3.0, -25.0, 0.06, 0.1, 1.0},
    {"steep skew", 1.0, 1.0, 8.0, -0.5, 0.4, -1.0},
    {"skew beyond every clear aperture", 25.0, -25.0, 30.0, 0.01, 0.02, -1.0},
};

reference::Surface ReferenceSurface(const SurfaceCase& s, double vertexZ, double nFront,
                                    double nBehind) {
    reference::Surface r;
    r.radius = s.radius == 0.0 ? 1e300 : s.radius;  // a flat base
    r.vertexZ = vertexZ;
    r.aperture = s.aperture;
    r.indexInFront = nFront;
    r.indexBehind = nBehind;
    r.aspheric = s.conic != 0.0 || !s.even.empty();
    r.conic = s.conic;
    r.even = s.even;
    return r;
}

template <typename T>
AsphereT<T> AsphereOf(const SurfaceCase& s) {
    AsphereT<T> a;
    a.conic = static_cast<T>(s.conic);
    for (std::size_t i = 0; i < s.even.size(); ++i) a.terms[i + 1] = static_cast<T>(s.even[i]);
    return a;
}

// The shared crossing in precision T, for the ray given in double.
template <typename T>
CrossingResult Cross(const SurfaceCase& s, double vertexZ, double n1, double n2, const RayD& ray,
                     RayT<T>& out, PointT<T>& hit) {
    const AsphereT<T> asphere = AsphereOf<T>(s);
    const RayT<T> r(PointT<T>(ray.origin), VectorT<T>(ray.direction));
    return RefractAtSurface<T>(!asphere.IsSphere(), asphere, static_cast<T>(s.radius),
                               static_cast<T>(vertexZ), static_cast<T>(s.aperture),
                               static_cast<T>(n1), static_cast<T>(n2), r, out, hit);
}

}  // namespace

// Every surface with every skew ray, into glass of index 1.62 (out of it for the rays from
// behind): the same verdict as the reference; in double the hit within 1e-9 mm and the
// direction within 1e-10 (1e-9 for aspheres, whose reference normal is a numerical derivative);
// in float the same verdict and agreement to single precision.
TEST(SkewRefract, BothPrecisionsAgreeWithTheReferenceOnSkewRays) {
    const double vertexZ = -7.25;
    int hits = 0, misses = 0;
    for (const SurfaceCase& s : kSurfaces) {
        SCOPED_TRACE(s.name);
        for (const RayCase& c : kRays) {
            SCOPED_TRACE(c.name);
            const bool fromBehind = c.dz > 0.0;
            const double n1 = fromBehind ? 1.62 : 1.0;
            const double n2 = fromBehind ? 1.0 : 1.62;
            const RayD ray(PointD(c.x, c.y, vertexZ + c.offset), VectorD(c.dx, c.dy, c.dz));

            const reference::Surface ref = ReferenceSurface(s, vertexZ, n1, n2);
            const reference::V3 p{c.x, c.y, vertexZ + c.offset};
            const reference::V3 d = reference::Unit({c.dx, c.dy, c.dz});
            std::vector<reference::Surface> one = {ref};
            // Traced as a one-row lens from the side the ray comes from.
            one[0].indexInFront = n1;
            one[0].indexBehind = n2;
            const reference::SkewResult expected = reference::TraceSkew(one, p, d);

            RayD out;
            PointD hit;
            const bool passes = Cross<double>(s, vertexZ, n1, n2, ray, out, hit) ==
                                CrossingResult::Refracted;
            Ray outF;
            Point hitF;
            const bool passesF =
                Cross<float>(s, vertexZ, n1, n2, ray, outF, hitF) == CrossingResult::Refracted;
            ASSERT_EQ(passes, expected.passed);
            ASSERT_EQ(passesF, expected.passed);
            if (!passes) {
                ++misses;
                continue;
            }
            ++hits;
            const double reach = 1.0 + std::fabs(c.offset) * 1e-5;  // far origins cost digits
            EXPECT_NEAR(hit.x, double(expected.p.x), 1e-9 * reach);
            EXPECT_NEAR(hit.y, double(expected.p.y), 1e-9 * reach);
            EXPECT_NEAR(hit.z, double(expected.p.z), 1e-9 * reach);
            const double turn = ref.aspheric ? 1e-9 : 1e-10;
            EXPECT_NEAR(out.direction.x, double(expected.d.x), turn * reach);
            EXPECT_NEAR(out.direction.y, double(expected.d.y), turn * reach);
            EXPECT_NEAR(out.direction.z, double(expected.d.z), turn * reach);
            EXPECT_NEAR(out.direction.Length(), 1.0, 1e-15);
            EXPECT_EQ(out.origin.x, hit.x);

            const double floatReach = 1.0 + std::fabs(c.offset) * 1e-3;
            EXPECT_NEAR(hitF.x, double(expected.p.x), 4e-6 * floatReach);
            EXPECT_NEAR(hitF.y, double(expected.p.y), 4e-6 * floatReach);
            EXPECT_NEAR(hitF.z, double(expected.p.z), 4e-6 * floatReach);
            EXPECT_NEAR(outF.direction.x, double(expected.d.x), 2e-6 * floatReach);
            EXPECT_NEAR(outF.direction.y, double(expected.d.y), 2e-6 * floatReach);
            EXPECT_NEAR(outF.direction.z, double(expected.d.z), 2e-6 * floatReach);
        }
    }
    EXPECT_GT(hits, 35);
    EXPECT_GT(misses, 0);
}

// The reasons a surface gives for a ray it does not pass, which the analyses' trace reports:
// beyond the clear aperture (but met: with no rim it passes), missed altogether, totally
// reflected leaving glass.
TEST(SkewRefract, ARefusedRayIsRefusedForItsReason) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double radius, aperture, n1, n2;
        RayD ray;
        CrossingResult expected;
    };
    const Case cases[] = {
        {"met 14 mm out, rim at 10", 30.0, 20.0, 1.0, 1.5,
         RayD(PointD(10.0, 10.0, 20.0), VectorD(0, 0, -1)), CrossingResult::OutsideAperture},
        {"the same ray with no rim", 30.0, inf, 1.0, 1.5,
         RayD(PointD(10.0, 10.0, 20.0), VectorD(0, 0, -1)), CrossingResult::Refracted},
        {"past the sphere's side", 30.0, inf, 1.0, 1.5,
         RayD(PointD(25.0, 25.0, 20.0), VectorD(0, 0, -1)), CrossingResult::Missed},
        {"leaving glass at 53 degrees to the normal", 30.0, inf, 1.5, 1.0,
         RayD(PointD(17.0, 17.0, -40.0), VectorD(0, 0, 1)), CrossingResult::TotallyReflected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RayD out;
        PointD hit;
        EXPECT_EQ(RefractSphere(c.radius, 0.0, c.aperture, c.n1, c.n2, c.ray, out, hit),
                  c.expected);
    }
}
