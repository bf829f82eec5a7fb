// RefractAspheric: where a ray meets an aspheric surface (conic and even terms), whether it
// gets through, and its direction behind the surface, against the long-double reference of
// tests/support/reference_asphere.h; and the exact trace's choice between it and the sphere.
#include "trace/asphere_refract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "geometry/ray.h"
#include "lens/lens_element.h"
#include "lens/lens_system.h"
#include "tests/support/lens_builders.h"
#include "tests/support/reference_asphere.h"

namespace {

struct SurfaceCase {
    const char* name;
    float radius;
    float conic;
    std::vector<float> even;  // A4, A6, ...
    float aperture;
    float a2 = 0.0f;
};

LensElement Element(const SurfaceCase& s, float vertexZ, float index) {
    LensElement e = Surface(s.radius, vertexZ, index, s.aperture);
    e.asphere.conic = s.conic;
    e.asphere.terms[0] = s.a2;
    for (std::size_t i = 0; i < s.even.size(); ++i) e.asphere.terms[i + 1] = s.even[i];
    return e;
}

reference::Asphere Reference(const SurfaceCase& s, float vertexZ) {
    reference::Asphere r;
    r.radius = s.radius;
    r.vertexZ = vertexZ;
    r.conic = s.conic;
    r.aperture = s.aperture;
    r.a2 = s.a2;
    for (const float a : s.even) r.even.push_back(a);
    return r;
}

// The height at which 1 - (1 + k)c²r² reaches 0; infinite when it never does.
double DomainEdge(const SurfaceCase& s) {
    const double e = (1.0 + s.conic) / (double(s.radius) * s.radius);
    return e > 0.0 ? 1.0 / std::sqrt(e) : INFINITY;
}

const SurfaceCase kSurfaces[] = {
    {"oblate ellipsoid k = +0.8", 30.0f, 0.8f, {}, 60.0f},
    {"prolate ellipsoid k = -0.5, concave toward the object", -40.0f, -0.5f, {}, 60.0f},
    {"paraboloid k = -1", 50.0f, -1.0f, {}, 60.0f},
    {"hyperboloid k = -3", 25.0f, -3.0f, {}, 50.0f},
    {"hyperboloid with higher-order terms", 20.0f, -2.25f, {2e-5f, -3e-8f, 1e-10f}, 24.0f},
    {"prolate with A4 to A16",
     18.0f,
     -0.7f,
     {1.2e-5f, -2e-7f, 3e-9f, -1e-11f, 2e-14f, -1e-17f, 5e-21f},
     20.0f},
    {"flat base with polynomial terms", 0.0f, 0.0f, {1e-4f, -2e-7f}, 20.0f},
    {"concave, oblate, with terms", -15.0f, 0.3f, {-1e-4f, 2e-7f}, 20.0f},
    {"sphere with an r^2 term", 40.0f, 0.0f, {}, 30.0f, 2e-3f},
};

struct RayCase {
    const char* name;
    // The ray in units of the surface: origin height and offset from the vertex plane, direction.
    float heightOfAperture;  // origin y as a fraction of the clear radius (or of the domain)
    bool ofDomain;           // the fraction is of the domain's edge height instead
    float originOffset;      // origin z - vertexZ
    Vector direction;
};

const RayCase kRays[] = {
    {"on the axis", 0.0f, false, 50.0f, Vector(0, 0, -1)},
    {"on the axis, from far away", 0.0f, false, 100000.0f, Vector(0, 0, -1)},
    {"marginal, parallel", 0.95f, false, 30.0f, Vector(0, 0, -2)},
    {"oblique through the axis", -0.6f, false, 30.0f, Vector(0, 0.25f, -1)},
    {"skew, out of the meridian", 0.4f, false, 20.0f, Vector(0.1f, -0.05f, -1)},
    {"from behind, travelling toward +z", 0.5f, false, -30.0f, Vector(0, -0.05f, 1)},
    {"beyond the clear aperture", 1.05f, false, 30.0f, Vector(0, 0, -1)},
    {"near the domain's edge, inside", 0.995f, true, 60.0f, Vector(0, 0, -1)},
    {"just beyond the domain's edge", 1.01f, true, 60.0f, Vector(0, 0, -1)},
    {"grazing, nearly along the surface at the domain's edge", 0.9999f, true, 60.0f,
     Vector(0, 0, -1)},
    {"missing: passing the surface far off the axis", 3.0f, false, 30.0f, Vector(0, 0.01f, -1)},
    {"travelling away from the surface", 0.2f, false, 30.0f, Vector(0, 0, 1)},
};

}  // namespace

