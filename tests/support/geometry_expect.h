#pragma once

// Exact, component-wise comparisons of points and vectors, printing the actual value on failure.
#include <gtest/gtest.h>

#include "geometry/point.h"
#include "geometry/vector.h"

inline void ExpectVectorEq(const Vector& actual, const Vector& expected) {
    SCOPED_TRACE(::testing::PrintToString(actual));
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

inline void ExpectPointEq(const Point& actual, const Point& expected) {
    SCOPED_TRACE(::testing::PrintToString(actual));
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}
