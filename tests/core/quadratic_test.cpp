// SolveQuadratic: the roots of a·t² + b·t + c = 0 in single precision, smaller first.
#include "trace/quadratic.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

TEST(SolveQuadratic, RootTable) {
    struct Case {
        const char* name;
        float a, b, c;
        float t0, t1;
    };
    const Case cases[] = {
        {"two positive roots, b < 0", 1, -3, 2, 1, 2},
        {"two negative roots, b > 0", 1, 3, 2, -2, -1},
        {"roots of both signs", 1, -1, -6, -2, 3},
        {"b = 0: roots symmetric about 0", 1, 0, -4, -2, 2},
        {"b = 0, a scaled: 2t² - 18", 2, 0, -18, -3, 3},
        {"c = 0: one root is 0", 1, -5, 0, 0, 5},
        {"negative a: the roots still come smaller first", -1, 3, -2, 1, 2},
        {"negative a, b < 0", -2, -2, 4, -2, 1},
        {"discriminant 0 is accepted: a double root", 1, -2, 1, 1, 1},
        {"double root at 0: t² = 0", 1, 0, 0, 0, 0},
        {"double root at 0 with negative a", -3, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float t0 = 99.0f;
        float t1 = 99.0f;
        ASSERT_TRUE(SolveQuadratic(c.a, c.b, c.c, t0, t1));
        EXPECT_EQ(t0, c.t0);
        EXPECT_EQ(t1, c.t1);
    }
}

TEST(SolveQuadratic, NoRealRootWritesNothing) {
    struct Case {
        const char* name;
        float a, b, c;
    };
    const Case cases[] = {
        {"t² + 1", 1, 0, 1},
        {"discriminant just below 0: t² - 2t + 1.0000001", 1, -2, 1.0000001f},
        {"negative a: -t² - 1", -1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float t0 = 7.0f;
        float t1 = 8.0f;
        EXPECT_FALSE(SolveQuadratic(c.a, c.b, c.c, t0, t1));
        EXPECT_EQ(t0, 7.0f);
        EXPECT_EQ(t1, 8.0f);
    }
}

// Roots of very different size: the textbook formula (-b ± √disc) / 2a loses the small root
// to cancellation in float. Each root must be right to float precision, against double.
TEST(SolveQuadratic, WidelySeparatedRootsKeepFloatPrecision) {
    struct Case {
        const char* name;
        float a, b, c;
    };
    const Case cases[] = {
        {"b < 0: roots near 1e-4 and 1e4", 1, -1e4f, 1},
        {"b > 0: roots near -1e4 and -1e-4", 1, 1e4f, 1},
        {"a sphere of radius 1e3 met from 1e-3 away", 1, -2e3f, 2e-3f},
        {"negative a", -0.5f, 3e3f, -0.03f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float t0 = 0.0f;
        float t1 = 0.0f;
        ASSERT_TRUE(SolveQuadratic(c.a, c.b, c.c, t0, t1));
        const double a = c.a, b = c.b, cc = c.c;
        const double root = std::sqrt(b * b - 4 * a * cc);
        // The large root by the formula in double, the small one from the product of the
        // roots, c / a.
        const double big = std::fabs(-b + root) > std::fabs(-b - root) ? (-b + root) / (2 * a)
                                                                       : (-b - root) / (2 * a);
        const double small = cc / (a * big);
        const double lo = std::fmin(big, small);
        const double hi = std::fmax(big, small);
        EXPECT_NEAR(t0, lo, 4 * FLT_EPSILON * std::fabs(lo));
        EXPECT_NEAR(t1, hi, 4 * FLT_EPSILON * std::fabs(hi));
    }
}
