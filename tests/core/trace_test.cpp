// LensSystem::Trace: a ray carried through the elements in list order, the points it records
// and the ray it leaves with, in each way a trace can end.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "lens/lens_system.h"
#include "tests/support/lens_builders.h"
#include "tests/support/lens_state.h"
#include "tests/support/reference_optics.h"
#include "trace/surface_crossing.h"

namespace {

// A biconvex singlet, the stop, then a meniscus-like pair of surfaces, listed in the order a
// ray from the image side (travelling toward +z) meets them; each index is that of the medium
// the ray enters.
LensSystem TestLens() {
    LensSystem lens;
    lens.elements = {
        Surface(-40, -30, 1.5f, 30),  // into glass
        Surface(60, -22, 1.0f, 30),   // back to air
        Stop(-15, 12),
        Surface(-100, -10, 1.6f, 24),
        Surface(1e8f, -4, 1.0f, 24),  // flat, as lens files write it
    };
    return lens;
}

// The same lens for the reference trace, object side first.
std::vector<reference::Surface> TestLensReference() {
    return {
        {1e8, -4, 24, false, 1.0, 1.6},  {-100, -10, 24, false, 1.6, 1.0},
        {0, -15, 12, true, 1.0, 1.0},    {60, -22, 30, false, 1.0, 1.5},
        {-40, -30, 30, false, 1.5, 1.0},
    };
}

constexpr float kStartZ = -100.0f;  // 70 mm behind the first element

Ray MeridionalRay(float y, float slope) {
    Ray ray(Point(0, y, kStartZ), Vector(0, slope, 1));
    ray.tMin = 0.002f;
    ray.tMax = 1e6f;
    ray.aux = 0.25f;
    return ray;
}

reference::MeridionalRay ReferenceRay(const Ray& ray) {
    const double length = std::hypot(ray.direction.y, ray.direction.z);
    return {ray.origin.y, ray.origin.z, ray.direction.y / length, ray.direction.z / length};
}

void ExpectPointNear(const Point& actual, double y, double z, double tolerance) {
    SCOPED_TRACE(::testing::PrintToString(actual));
    EXPECT_EQ(actual.x, 0.0f);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
}

void ExpectSameRay(const Ray& actual, const Ray& expected) {
    SCOPED_TRACE(::testing::PrintToString(actual));
    EXPECT_EQ(actual.origin.x, expected.origin.x);
    EXPECT_EQ(actual.origin.y, expected.origin.y);
    EXPECT_EQ(actual.origin.z, expected.origin.z);
    EXPECT_EQ(actual.direction.x, expected.direction.x);
    EXPECT_EQ(actual.direction.y, expected.direction.y);
    EXPECT_EQ(actual.direction.z, expected.direction.z);
    EXPECT_EQ(actual.tMin, expected.tMin);
    EXPECT_EQ(actual.tMax, expected.tMax);
    EXPECT_EQ(actual.aux, expected.aux);
}

// A ray the trace must not write into.
Ray Untouched() { return Ray(Point(7, 7, 7), Vector(7, 7, 7)); }

void ExpectUntouched(const Ray& out) { ExpectSameRay(out, Untouched()); }

}  // namespace