// Every surface with every ray, from air into glass of index 1.6 and, for the rays from behind,
// from glass into air: the same verdict as the reference, the same hit and the same direction.
TEST(AsphereRefract, AgreesWithTheReferenceOverSurfacesAndRays) {
    const float vertexZ = -12.5f;
    int hits = 0;
    int misses = 0;
    for (const SurfaceCase& s : kSurfaces) {
        SCOPED_TRACE(s.name);
        for (const RayCase& rc : kRays) {
            SCOPED_TRACE(rc.name);
            const double edge = DomainEdge(s);
            if (rc.ofDomain && !(edge < s.aperture)) continue;  // the aperture ends first
            const double unit = rc.ofDomain ? edge : 0.5 * s.aperture;
            const bool fromBehind = rc.direction.z > 0.0f;
            const float nPrev = fromBehind ? 1.6f : 1.0f;
            const float nNext = fromBehind ? 1.0f : 1.6f;
            // Domain-edge rays need an aperture that reaches the edge.
            SurfaceCase wide = s;
            if (rc.ofDomain) wide.aperture = static_cast<float>(2.5 * edge);
            const LensElement e = Element(wide, vertexZ, nNext);
            const Ray ray(
                Point(0, static_cast<float>(rc.heightOfAperture * unit), vertexZ + rc.originOffset),
                rc.direction);

            Ray out;
            out.tMin = 7.0f;  // kept as it was
            out.tMax = 8.0f;
            out.aux = 9.0f;
            Point hit;
            const bool passes = RefractAspheric(e, ray, out, hit, nPrev);

            const reference::Asphere ref = Reference(wide, vertexZ);
            const reference::V3 o{ray.origin.x, ray.origin.y, ray.origin.z};
            const reference::V3 d{ray.direction.x, ray.direction.y, ray.direction.z};
            const long double tEnd = 4.0L * std::fabs(rc.originOffset) / std::fabs(d.z) + 200.0L;
            const reference::Crossing c =
                reference::FirstCrossing(ref, o, d, Ray::kDefaultTMin, tEnd);
            bool expected = c.found && std::hypot(c.point.x, c.point.y) <= ref.aperture / 2;
            reference::V3 bent{0, 0, 0};
            if (expected) {
                expected = reference::Snell(reference::Unit(d), reference::Normal(ref, c.point),
                                            nPrev, nNext, bent);
            }
            ASSERT_EQ(passes, expected);
            if (!passes) {
                ++misses;
                continue;
            }
            ++hits;
            const double scale = 1.0 + std::fabs(double(c.point.z));
            EXPECT_NEAR(hit.x, double(c.point.x), 4e-6 * scale);
            EXPECT_NEAR(hit.y, double(c.point.y), 4e-6 * scale);
            EXPECT_NEAR(hit.z, double(c.point.z), 4e-6 * scale);
            EXPECT_EQ(out.origin.x, hit.x);
            EXPECT_EQ(out.origin.y, hit.y);
            EXPECT_EQ(out.origin.z, hit.z);
            // Grazing rays turn fast with the hit's height; the rest agree to float precision.
            const double tolerance = rc.heightOfAperture > 0.999f ? 2e-3 : 2e-6;
            EXPECT_NEAR(out.direction.x, double(bent.x), tolerance);
            EXPECT_NEAR(out.direction.y, double(bent.y), tolerance);
            EXPECT_NEAR(out.direction.z, double(bent.z), tolerance);
            EXPECT_NEAR(out.direction.Length(), 1.0, 1e-6);
            EXPECT_EQ(out.tMin, 7.0f);
            EXPECT_EQ(out.tMax, 8.0f);
            EXPECT_EQ(out.aux, 9.0f);
        }
    }
    // The table holds both outcomes in number.
    EXPECT_GT(hits, 40);
    EXPECT_GT(misses, 15);
}

