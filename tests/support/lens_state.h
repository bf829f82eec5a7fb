#pragma once

// Whole-lens comparisons for checking that an operation changed exactly what it should.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "lens/lens_system.h"

namespace lens_state {

// Equal values, or both not a number.
inline bool Same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Every element in the same order with every field equal, the drawn rim and asphere included.
inline ::testing::AssertionResult SameElements(const std::vector<LensElement>& expected,
                                               const std::vector<LensElement>& actual) {
    if (expected.size() != actual.size()) {
        return ::testing::AssertionFailure()
               << "element count " << actual.size() << ", expected " << expected.size();
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const LensElement& e = expected[i];
        const LensElement& a = actual[i];
        if (e.isStop != a.isStop || !Same(e.radius, a.radius) || !Same(e.vertexZ, a.vertexZ) ||
            !Same(e.refractiveIndex, a.refractiveIndex) || !Same(e.aperture, a.aperture) ||
            e.enabled != a.enabled || !Same(e.rimZ, a.rimZ) || !Same(e.rimY, a.rimY) ||
            !Same(e.asphere.conic, a.asphere.conic) || e.asphere.terms != a.asphere.terms) {
            return ::testing::AssertionFailure()
                   << "element " << i << " is " << a << ", expected " << e;
        }
    }
    return ::testing::AssertionSuccess();
}

// As above for two lenses' element lists; a failure prints both lenses whole.
inline ::testing::AssertionResult SameElements(const LensSystem& expected,
                                               const LensSystem& actual) {
    ::testing::AssertionResult result = SameElements(expected.elements, actual.elements);
    if (!result) result << "\n  actual " << actual << "\n  expected " << expected;
    return result;
}

// The elements and every derived field equal.
inline void ExpectSameLens(const LensSystem& expected, const LensSystem& actual) {
    EXPECT_TRUE(SameElements(expected, actual));
    EXPECT_PRED2(Same, expected.frontFocalZ, actual.frontFocalZ);
    EXPECT_PRED2(Same, expected.rearFocalZ, actual.rearFocalZ);
    EXPECT_PRED2(Same, expected.frontPrincipalZ, actual.frontPrincipalZ);
    EXPECT_PRED2(Same, expected.rearPrincipalZ, actual.rearPrincipalZ);
    EXPECT_PRED2(Same, expected.exitPupil.x, actual.exitPupil.x);
    EXPECT_PRED2(Same, expected.exitPupil.y, actual.exitPupil.y);
    EXPECT_PRED2(Same, expected.exitPupil.z, actual.exitPupil.z);
    EXPECT_PRED2(Same, expected.fStop, actual.fStop);
    EXPECT_PRED2(Same, expected.maxFStop, actual.maxFStop);
    EXPECT_PRED2(Same, expected.minFStop, actual.minFStop);
    EXPECT_PRED2(Same, expected.imageZ, actual.imageZ);
    EXPECT_PRED2(Same, expected.objectDistance, actual.objectDistance);
}

}  // namespace lens_state
