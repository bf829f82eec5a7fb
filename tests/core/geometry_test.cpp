// Vector, Point and Ray: the defaults every trace relies on and the arithmetic the lens code does.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "geometry/point.h"
#include "geometry/ray.h"
#include "geometry/vector.h"
#include "tests/support/geometry_expect.h"

TEST(Ray, BuiltFromOriginAndDirectionHasTheTraceDefaults) {
    const Ray ray(Point(1, 2, 3), Vector(0, 0, -5));
    EXPECT_EQ(ray.tMin, 0.001f);
    EXPECT_EQ(ray.tMax, FLT_MAX);
    EXPECT_EQ(ray.aux, 0.0f);
    ExpectPointEq(ray.origin, Point(1, 2, 3));
    // The direction is kept as given, not normalised.
    ExpectVectorEq(ray.direction, Vector(0, 0, -5));

    const Ray empty;
    EXPECT_EQ(empty.tMin, 0.001f);
    EXPECT_EQ(empty.tMax, FLT_MAX);
    EXPECT_EQ(empty.aux, 0.0f);
}

TEST(Ray, PointAtParameterIsOriginPlusParameterTimesDirection) {
    const Ray ray(Point(1, -2, 10), Vector(0.5f, 2, -4));
    struct Case {
        const char* name;
        float t;
        Point expected;
    };
    const Case cases[] = {
        {"t = 0 is the origin", 0.0f, Point(1, -2, 10)},
        {"t = 1 is one whole direction away", 1.0f, Point(1.5f, 0, 6)},
        {"t = 2.5", 2.5f, Point(2.25f, 3, 0)},
        // Below tMin too: the operator itself does not clamp.
        {"a negative t goes backwards", -2.0f, Point(0, -6, 18)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectPointEq(ray(c.t), c.expected);
    }
}

TEST(Vector, LengthIsEuclidean) {
    EXPECT_FLOAT_EQ(Vector(2, -3, 6).Length(), 7.0f);
    EXPECT_FLOAT_EQ(Vector(0, 0, -0.25f).Length(), 0.25f);
    EXPECT_EQ(Vector().Length(), 0.0f);
}

TEST(Vector, ScalingEitherWayMultipliesEachComponent) {
    const Vector v(1, -2, 3.5f);
    ExpectVectorEq(v * 2.5f, Vector(2.5f, -5, 8.75f));
    ExpectVectorEq(-0.5f * v, Vector(-0.5f, 1, -1.75f));
    // Factor first is the same operation, bit for bit, for an inexact factor too.
    ExpectVectorEq(0.1f * Vector(0.3f, -7.7f, 1e-3f), Vector(0.3f, -7.7f, 1e-3f) * 0.1f);
}

TEST(Point, DifferenceIsTheVectorFromTheSecondToTheFirst) {
    const Point p(5, 7, -9);
    const Point q(1, 9, 3);
    ExpectVectorEq(p - q, Vector(4, -2, -12));
    // Displacing q by that vector lands on p.
    ExpectPointEq(q + (p - q), p);
}

TEST(Vector, DifferenceAndNegationWorkComponentwise) {
    ExpectVectorEq(Vector(1, 2, 3) - Vector(4, -1, 3), Vector(-3, 3, 0));
    ExpectVectorEq(-Vector(1, -2, 0.5f), Vector(-1, 2, -0.5f));
}

TEST(Vector, DotIsTheSumOfComponentProducts) {
    EXPECT_EQ(Dot(Vector(1, 2, 3), Vector(4, -5, 6)), 12.0f);
    EXPECT_EQ(Dot(Vector(0, 1, 0), Vector(0, 0, 1)), 0.0f);
    EXPECT_EQ(Dot(Vector(2, -3, 6), Vector(2, -3, 6)), 49.0f);
}

TEST(Vector, NormalizeGivesUnitLengthInTheSameDirection) {
    const Vector cases[] = {Vector(0, -3, 4), Vector(1e3f, 2e3f, -2e3f), Vector(0, 1e-3f, 0),
                            Vector(0.1f, 0.2f, -0.7f)};
    for (const Vector& v : cases) {
        SCOPED_TRACE(::testing::PrintToString(v));
        const Vector n = Normalize(v);
        const double length = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
        EXPECT_NEAR(length, 1.0, 1e-6);
        // Parallel and pointing the same way: n · v equals |v|.
        EXPECT_NEAR(Dot(n, v), v.Length(), 1e-6 * v.Length());
    }
    const Vector n = Normalize(Vector(0, -3, 4));
    EXPECT_FLOAT_EQ(n.y, -0.6f);
    EXPECT_FLOAT_EQ(n.z, 0.8f);
    EXPECT_EQ(n.x, 0.0f);
}
