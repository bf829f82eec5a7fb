#include <gtest/gtest.h>

#include <cmath>

#include "geometry/ray.h"
#include "lens/lens_element.h"
#include "tests/support/reference_optics.h"

// Focusing sends rays from object points up to 100 m in front of the lens. From that far the
// sphere's quadratic is the small difference of squares near 1e10, which single precision
// cannot hold, so the hit must not depend on how far away the ray started. The reference is
// the same surface in double precision.
TEST(DistantOriginRefract, HitAndDirectionDoNotDependOnTheStartDistance) {
    // The bundled lens's front surface.
    LensElement surface;
    surface.radius = 66.436f;
    surface.vertexZ = 0.0f;
    surface.refractiveIndex = 1.77279f;
    surface.aperture = 60.79f;
    reference::Surface ref;
    ref.radius = 66.436;
    ref.vertexZ = 0.0;
    ref.indexBehind = 1.77279;
    ref.aperture = 60.79;

    struct Case {
        const char* name;
        float startZ;
        bool towardFocus;  // aimed at the axis at z = 47, where focusing aims; else parallel
    };
    const Case cases[] = {
        {"parallel, 30 mm away", 30.0f, false},
        {"parallel, 10 m away", 10000.0f, false},
        {"parallel, 100 m away", 100000.0f, false},
        {"toward the focal point, 2 m away", 2000.0f, true},
        {"toward the focal point, 100 m away", 100000.0f, true},
    };
    const float height = 4.1125f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector direction =
            c.towardFocus ? Vector(0.0f, -height, 47.0f - c.startZ) : Vector(0.0f, 0.0f, -1.0f);
        const Ray ray(Point(0.0f, height, c.startZ), direction);
        Ray out;
        Point hit;
        ASSERT_TRUE(surface.Refract(ray, out, hit, 1.0f));

        reference::MeridionalRay expected{height, c.startZ, ray.direction.y, ray.direction.z};
        const double len = std::hypot(expected.dy, expected.dz);
        expected.dy /= len;
        expected.dz /= len;
        ASSERT_TRUE(reference::RefractAt(ref, 1.0, 1.77279, expected));

        EXPECT_NEAR(hit.y, expected.y, 1e-4);
        EXPECT_NEAR(hit.z, expected.z, 1e-4);
        const double outLen = std::hypot(out.direction.y, out.direction.z);
        EXPECT_NEAR(out.direction.y / outLen, expected.dy, 2e-6);
        EXPECT_NEAR(out.direction.z / outLen, expected.dz, 2e-6);
    }
}