// A hit nearer than tMin, or farther than tMax, is refused; within both it is taken.
TEST(AsphereRefract, TheHitMustLieWithinTheRaysBounds) {
    const LensElement e = Element({"", 30.0f, -1.5f, {1e-5f}, 20.0f}, 0.0f, 1.5f);
    struct Case {
        const char* name;
        float tMin, tMax;
        bool passes;
    };
    // The axial ray from z = 10 along -z meets the vertex at t = 10.
    const Case cases[] = {
        {"bounds around the hit", 0.001f, 100.0f, true},
        {"tMax short of the hit", 0.001f, 9.99f, false},
        {"tMin beyond the hit", 10.01f, 100.0f, false},
        {"tMax exactly at the hit", 0.001f, 10.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ray ray(Point(0, 0, 10), Vector(0, 0, -1));
        ray.tMin = c.tMin;
        ray.tMax = c.tMax;
        Ray out;
        Point hit;
        EXPECT_EQ(RefractAspheric(e, ray, out, hit, 1.0f), c.passes);
        if (c.passes) {
            EXPECT_EQ(hit.z, 0.0f);
            EXPECT_EQ(out.direction.z, -1.0f);
        }
    }
}

// Leaving glass at a steep slope the ray is totally internally reflected and refused, as by the
// sphere; a zero direction names no ray.
TEST(AsphereRefract, TotalInternalReflectionAndZeroDirectionAreRefused) {
    // Paraboloid R = 10: at height 15 the slope is 1.5, the normal 56° from the axis: beyond the
    // critical angle of 1.5 (41.8°) for an axial ray inside the glass.
    const LensElement e = Element({"", 10.0f, -1.0f, {}, 40.0f}, 0.0f, 1.0f);
    Ray out;
    Point hit;
    EXPECT_FALSE(RefractAspheric(e, Ray(Point(0, 15, -50), Vector(0, 0, 1)), out, hit, 1.5f));
    EXPECT_TRUE(RefractAspheric(e, Ray(Point(0, 5, -50), Vector(0, 0, 1)), out, hit, 1.5f));
    EXPECT_FALSE(RefractAspheric(e, Ray(Point(0, 5, 5), Vector(0, 0, 0)), out, hit, 1.0f));
}

// With conic 0 and no terms the aspheric solution is the sphere's: the same hit and direction
// as LensElement::Refract to float precision, on rays over the whole aperture from both sides.
TEST(AsphereRefract, ConicZeroWithoutTermsIsTheSphere) {
    for (const float radius : {35.0f, -35.0f, 1e8f}) {
        SCOPED_TRACE(radius);
        const LensElement e = Surface(radius, -3.0f, 1.7f, 40.0f);
        for (int i = -10; i <= 10; ++i) {
            for (const float dz : {-1.0f, 1.0f}) {
                const Ray ray(Point(0, 1.9f * static_cast<float>(i), -3.0f - 40.0f * dz),
                              Vector(0, -0.01f * static_cast<float>(i), dz));
                Ray sphereOut, asphereOut;
                Point sphereHit, asphereHit;
                const bool sphere = e.Refract(ray, sphereOut, sphereHit, 1.0f);
                const bool asphere = RefractAspheric(e, ray, asphereOut, asphereHit, 1.0f);
                ASSERT_EQ(asphere, sphere);
                if (!sphere) continue;
                EXPECT_NEAR(asphereHit.y, sphereHit.y, 2e-5);
                EXPECT_NEAR(asphereHit.z, sphereHit.z, 2e-5);
                EXPECT_NEAR(asphereOut.direction.y, sphereOut.direction.y, 2e-6);
                EXPECT_NEAR(asphereOut.direction.z, sphereOut.direction.z, 2e-6);
            }
        }
    }
}

// The exact trace sends an aspheric surface to its own intersection and a spherical one to the
// sphere's: the same lens with and without a conic on one surface traces differently there and
// identically where the asphere is not met.
TEST(AsphereRefract, TheTraceRefractsAtTheTrueSurface) {
    LensSystem lens;
    // Image side first: a plane rear surface, a front surface of radius 50 into glass 1.5.
    lens.elements = {Surface(1e8f, -5.0f, 1.5f, 40.0f), Surface(50.0f, 0.0f, 1.0f, 40.0f)};
    // Traced from the image side toward +z, the front surface is met from inside the glass.
    const Ray ray(Point(0, 15, -20), Vector(0, 0, 1));
    Ray sphereOut;
    RayPath spherePath;
    ASSERT_TRUE(lens.Trace(ray, sphereOut, spherePath));

    lens.elements[1].asphere.conic = -2.25f;
    Ray asphereOut;
    RayPath asphereWay;
    ASSERT_TRUE(lens.Trace(ray, asphereOut, asphereWay));
    ASSERT_EQ(asphereWay.size(), 4u);
    // The hyperboloid's sag at height 15 (the rear plane does not bend an axial-parallel ray).
    const double c = 1.0 / 50.0;
    const double sag = c * 225.0 / (1.0 + std::sqrt(1.0 + 1.25 * c * c * 225.0));
    EXPECT_NEAR(asphereWay[2].z, -sag, 1e-5);
    EXPECT_NEAR(spherePath[2].z, -(50.0 - std::sqrt(2500.0 - 225.0)), 1e-5);
    EXPECT_EQ(asphereWay[1].z, spherePath[1].z);  // the plane is traced as before
}

// Near the rim of the conic's domain the polynomial terms carry this surface beyond its conic:
// R -15, k 0.5 ends at a height of 12.25, where the conic's depth is 10 mm, but the surface
// reaches 11.2 mm at its 12 mm rim. 20,000 rays through points spread over the clear aperture,
// within 31 degrees of the axis: each meets the surface exactly where the reference's scan finds
// it, none is refused that hits it (86 were, when a ray passing outside the conic was given up)
// and none passes that misses it; in both precisions.
TEST(AsphereRefract, RaysMeetingTheSurfaceNearTheConicsRimAreFound) {
    const SurfaceCase rim{"", -15.0f, 0.5f, {-2e-4f, 3e-7f}, 24.0f};
    const LensElement e = Element(rim, 0.0f, 1.5f);
    const reference::Asphere ref = Reference(rim, 0.0f);
    // The surface's depths, to scan only the stretch of each line where it can cross.
    long double deepest = 0, highest = 0;
    for (int i = 0; i <= 1200; ++i) {
        long double sag = 0;
        ASSERT_TRUE(reference::Sag(ref, 12.0L * i / 1200, sag));
        deepest = std::min(deepest, -sag);
        highest = std::max(highest, -sag);
    }
    std::mt19937 random(20);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    int hits = 0, wronglyRefused = 0, wronglyPassed = 0;
    for (int i = 0; i < 20000; ++i) {
        double x, y;
        do {
            x = 12.0 * unit(random);
            y = 12.0 * unit(random);
        } while (x * x + y * y > 144.0);
        long double sag = 0;
        reference::Sag(ref, std::hypot(x, y), sag);
        const double a = 0.6 * unit(random), b = 0.6 * unit(random);
        const double norm = std::sqrt(a * a + b * b + 1.0);
        const Ray ray(
            Point(static_cast<float>(x + 30.0 * a / norm), static_cast<float>(y + 30.0 * b / norm),
                  static_cast<float>(-sag + 30.0 / norm)),
            Vector(static_cast<float>(-a), static_cast<float>(-b), -1.0f));

        const reference::V3 o{ray.origin.x, ray.origin.y, ray.origin.z};
        const reference::V3 d =
            reference::Unit({ray.direction.x, ray.direction.y, ray.direction.z});
        const long double enter = (o.z - (highest + 0.1L)) / -d.z;
        const long double leave = (o.z - (deepest - 0.1L)) / -d.z;
        const reference::Crossing c =
            reference::FirstCrossing(ref, o, d, std::max(enter, 0.0L), leave, 1500);
        bool expected = c.found && std::hypot(c.point.x, c.point.y) <= 12.0L;
        reference::V3 bent{0, 0, 0};
        if (expected) {
            expected = reference::Snell(d, reference::Normal(ref, c.point), 1.0L, 1.5L, bent);
        }

        Ray out;
        Point hit;
        const bool passes = RefractAspheric(e, ray, out, hit, 1.0f);
        RayD outD;
        PointD hitD;
        const bool passesD = RefractAspheric(AsphereD(e.asphere), double(e.radius),
                                             double(e.vertexZ), double(e.aperture), 1.0, 1.5,
                                             RayD(PointD(ray.origin), VectorD(ray.direction)), outD,
                                             hitD) == CrossingResult::Refracted;
        ASSERT_EQ(passesD, passes) << "ray " << i;
        if (expected && !passes) ++wronglyRefused;
        if (!expected && passes) ++wronglyPassed;
        if (!expected || !passes) continue;
        ++hits;
        EXPECT_NEAR(hit.x, double(c.point.x), 4e-5) << "ray " << i;
        EXPECT_NEAR(hit.y, double(c.point.y), 4e-5) << "ray " << i;
        EXPECT_NEAR(hit.z, double(c.point.z), 4e-5) << "ray " << i;
        EXPECT_NEAR(hitD.x, double(c.point.x), 1e-9) << "ray " << i;
        EXPECT_NEAR(hitD.y, double(c.point.y), 1e-9) << "ray " << i;
        EXPECT_NEAR(hitD.z, double(c.point.z), 1e-9) << "ray " << i;
        EXPECT_NEAR(outD.direction.x, double(bent.x), 1e-8) << "ray " << i;
        EXPECT_NEAR(outD.direction.y, double(bent.y), 1e-8) << "ray " << i;
        EXPECT_NEAR(outD.direction.z, double(bent.z), 1e-8) << "ray " << i;
    }
    EXPECT_EQ(wronglyRefused, 0);
    EXPECT_EQ(wronglyPassed, 0);
    EXPECT_GT(hits, 19900);
}
