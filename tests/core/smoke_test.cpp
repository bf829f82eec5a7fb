/*
 * Loads the bundled lens and, only if that succeeds, checks its element count.
 */
#include <gtest/gtest.h>

#include "lens/lens_system.h"
#include "tests/support/test_paths.h"

TEST(BundledLens, LoadsWithItsThirteenRows) {
    LensSystem lens;
    ASSERT_TRUE(lens.Load(BundledLensPath().c_str()));
    EXPECT_EQ(lens.elements.size(), 13u);
}