// Success: the start, one point per refracting surface (none for the stop), then a point on the
// outgoing ray five times as far along z from the last surface as the start lies from the first
// element. Checked against a double-precision trace by the angle form of Snell's law.
TEST(Trace, SuccessfulPathHoldsStartEachSurfaceAndTheExtension) {
    struct Case {
        const char* name;
        float y, slope;
    };
    const Case cases[] = {
        {"along the axis", 0, 0},
        {"parallel to the axis at height 4", 4, 0},
        {"from the axis, rising", 0, 0.05f},
        {"below the axis, falling", -2, -0.03f},
    };
    const LensSystem lens = TestLens();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ray ray = MeridionalRay(c.y, c.slope);
        reference::MeridionalRay expected = ReferenceRay(ray);
        std::vector<reference::MeridionalRay> hits;
        ASSERT_TRUE(reference::TraceFromImageSide(TestLensReference(), expected, &hits));
        ASSERT_EQ(hits.size(), 4u);

        Ray out = Untouched();
        RayPath path;
        ASSERT_TRUE(lens.Trace(ray, out, path));
        ASSERT_EQ(path.size(), 6u);
        EXPECT_EQ(path[0].x, ray.origin.x);
        EXPECT_EQ(path[0].y, ray.origin.y);
        EXPECT_EQ(path[0].z, ray.origin.z);
        for (std::size_t i = 0; i < hits.size(); ++i) {
            SCOPED_TRACE(i);
            ExpectPointNear(path[i + 1], hits[i].y, hits[i].z, 2e-5);
        }
        // 5 × 70 mm along z beyond the last surface.
        const double run = 5 * 70.0 / std::fabs(expected.dz);
        ExpectPointNear(path[5], expected.y + run * expected.dy, expected.z + run * expected.dz,
                        1e-4);
        EXPECT_NEAR(path[5].z, -4 + 350, 1e-3);

        // out: the ray as it leaves the last surface, with the input's bounds and aux.
        EXPECT_EQ(out.origin.y, path[4].y);
        EXPECT_EQ(out.origin.z, path[4].z);
        EXPECT_EQ(out.direction.x, 0.0f);
        EXPECT_NEAR(out.direction.y, expected.dy, 1e-6);
        EXPECT_NEAR(out.direction.z, expected.dz, 1e-6);
        EXPECT_EQ(out.tMin, 0.002f);
        EXPECT_EQ(out.tMax, 1e6f);
        EXPECT_EQ(out.aux, 0.25f);
    }
}

TEST(Trace, AlongTheAxisTheSurfacePointsAreTheVertices) {
    const LensSystem lens = TestLens();
    Ray out;
    RayPath path;
    ASSERT_TRUE(lens.Trace(Ray(Point(0, 0, -100), Vector(0, 0, 2)), out, path));
    const float z[] = {-100, -30, -22, -10, -4, 346};
    ASSERT_EQ(path.size(), 6u);
    for (std::size_t i = 0; i < path.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectPointNear(path[i], 0, z[i], 1e-5);
    }
}

// Stopped by the stop: the path ends at the ray's crossing of the stop's plane; out unwritten.
TEST(Trace, RayBlockedByTheStopEndsOnTheStopsPlane) {
    const LensSystem lens = TestLens();
    const Ray ray = MeridionalRay(9, 0);
    reference::MeridionalRay expected = ReferenceRay(ray);
    std::vector<reference::MeridionalRay> hits;
    const std::vector<reference::Surface> whole = TestLensReference();
    const std::vector<reference::Surface> behindStop(whole.begin() + 3, whole.end());
    ASSERT_TRUE(reference::TraceFromImageSide(behindStop, expected, &hits));
    const double t = (-15 - expected.z) / expected.dz;
    const double stopY = expected.y + t * expected.dy;
    ASSERT_GT(stopY, 6.0);  // beyond the stop's half diameter

    Ray out = Untouched();
    RayPath path;
    EXPECT_FALSE(lens.Trace(ray, out, path));
    ASSERT_EQ(path.size(), 4u);
    ExpectPointNear(path[0], 9, kStartZ, 0);
    ExpectPointNear(path[1], hits[0].y, hits[0].z, 2e-5);
    ExpectPointNear(path[2], hits[1].y, hits[1].z, 2e-5);
    ExpectPointNear(path[3], stopY, -15, 2e-5);
    ExpectUntouched(out);
}

