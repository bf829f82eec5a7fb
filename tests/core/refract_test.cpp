// LensElement::Refract: where a ray meets one spherical surface, whether it gets through, and
// the direction Snell's law gives it behind the surface.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

#include "geometry/ray.h"
#include "lens/lens_element.h"
#include "tests/support/lens_builders.h"

namespace {

struct Dir {
    double x, y, z;
};

Dir Sub(Dir a, Dir b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Dir Scale(Dir a, double s) { return {a.x * s, a.y * s, a.z * s}; }
Dir Add(Dir a, Dir b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
double DotD(Dir a, Dir b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Dir Cross(Dir a, Dir b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Len(Dir a) { return std::sqrt(DotD(a, a)); }
Dir Unit(Dir a) { return Scale(a, 1.0 / Len(a)); }
Dir FromVector(const Vector& v) { return {v.x, v.y, v.z}; }
Dir FromPoint(const Point& p) { return {p.x, p.y, p.z}; }

// Snell's law by angles: u is the unit incident direction, into the unit surface normal that
// points into the second medium (u·into ≥ 0), eta = n1 / n2. The refracted ray leaves at the
// angle whose sine is eta times the sine of incidence, in the plane of u and the normal, on the
// same side of the normal as u.
Dir RefractedByAngles(Dir u, Dir into, double eta) {
    const Dir tangential = Sub(u, Scale(into, DotD(u, into)));
    const double sinIn = Len(tangential);
    if (sinIn == 0.0) return into;
    const double sinOut = eta * sinIn;
    const double cosOut = std::sqrt(1.0 - sinOut * sinOut);
    return Add(Scale(into, cosOut), Scale(tangential, sinOut / sinIn));
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

Point ToPoint(Dir a) {
    return Point(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z));
}

// A ray nearly perpendicular to the axis, from (0, 0, -15) along (0, 1, dz), inside the sphere
// of radius 10 about (0, 0, -10), the surface of radius 10 with its vertex at 0. It leaves the
// sphere at t with t² + (t·dz - 5)² = 100, the positive root.
Dir NearlyPerpendicularDirection(float dz) { return Unit(Dir{0, 1, dz}); }
Dir NearlyPerpendicularHit(float dz) {
    const double z = dz;
    const double a = 1 + z * z;
    const double t = (10 * z + std::sqrt(100 * z * z + 300 * a)) / (2 * a);
    return Dir{0, t, -15 + t * z};
}
// The ray leaves the sphere: the normal into the second medium points away from the centre.
Dir NearlyPerpendicularRefracted(float dz, double eta) {
    const Dir outward = Scale(Sub(NearlyPerpendicularHit(dz), Dir{0, 0, -10}), 0.1);
    return RefractedByAngles(NearlyPerpendicularDirection(dz), outward, eta);
}

}  // namespace

// The surfaces: radius +50 (centre at z = -50, bulging toward +z) or -50 (centre at z = +50),
// vertex at z = 0. A ray parallel to the axis at height 30 meets either sphere where its normal
// makes 36.87° with the axis (cos 0.8, sin 0.6), at z = -10 for +50 and z = +10 for -50.
TEST(Refract, SurfaceTable) {
    const Dir plusZ{0, 0, 1};
    const Dir minusZ{0, 0, -1};
    // Outward unit normals (away from the centre) at the hit points used below.
    const Dir outAtPlus{0, 0.6, 0.8};    // (0, 30, -10) on radius +50
    const Dir outAtMinus{0, 0.6, -0.8};  // (0, 30, 10) on radius -50

    struct Case {
        const char* name;
        LensElement surface;
        Point origin;
        Vector direction;
        float nPrev;
        bool passes;
        Point hit;
        Dir direction_out;
        float tMin = Ray::kDefaultTMin;
        float tMax = Ray::kDefaultTMax;
    };
    const Case cases[] = {
        {"equal indices: on undeviated, the direction normalised", Surface(50, 0, 1.5f, 80),
         Point(0, 36, -18), Vector(0, -6, 8), 1.5f, true, Point(0, 30, -10), Dir{0, -0.6, 0.8}},
        {"an axial ray toward +z hits the vertex and goes straight on", Surface(50, 0, 1.5f, 80),
         Point(0, 0, -200), Vector(0, 0, 3), 1.0f, true, Point(0, 0, 0), plusZ},
        // Grazing incidence enters at the critical angle: sin θ2 = 1 / 1.5, bent into the sphere.
        {"a tangent ray has one root and is refracted normally", Surface(50, 0, 1.5f, 120),
         Point(0, 50, -200), Vector(0, 0, 1), 1.0f, true, Point(0, 50, -50),
         RefractedByAngles(plusZ, Dir{0, -1, 0}, 1.0 / 1.5)},
        {"a point exactly on the rim passes", Surface(50, 0, 1.5f, 60), Point(0, 30, -200),
         Vector(0, 0, 1), 1.0f, true, Point(0, 30, -10),
         RefractedByAngles(plusZ, outAtPlus, 1.0 / 1.5)},
        {"a point one float step beyond the rim fails", Surface(50, 0, 1.5f, 60),
         Point(0, std::nextafter(30.0f, 100.0f), -200), Vector(0, 0, 1), 1.0f, false, Point(),
         Dir{}},
        {"the rim is a distance from the axis: (18, 24) lies on it and passes",
         Surface(50, 0, 1.5f, 60), Point(18, 24, -200), Vector(0, 0, 1), 1.0f, true,
         Point(18, 24, -10), RefractedByAngles(plusZ, Dir{0.36, 0.48, 0.8}, 1.0 / 1.5)},
        {"height 20 but 32 from the axis: outside the rim, fails", Surface(50, 0, 1.5f, 60),
         Point(25, 20, -200), Vector(0, 0, 1), 1.0f, false, Point(), Dir{}},
        {"from glass of 1.5 into air at 36.87°: refracted to sin θ2 = 0.9",
         Surface(50, 0, 1.0f, 80), Point(0, 30, -200), Vector(0, 0, 1), 1.5f, true,
         Point(0, 30, -10), RefractedByAngles(plusZ, outAtPlus, 1.5)},
        {"from glass of 1.8 at the same angle: totally reflected, fails", Surface(50, 0, 1.0f, 80),
         Point(0, 30, -200), Vector(0, 0, 1), 1.8f, false, Point(), Dir{}},
        {"grazing between equal indices: k is exactly 0, fails", Surface(50, 0, 1.5f, 120),
         Point(0, 50, -200), Vector(0, 0, 1), 1.5f, false, Point(), Dir{}},
        {"the line misses the sphere", Surface(50, 0, 1.5f, 200), Point(0, 60, -200),
         Vector(0, 0, 1), 1.0f, false, Point(), Dir{}},

        // The root table: each ray finds the half of the sphere that holds the vertex, from
        // either side. Taking the other root would give z = -90 (radius +50) or +90 (-50).
        {"toward +z, radius > 0: the farther root", Surface(50, 0, 1.5f, 80), Point(0, 30, -200),
         Vector(0, 0, 1), 1.0f, true, Point(0, 30, -10),
         RefractedByAngles(plusZ, outAtPlus, 1.0 / 1.5)},
        {"toward -z, radius > 0: the nearer root, the same surface from the other side",
         Surface(50, 0, 1.5f, 80), Point(0, 30, 100), Vector(0, 0, -1), 1.0f, true,
         Point(0, 30, -10), RefractedByAngles(minusZ, Scale(outAtPlus, -1), 1.0 / 1.5)},
        {"toward +z, radius < 0: the nearer root", Surface(-50, 0, 1.5f, 80), Point(0, 30, -200),
         Vector(0, 0, 1), 1.0f, true, Point(0, 30, 10),
         RefractedByAngles(plusZ, Scale(outAtMinus, -1), 1.0 / 1.5)},
        {"toward -z, radius < 0: the farther root", Surface(-50, 0, 1.5f, 80), Point(0, 30, 200),
         Vector(0, 0, -1), 1.0f, true, Point(0, 30, 10),
         RefractedByAngles(minusZ, outAtMinus, 1.0 / 1.5)},
        {"no z component counts as not toward +z: radius > 0 takes the nearer root",
         Surface(50, 0, 1.5f, 80), Point(0, -100, -10), Vector(0, 1, 0), 1.0f, true,
         Point(0, -30, -10), RefractedByAngles(Dir{0, 1, 0}, Dir{0, 0.6, -0.8}, 1.0 / 1.5)},
        // 60 from the vertex plane, farther than the radius, and parallel to it: the ray never
        // reaches that plane and is solved from its own origin. It enters at (0, -48.99, -60),
        // where the outward normal is (0, -0.98, -0.2).
        {"no z component, starting farther from the vertex plane than the radius",
         Surface(50, 0, 1.5f, 120), Point(0, -100, -60), Vector(0, 1, 0), 1.0f, true,
         Point(0, static_cast<float>(-std::sqrt(2400.0)), -60),
         RefractedByAngles(Dir{0, 1, 0}, Dir{0, std::sqrt(2400.0) / 50, 0.2}, 1.0 / 1.5)},

        // Nearly perpendicular to the axis, from 15 behind the vertex of a surface of radius 10:
        // the ray reaches the vertex plane thousands of millimetres up, far from the sphere, so
        // it is solved from its own origin, 5 from the sphere.
        {"nearly perpendicular, d.z = 0.003", Surface(10, 0, 1.5f, 40), Point(0, 0, -15),
         Vector(0, 1, 0.003f), 1.0f, true, ToPoint(NearlyPerpendicularHit(0.003f)),
         NearlyPerpendicularRefracted(0.003f, 1.0 / 1.5)},
        {"nearly perpendicular, d.z = 0.0003", Surface(10, 0, 1.5f, 40), Point(0, 0, -15),
         Vector(0, 1, 0.0003f), 1.0f, true, ToPoint(NearlyPerpendicularHit(0.0003f)),
         NearlyPerpendicularRefracted(0.0003f, 1.0 / 1.5)},
        {"nearly perpendicular, d.z = 0.0001", Surface(10, 0, 1.5f, 40), Point(0, 0, -15),
         Vector(0, 1, 0.0001f), 1.0f, true, ToPoint(NearlyPerpendicularHit(0.0001f)),
         NearlyPerpendicularRefracted(0.0001f, 1.0 / 1.5)},

        // [tMin, tMax] bounds the chosen root only; there is no fallback to the other one.
        {"starting on the vertex toward -z: the chosen root 0 is below tMin, although the "
         "other root (t = 100) lies within bounds",
         Surface(50, 0, 1.5f, 80), Point(0, 0, 0), Vector(0, 0, -1), 1.0f, false, Point(), Dir{}},
        {"the chosen root (t = 110) exactly at tMin passes", Surface(50, 0, 1.5f, 80),
         Point(0, 30, 100), Vector(0, 0, -1), 1.0f, true, Point(0, 30, -10),
         RefractedByAngles(minusZ, Scale(outAtPlus, -1), 1.0 / 1.5), 110.0f},
        {"the chosen root just below tMin fails, though t = 190 would pass",
         Surface(50, 0, 1.5f, 80), Point(0, 30, 100), Vector(0, 0, -1), 1.0f, false, Point(), Dir{},
         110.5f},
        {"the chosen root exactly at tMax passes", Surface(50, 0, 1.5f, 80), Point(0, 30, 100),
         Vector(0, 0, -1), 1.0f, true, Point(0, 30, -10),
         RefractedByAngles(minusZ, Scale(outAtPlus, -1), 1.0 / 1.5), Ray::kDefaultTMin, 110.0f},
        {"the chosen root above tMax fails", Surface(50, 0, 1.5f, 80), Point(0, 30, 100),
         Vector(0, 0, -1), 1.0f, false, Point(), Dir{}, Ray::kDefaultTMin, 109.5f},

        {"starting on the surface with tMin 0: the hit is the origin, no incidence, fails",
         Surface(50, 0, 1.5f, 80), Point(0, 0, 0), Vector(0, 0, 1), 1.0f, false, Point(), Dir{},
         0.0f},

        // No line to intersect, or no surface to refract at: reported as a miss.
        {"a zero-length direction fails", Surface(50, 0, 1.5f, 80), Point(0, 0, -200),
         Vector(0, 0, 0), 1.0f, false, Point(), Dir{}},
        {"a not-a-number direction fails", Surface(50, 0, 1.5f, 80), Point(0, 0, -200),
         Vector(kNaN, 0, 1), 1.0f, false, Point(), Dir{}},
        {"radius 0 fails even for a line through the vertex", Surface(0, 0, 1.5f, 80),
         Point(0, 0, -10), Vector(0, 0, 1), 1.0f, false, Point(), Dir{}},
        {"radius 0 fails for a line past the vertex", Surface(0, 0, 1.5f, 80), Point(0, 1, -10),
         Vector(0, 0, 1), 1.0f, false, Point(), Dir{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ray ray(c.origin, c.direction);
        ray.tMin = c.tMin;
        ray.tMax = c.tMax;
        ray.aux = 0.5f;
        Ray out;
        out.tMin = 2.0f;
        out.tMax = 3.0f;
        out.aux = 4.0f;
        Point hit(-1, -1, -1);
        const LensElement before = c.surface;
        ASSERT_EQ(c.surface.Refract(ray, out, hit, c.nPrev), c.passes);
        EXPECT_EQ(c.surface.radius, before.radius);

        if (!c.passes) continue;
        EXPECT_NEAR(hit.x, c.hit.x, 1e-5);
        EXPECT_NEAR(hit.y, c.hit.y, 1e-5);
        EXPECT_NEAR(hit.z, c.hit.z, 1e-5);
        EXPECT_EQ(out.origin.x, hit.x);
        EXPECT_EQ(out.origin.y, hit.y);
        EXPECT_EQ(out.origin.z, hit.z);
        EXPECT_NEAR(out.direction.x, c.direction_out.x, 1e-6);
        EXPECT_NEAR(out.direction.y, c.direction_out.y, 1e-6);
        EXPECT_NEAR(out.direction.z, c.direction_out.z, 1e-6);
        EXPECT_NEAR(out.direction.Length(), 1.0, 1e-6);
        // Only origin and direction are written.
        EXPECT_EQ(out.tMin, 2.0f);
        EXPECT_EQ(out.tMax, 3.0f);
        EXPECT_EQ(out.aux, 4.0f);

        // The exact trace passes its own ray as out: the same result, and the ray's own
        // bounds kept.
        Ray same = ray;
        Point sameHit;
        ASSERT_TRUE(c.surface.Refract(same, same, sameHit, c.nPrev));
        EXPECT_EQ(same.origin.z, out.origin.z);
        EXPECT_EQ(same.direction.y, out.direction.y);
        EXPECT_EQ(same.direction.z, out.direction.z);
        EXPECT_EQ(same.tMin, c.tMin);
        EXPECT_EQ(same.tMax, c.tMax);
        EXPECT_EQ(same.aux, 0.5f);
    }
}

// Many rays from a fixed seed, aimed at random points of random surfaces from either side, at up
// to 40° from the axis and in any azimuth. Against Snell's law in double precision: the refracted
// ray is a unit vector in the plane of incidence, on the far side of the surface, with
// n1 sin θ1 = n2 sin θ2, all to float precision (within 32 float epsilons, a few units in the
// last place of the indices' products); beyond the critical angle the ray is refused.
TEST(Refract, ObeysSnellsLawForRandomRays) {
    std::mt19937 random(20240611u);
    // Drawn from the raw generator so the sequence is the same with every standard library.
    auto uniform = [&random](double lo, double hi) {
        return lo + (hi - lo) * (static_cast<double>(random()) / 4294967296.0);
    };
    const double kPi = 3.14159265358979323846;

    int refracted = 0;
    int reflected = 0;
    while (refracted + reflected < 5000) {
        const double magnitude = uniform(20.0, 200.0);
        const double radius = uniform(0.0, 1.0) < 0.5 ? magnitude : -magnitude;
        const double vertexZ = uniform(-50.0, 0.0);
        const double n1 = uniform(1.0, 1.9);
        const double n2 = uniform(1.0, 1.9);
        const Dir centre{0, 0, vertexZ - radius};

        // A point on the half of the sphere that holds the vertex.
        const double rho = uniform(0.0, 0.8 * magnitude);
        const double azimuth = uniform(0.0, 2 * kPi);
        const Dir target{rho * std::cos(azimuth), rho * std::sin(azimuth),
                         centre.z + (radius > 0 ? 1 : -1) * std::sqrt(radius * radius - rho * rho)};
        const Dir outward = Scale(Sub(target, centre), 1.0 / magnitude);

        const double travel = uniform(0.0, 1.0) < 0.5 ? 1.0 : -1.0;
        const double tilt = std::tan(uniform(0.0, 40.0) * kPi / 180.0);
        const double tiltAzimuth = uniform(0.0, 2 * kPi);
        const Dir u = Unit(Dir{tilt * std::cos(tiltAzimuth), tilt * std::sin(tiltAzimuth), travel});
        // Toward +z on a positive radius (or toward -z on a negative one) the ray meets the vertex
        // half where it leaves the sphere; otherwise where it enters. Keep rays that meet the
        // target in that way.
        const bool leaves = (travel > 0) == (radius > 0);
        if ((DotD(u, outward) > 0) != leaves) continue;

        const Dir origin = Sub(target, Scale(u, uniform(1.0, 100.0)));
        const double length = uniform(0.1, 10.0);  // directions need not be unit vectors
        LensElement surface;
        surface.radius = static_cast<float>(radius);
        surface.vertexZ = static_cast<float>(vertexZ);
        surface.refractiveIndex = static_cast<float>(n2);
        surface.aperture = static_cast<float>(2 * magnitude);
        const Ray ray(Point(static_cast<float>(origin.x), static_cast<float>(origin.y),
                            static_cast<float>(origin.z)),
                      Vector(static_cast<float>(u.x * length), static_cast<float>(u.y * length),
                             static_cast<float>(u.z * length)));
        const float nPrev = static_cast<float>(n1);
        const double critical = surface.refractiveIndex / static_cast<double>(nPrev);

        // The incidence as the float ray states it, about the normal at the target.
        const Dir incident = Unit(FromVector(ray.direction));
        const double sinIn = Len(Cross(incident, outward));
        if (std::fabs(sinIn - critical) < 1e-4) continue;  // too close to call in float

        Ray out;
        Point hit;
        const bool passed = surface.Refract(ray, out, hit, nPrev);
        if (sinIn > critical) {
            EXPECT_FALSE(passed) << "beyond the critical angle, sin θ1 = " << sinIn;
            ++reflected;
            continue;
        }
        ASSERT_TRUE(passed) << "n1 " << n1 << " n2 " << n2 << " radius " << radius;
        ++refracted;

        const Dir h = FromPoint(hit);
        ASSERT_LT(Len(Sub(h, target)), 2e-5 * std::fmax(1.0, Len(origin)));
        const Dir normal = Unit(Sub(h, centre));
        const Dir t = FromVector(out.direction);
        EXPECT_NEAR(Len(t), 1.0, 1e-6);
        // Transmitted, not reflected: on the far side of the surface, as the incident ray goes.
        EXPECT_GT(DotD(t, normal) * DotD(incident, normal), 0.0);
        const double snell = std::fabs(nPrev * Len(Cross(incident, normal)) -
                                       surface.refractiveIndex * Len(Cross(t, normal)));
        EXPECT_LT(snell, 32 * FLT_EPSILON);
        const Dir plane = Cross(incident, normal);
        if (Len(plane) > 1e-3) {
            const double offPlane = std::fabs(DotD(t, Unit(plane)));
            EXPECT_LT(offPlane, 32 * FLT_EPSILON);
        }
    }
    // Both outcomes were exercised.
    EXPECT_GT(refracted, 3000);
    EXPECT_GT(reflected, 100);
}
