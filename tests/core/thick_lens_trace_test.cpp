// LensSystem::TraceThick: a ray from the image side through the thick-lens model of F, P and P'
// (to the nearer principal plane, across to the other, on toward the conjugate point of its
// origin), against the Gaussian imaging relation in double precision.
#include <gtest/gtest.h>

#include <cmath>

#include "lens/lens_system.h"
#include "tests/support/geometry_expect.h"

namespace {

// f = F - P = 50, P' 15 mm behind P.
LensSystem ModelLens(float frontPrincipal = 10, float rearPrincipal = -5) {
    LensSystem lens;
    lens.frontFocalZ = frontPrincipal + 50;
    lens.frontPrincipalZ = frontPrincipal;
    lens.rearPrincipalZ = rearPrincipal;
    lens.rearFocalZ = 12345;  // not part of the model
    return lens;
}

struct Expected {
    double x, y, z;
};

// The conjugate of a point s = P' - O.z behind P' (on the image side), by 1/s + 1/s' = 1/f:
// the image lies s' in front of P (toward +z), at m = -s'/s times the point's height.
Expected Conjugate(const Point& o, double f, double p, double pRear) {
    const double s = pRear - o.z;
    const double sImage = 1 / (1 / f - 1 / s);
    const double m = -sImage / s;
    return {m * o.x, m * o.y, p + sImage};
}

void ExpectPointNear(const Point& actual, const Expected& expected, double tolerance) {
    SCOPED_TRACE(::testing::PrintToString(actual));
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace

// The path holds O, Q on the nearer principal plane, R on the other at Q's height, and the
// conjugate point I; out leaves R toward I as a unit vector, its tMin, tMax and aux untouched.
TEST(TraceThick, PathRunsOriginNearerPlaneOtherPlaneConjugate) {
    struct Case {
        const char* name;
        Point origin;
        Vector direction;
        Point q;         // on P' (z = -5), where the ray reaches it
        Expected image;  // worked by hand; checked against the Gaussian relation too
    };
    const Case cases[] = {
        {"beyond the focal length: a real, inverted image, m = -2",
         Point(0, 3, -80),
         Vector(0, 0.1f, 1),
         Point(0, 10.5f, -5),
         {0, -6, 160}},
        {"inside the focal length: a virtual, upright image, m = 2",
         Point(0, 2, -30),
         Vector(0, -0.05f, 2),
         Point(0, 1.375f, -5),
         {0, 4, -40}},
        {"at twice the focal length: m = -1",
         Point(0, 5, -105),
         Vector(0, -0.05f, 1),
         Point(0, 0, -5),
         {0, -5, 110}},
        {"an axial origin images onto the axis",
         Point(0, 0, -80),
         Vector(0.2f, 0.3f, 1),
         Point(15, 22.5f, -5),
         {0, 0, 160}},
        {"x is imaged as y is", Point(1, 2, -80), Vector(0, 0, 1), Point(1, 2, -5), {-2, -4, 160}},
    };
    const LensSystem lens = ModelLens();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Expected gauss = Conjugate(c.origin, 50, 10, -5);
        ExpectPointNear(Point(gauss.x, gauss.y, gauss.z), c.image, 1e-9);

        Ray ray(c.origin, c.direction);
        Ray out;
        out.tMin = 2;
        out.tMax = 3;
        out.aux = 4;
        RayPath path;
        ASSERT_TRUE(lens.TraceThick(ray, out, path));
        ASSERT_EQ(path.size(), 4u);
        ExpectPointEq(path[0], c.origin);
        ExpectPointNear(path[1], {c.q.x, c.q.y, c.q.z}, 1e-5);
        ExpectPointNear(path[2], {c.q.x, c.q.y, 10}, 1e-5);  // on P, 15 mm along +z
        ExpectPointNear(path[3], c.image, 1e-4);

        ExpectPointEq(out.origin, path[2]);
        const Expected toImage{c.image.x - path[2].x, c.image.y - path[2].y, c.image.z - path[2].z};
        const double length =
            std::sqrt(toImage.x * toImage.x + toImage.y * toImage.y + toImage.z * toImage.z);
        ExpectPointNear(Point(out.direction.x, out.direction.y, out.direction.z),
                        {toImage.x / length, toImage.y / length, toImage.z / length}, 1e-6);
        EXPECT_EQ(out.tMin, 2.0f);
        EXPECT_EQ(out.tMax, 3.0f);
        EXPECT_EQ(out.aux, 4.0f);
    }
}

TEST(TraceThick, AxialOriginImagesOntoTheAxisForAnyDirection) {
    const Vector directions[] = {Vector(0, 0, 1), Vector(0, 1, 1), Vector(0.5f, -0.3f, 2),
                                 Vector(-0.01f, 0.02f, 0.5f)};
    const LensSystem lens = ModelLens();
    for (const Vector& d : directions) {
        SCOPED_TRACE(::testing::PrintToString(d));
        Ray out;
        RayPath path;
        ASSERT_TRUE(lens.TraceThick(Ray(Point(0, 0, -120), d), out, path));
        ASSERT_EQ(path.size(), 4u);
        EXPECT_EQ(path[3].x, 0.0f);
        EXPECT_EQ(path[3].y, 0.0f);
        EXPECT_NEAR(path[3].z, 10 + 1 / (1.0 / 50 - 1.0 / 115), 1e-4);
    }
}

// An origin on P' is already on the nearer plane: Q = O, and R is O moved by |P - P'| along +z.
// At unit magnification the conjugate point is R itself.
TEST(TraceThick, OriginOnTheRearPrincipalPlaneGivesQEqualToO) {
    const LensSystem lens = ModelLens();
    const Point origin(0, 4, -5);
    Ray out;
    RayPath path;
    ASSERT_TRUE(lens.TraceThick(Ray(origin, Vector(0, 1, 1)), out, path));
    ASSERT_EQ(path.size(), 4u);
    ExpectPointEq(path[0], origin);
    ExpectPointEq(path[1], origin);
    ExpectPointEq(path[2], Point(0, 4, 10));
    ExpectPointNear(path[3], {0, 4, 10}, 1e-6);
}

// With the planes crossed (P' on the object side of P) the nearer plane seen from behind is P:
// Q lies on P and R on P'. The conjugate point does not depend on them.
TEST(TraceThick, CrossedPrincipalPlanesStillAimAtTheConjugatePoint) {
    const LensSystem lens = ModelLens(-5, 10);  // P = -5, P' = 10, f = 50
    const Point origin(0, 3, -80);
    Ray out;
    RayPath path;
    ASSERT_TRUE(lens.TraceThick(Ray(origin, Vector(0, 0.1f, 1)), out, path));
    ASSERT_EQ(path.size(), 4u);
    ExpectPointNear(path[1], {0, 3 + 7.5, -5}, 1e-5);
    ExpectPointNear(path[2], {0, 3 + 7.5, 10}, 1e-5);
    // 90 mm behind P': s' = 1 / (1/50 - 1/90) = 112.5 in front of P, m = -1.25.
    const Expected image = Conjugate(origin, 50, -5, 10);
    EXPECT_NEAR(image.z, -5 + 112.5, 1e-9);
    ExpectPointNear(path[3], image, 1e-4);
}

// A thin lens (P = P'): Q and R coincide.
TEST(TraceThick, ThinLensHasTwoEqualPointsInTheMiddle) {
    const LensSystem lens = ModelLens(0, 0);
    Ray out;
    RayPath path;
    ASSERT_TRUE(lens.TraceThick(Ray(Point(0, 1, -100), Vector(0, 0.01f, 1)), out, path));
    ASSERT_EQ(path.size(), 4u);
    ExpectPointEq(path[1], path[2]);
    ExpectPointNear(path[3], {0, -1, 100}, 1e-4);
}

// Only F, P and P' enter the model, and the trace appends to what the path already holds.
TEST(TraceThick, ReadsOnlyFPAndPRearAndAppends) {
    LensSystem lens = ModelLens();
    LensSystem other = ModelLens();
    other.rearFocalZ = -55;
    other.elements.resize(3);  // the elements play no part either
    const Ray ray(Point(0, 3, -80), Vector(0, 0.1f, 1));
    Ray out;
    Ray otherOut;
    RayPath path;
    path.push_back(Point(9, 9, 9));
    RayPath otherPath;
    ASSERT_TRUE(lens.TraceThick(ray, out, path));
    ASSERT_TRUE(other.TraceThick(ray, otherOut, otherPath));
    ASSERT_EQ(path.size(), 5u);
    ExpectPointEq(path[0], Point(9, 9, 9));
    for (std::size_t i = 0; i < otherPath.size(); ++i) ExpectPointEq(path[i + 1], otherPath[i]);
    ExpectPointEq(out.origin, otherOut.origin);
    EXPECT_EQ(out.direction.y, otherOut.direction.y);
    EXPECT_EQ(out.direction.z, otherOut.direction.z);
}
