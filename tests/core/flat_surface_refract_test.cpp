#include <gtest/gtest.h>

#include <cmath>

#include "geometry/ray.h"
#include "lens/lens_element.h"

// Lens files write a flat surface as radius 1e8. In single precision the sphere's equation then
// holds terms near 1e16 whose difference is the whole answer, so the intersection must be formed
// without that cancellation. The reference is the plane z = vertexZ and Snell's law for a plane,
// in double precision.
TEST(FlatSurfaceRefract, RadiusOneE8MeetsThePlaneAtItsVertexAndObeysSnell) {
    struct Case {
        const char* name;
        float radius;
        float vertexZ;
    };
    const Case cases[] = {
        {"front of a filter plate, far behind the front vertex", 1e8f, -29.4176f},
        {"rear of a filter plate", -1e8f, -27.952f},
        {"flat at the front vertex", 1e8f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LensElement surface;
        surface.radius = c.radius;
        surface.vertexZ = c.vertexZ;
        surface.refractiveIndex = 1.5186f;
        surface.aperture = 14.4f;

        // A ray from 10 mm in front of the surface, falling 0.1 mm per mm toward -z.
        const double y0 = 1.5, slope = 0.1, gap = 10.0;
        const Ray ray(Point(0.0f, static_cast<float>(y0), c.vertexZ + static_cast<float>(gap)),
                      Vector(0.0f, static_cast<float>(slope), -1.0f));
        Ray out;
        Point hit;
        ASSERT_TRUE(surface.Refract(ray, out, hit, 1.0f));

        EXPECT_NEAR(hit.z, c.vertexZ, 1e-4);
        EXPECT_NEAR(hit.y, y0 + slope * gap, 1e-4);
        const double sinIn = slope / std::sqrt(1.0 + slope * slope);
        const double sinOut = out.direction.y / std::hypot(out.direction.y, out.direction.z);
        EXPECT_NEAR(sinOut, sinIn / 1.5186, 1e-6);
        EXPECT_LT(out.direction.z, 0.0f);
    }
}