// The stop is a round opening: it compares the crossing's distance from the axis with half its
// diameter, the boundary passing, in x as in y. The surfaces are switched off so that the ray
// reaches the stop unbent.
TEST(Trace, StopComparesTheCrossingsDistanceFromTheAxis) {
    struct Case {
        const char* name;
        float x, y;
        bool passes;
    };
    const Case cases[] = {
        {"exactly at half the diameter passes", 0, 6, true},
        {"one float step beyond fails", 0, std::nextafter(6.0f, 7.0f), false},
        {"below the axis, exactly at the edge passes", 0, -6, true},
        {"below the axis, beyond fails", 0, -6.5f, false},
        {"on the axis in y, exactly at the edge in x, passes", -6, 0, true},
        {"on the axis in y, one float step beyond in x, fails", std::nextafter(6.0f, 7.0f), 0,
         false},
        {"far off in x, on the axis in y, fails", 100, 0, false},
        {"off both axes, 5.66 from the axis, passes", 4, 4, true},
        {"off both axes, 6.36 from the axis, fails", 4.5f, -4.5f, false},
    };
    LensSystem lens = TestLens();
    for (LensElement& e : lens.elements) e.enabled = e.isStop;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ray out = Untouched();
        RayPath path;
        EXPECT_EQ(lens.Trace(Ray(Point(c.x, c.y, kStartZ), Vector(0, 0, 1)), out, path), c.passes);
        if (c.passes) {
            ASSERT_EQ(path.size(), 2u);  // nothing recorded for a stop that lets the ray by
        } else {
            ASSERT_EQ(path.size(), 2u);
            EXPECT_EQ(path[1].x, c.x);
            EXPECT_EQ(path[1].y, c.y);
            EXPECT_EQ(path[1].z, -15.0f);
            ExpectUntouched(out);
        }
    }
}

// On a meridional ray (x = 0, either sign of zero) the round stop gives exactly the verdict of
// the height test |y| > aperture/2 it replaced, in both precisions: at the rim and one step
// either side of it, for the tiniest and the largest numbers, and for a crossing that is not a
// number; so every fan the viewer draws is stopped as before, to the last bit.
template <typename T>
void ExpectMeridionalVerdictOfTheHeight() {
    const T big = std::numeric_limits<T>::max();
    const T tiny = std::numeric_limits<T>::denorm_min();
    for (const T aperture : {T(12), T(0), tiny, T(2) * tiny, big, T(33.587433)}) {
        const T half = aperture * T(0.5);
        const T heights[] = {T(0),
                             half,
                             -half,
                             std::nextafter(half, big),
                             std::nextafter(half, T(0)),
                             -std::nextafter(half, big),
                             tiny,
                             big,
                             -big,
                             std::numeric_limits<T>::quiet_NaN()};
        for (const T y : heights) {
            for (const T x : {T(0), -T(0)}) {
                SCOPED_TRACE(::testing::Message() << "aperture " << aperture << ", y " << y);
                EXPECT_EQ(OutsideStop(PointT<T>(x, y, T(-15)), aperture), std::fabs(y) > half);
            }
        }
    }
}

TEST(Trace, TheRoundStopGivesAMeridionalCrossingTheVerdictOfItsHeight) {
    ExpectMeridionalVerdictOfTheHeight<float>();
    ExpectMeridionalVerdictOfTheHeight<double>();
}

// Stopped at a surface: the path keeps the points before that surface, nothing for it.
TEST(Trace, RayBlockedAtASurfaceKeepsThePointsBeforeIt) {
    struct Case {
        const char* name;
        float y, slope;
        float secondAperture;   // of the singlet's second surface
        std::size_t blockedAt;  // surfaces crossed before the one that stops the ray
    };
    const Case cases[] = {
        {"outside the first surface's aperture: only the start", 16, 0, 30, 0},
        {"through the first surface at 11.47, outside the second's radius of 11", 0, 0.16f, 22, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LensSystem lens = TestLens();
        lens.elements[1].aperture = c.secondAperture;
        std::vector<reference::Surface> lensReference = TestLensReference();
        lensReference[3].aperture = c.secondAperture;

        const Ray ray = MeridionalRay(c.y, c.slope);
        reference::MeridionalRay expected = ReferenceRay(ray);
        std::vector<reference::MeridionalRay> hits;
        ASSERT_FALSE(reference::TraceFromImageSide(lensReference, expected, &hits));
        ASSERT_EQ(hits.size(), c.blockedAt);

        Ray out = Untouched();
        RayPath path;
        EXPECT_FALSE(lens.Trace(ray, out, path));
        ASSERT_EQ(path.size(), 1 + c.blockedAt);
        ExpectPointNear(path[0], c.y, kStartZ, 0);
        for (std::size_t i = 0; i < hits.size(); ++i) {
            ExpectPointNear(path[i + 1], hits[i].y, hits[i].z, 2e-5);
        }
        ExpectUntouched(out);
    }
}

TEST(Trace, TotalInternalReflectionStopsTheRayAtThatSurface) {
    // Into glass of 1.9 through a flat, then out through a strongly curved surface at 48.6° of
    // incidence, beyond the critical angle of 31.8°.
    LensSystem lens;
    lens.elements = {Surface(1e8f, -10, 1.9f, 40), Surface(10, 0, 1.0f, 40)};
    Ray out = Untouched();
    RayPath path;
    EXPECT_FALSE(lens.Trace(Ray(Point(0, 7.5f, -50), Vector(0, 0, 1)), out, path));
    ASSERT_EQ(path.size(), 2u);
    ExpectPointNear(path[1], 7.5, -10, 1e-5);
    ExpectUntouched(out);
}

// With nothing to cross, the path is the start and the extension point on the input ray, and
// out is the input ray itself, direction not normalised.
TEST(Trace, LensWithNothingToCrossLeavesTheRayAsItCame) {
    struct Case {
        const char* name;
        bool disable;
    };
    const Case cases[] = {
        {"every element disabled", true},
        {"every element of index 1.0, the stop too", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LensSystem lens = TestLens();
        for (LensElement& e : lens.elements) {
            if (c.disable) {
                e.enabled = false;
            } else {
                e.refractiveIndex = 1.0f;
            }
        }
        const std::vector<LensElement> before = lens.elements;
        // Outside every aperture, so any element taking part would stop it.
        const Ray ray = MeridionalRay(20, 0.5f);
        Ray out = Untouched();
        RayPath path;
        ASSERT_TRUE(lens.Trace(ray, out, path));
        ASSERT_EQ(path.size(), 2u);
        ExpectPointNear(path[0], 20, kStartZ, 0);
        // t = 5 × |70 / 1| along the unnormalised direction.
        ExpectPointNear(path[1], 20 + 350 * 0.5, kStartZ + 350, 1e-4);
        ExpectSameRay(out, ray);
        EXPECT_TRUE(lens_state::SameElements(before, lens.elements));
    }
}

// An element whose index equals the medium the ray is in is not looked at: inserting such
// elements, each with an aperture that would stop the ray, changes nothing in the result.
TEST(Trace, ElementWithTheCurrentIndexIsPassedOver) {
    LensSystem plain = TestLens();
    LensSystem padded = TestLens();
    auto& list = padded.elements;
    list.insert(list.begin() + 1, Surface(20, -26, 1.5f, 0.5f));  // inside the glass of 1.5
    LensElement airStop = Stop(-20, 0.5f);
    airStop.refractiveIndex = 1.0f;  // in air, behind the singlet
    list.insert(list.begin() + 3, airStop);
    list.push_back(Surface(-30, 5, 1.0f, 0.5f));  // air to air in front of the lens

    const Ray ray = MeridionalRay(3, 0.02f);
    Ray outPlain;
    RayPath pathPlain;
    ASSERT_TRUE(plain.Trace(ray, outPlain, pathPlain));
    Ray outPadded;
    RayPath pathPadded;
    ASSERT_TRUE(padded.Trace(ray, outPadded, pathPadded));
    ASSERT_EQ(pathPadded.size(), pathPlain.size());
    for (std::size_t i = 0; i < pathPlain.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pathPadded[i].y, pathPlain[i].y);
        EXPECT_EQ(pathPadded[i].z, pathPlain[i].z);
    }
    ExpectSameRay(outPadded, outPlain);
}

// A ray that starts inside glass (from a stop in glass, say) is traced from that medium: the
// glass-to-air surface it meets first refracts it by Snell's law from the glass's index, where a
// trace starting in air would pass over it as a change into the medium it is already in.
TEST(Trace, ARayStartingInGlassRefractsAtTheFirstSurfaceIntoAir) {
    LensSystem lens;
    lens.elements = {
        Surface(1e8f, -10, 1.0f, 40),  // flat, glass to air for a ray toward +z
        Surface(-50, 0, 1.5f, 40),     // back into glass
    };
    const Ray ray(Point(0, 0, -20), Vector(0, 0.2f, 1));
    Ray outInAir;
    RayPath pathInAir;
    ASSERT_TRUE(lens.Trace(ray, outInAir, pathInAir));
    EXPECT_EQ(pathInAir.size(), 3u) << "from air the flat surface is passed over";

    Ray out;
    RayPath path;
    ASSERT_TRUE(lens.Trace(ray, out, path, 1.5f));
    ASSERT_EQ(path.size(), 4u);
    // Snell at the flat surface: n sin(i) = n' sin(i'), the normal along the axis.
    const double sinIn = 0.2 / std::hypot(0.2, 1.0);
    reference::MeridionalRay expected = ReferenceRay(ray);
    reference::Surface flat{1e8, -10, 40, false, 1.0, 1.5};
    ASSERT_TRUE(reference::RefractAt(flat, 1.5, 1.0, expected));
    EXPECT_NEAR(expected.dy, 1.5 * sinIn, 1e-8);  // the reference itself, by the angle form
    ExpectPointNear(path[1], expected.y, expected.z, 1e-5);
    reference::Surface front{-50, 0, 40, false, 1.5, 1.0};
    ASSERT_TRUE(reference::RefractAt(front, 1.0, 1.5, expected));
    ExpectPointNear(path[2], expected.y, expected.z, 1e-4);
    const double length = std::hypot(out.direction.y, out.direction.z);
    EXPECT_NEAR(out.direction.y / length, expected.dy, 1e-6);
}

// The final segment's length follows the first element of the list, even a disabled one.
TEST(Trace, ExtensionMeasuresFromTheFirstElementEvenWhenDisabled) {
    LensSystem lens = TestLens();
    LensElement far = Surface(-10, -60, 1.5f, 40);
    far.enabled = false;
    lens.elements.insert(lens.elements.begin(), far);
    Ray out;
    RayPath path;
    ASSERT_TRUE(lens.Trace(Ray(Point(0, 0, -100), Vector(0, 0, 1)), out, path));
    ASSERT_EQ(path.size(), 6u);  // nothing recorded for the disabled element
    // 5 × 40 mm beyond the last surface, not 5 × 70 mm as the first enabled element would give.
    ExpectPointNear(path[5], 0, -4 + 200, 1e-4);
}

// A ray that never reaches a plane it must reach: no infinite or not-a-number point is recorded,
// the trace fails, and out is not written.
TEST(Trace, RayParallelToAPlaneItMustReachFails) {
    struct Case {
        const char* name;
        Point origin;
        bool onlyStop;
    };
    const Case cases[] = {
        {"crossing the stop's plane: never", Point(0, 0, kStartZ), true},
        {"crossing the stop's plane: lying in it", Point(0, 0, -15), true},
        {"the extension: nothing to cross, no z to run along", Point(0, 0, kStartZ), false},
        {"the extension from the first element's plane", Point(0, 0, -30), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LensSystem lens = TestLens();
        for (LensElement& e : lens.elements) e.enabled = c.onlyStop && e.isStop;
        Ray out = Untouched();
        RayPath path;
        EXPECT_FALSE(lens.Trace(Ray(c.origin, Vector(0, 1, 0)), out, path));
        ASSERT_EQ(path.size(), 1u);
        EXPECT_EQ(path[0].z, c.origin.z);
        ExpectUntouched(out);
    }
}

// The trace appends and never clears: a second ray's points follow the first's.
TEST(Trace, AppendsToThePathItIsGiven) {
    const LensSystem lens = TestLens();
    Ray out;
    RayPath path;
    ASSERT_TRUE(lens.Trace(MeridionalRay(0, 0), out, path));
    EXPECT_FALSE(lens.Trace(MeridionalRay(16, 0), out, path));
    ASSERT_EQ(path.size(), 7u);
    EXPECT_EQ(path[6].y, 16.0f);
    EXPECT_EQ(path[6].z, kStartZ);
}
