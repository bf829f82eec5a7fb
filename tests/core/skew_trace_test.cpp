// TraceSkewRay: the analyses' double-precision trace of rays in any direction through a
// LensSequence, against the tests' own long-double skew-ray trace (tests/support/
// reference_skew.h): where rays land, which row stops them and why, with and without the rims,
// and traces that start at a stop in glass.
#include "trace/skew_trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lens/lens_system.h"
#include "paraxial/lens_preparation.h"
#include "tests/support/allocations.h"
#include "tests/support/held_prescription.h"
#include "tests/support/reference_skew.h"
#include "tests/support/test_paths.h"

namespace {

// The lens file readied as the viewer readies it (its stop sized for the smallest f-number),
// and the reference's rows holding the same numbers.
struct ReadiedLens {
    LensSystem lens;
    std::vector<reference::Surface> rows;
};

ReadiedLens Ready(const std::string& path) {
    ReadiedLens r;
    EXPECT_TRUE(r.lens.Load(path.c_str()));
    EXPECT_EQ(PrepareLens(r.lens, 2000.0f), PreparationResult::Ready);
    r.rows = reference::HeldRows(path, r.lens);
    return r;
}

reference::V3 V(const PointD& p) { return {p.x, p.y, p.z}; }
reference::V3 V(const VectorD& v) { return {v.x, v.y, v.z}; }

}  // namespace

// On every bundled lens, from an object point on the axis and one off both axes (at the
// field of 0.7 of the 36x24 frame's half-diagonal), rays through a grid over the front vertex
// plane, skew all but a few: the same verdict and the same stopping row as the reference, with
// the rims and without; the stop's crossing and the film point within 1e-9 mm of the
// reference's (1e-7 mm on the aspheric lens, whose reference surface is found by scanning).
// Rays passing within 1e-6 mm of a rim, where the two may round to different sides, are left
// out.
TEST(TraceSkewRay, AgreesWithTheReferenceThroughEveryBundledLens) {
    int passed = 0, stopped = 0, byStop = 0;
    for (const std::string& path : BundledLensPaths()) {
        SCOPED_TRACE(path);
        const ReadiedLens r = Ready(path);
        const LensSequence lens(r.lens, LightTravel::FromObjectSide);
        const double focal = r.lens.rearPrincipalZ - r.lens.rearFocalZ;
        const double h = 2000.0 * 0.7 * 21.633 / focal;
        const double front = 0.5 * lens[0].aperture;
        const double tolerance = path.find("camera_31mm") != std::string::npos ? 1e-7 : 1e-9;
        for (const PointD object : {PointD(0, 0, 2000), PointD(0.3 * h, -h, 2000)}) {
            for (const bool rims : {true, false}) {
                SkewTraceOptions options;
                options.rims = rims;
                // Without the rims, rays far past them can meet a sphere's vertex half twice
                // where two surfaces cross: the grid keeps to three quarters of the front rim.
                const double reach = rims ? front : 0.75 * front;
                for (int i = -4; i <= 4; ++i) {
                    for (int k = -4; k <= 4; ++k) {
                        const PointD target(reach * i / 4.0, reach * k / 4.0, lens[0].vertexZ);
                        const RayD ray(object, Normalize(target - object));
                        SkewTrace trace;
                        const bool passes = TraceSkewRay(lens, ray, options, trace);
                        const reference::SkewResult expected =
                            reference::TraceSkew(r.rows, V(object), V(ray.direction), rims);
                        if (std::fabs(expected.clearance) < 1e-6) continue;
                        SCOPED_TRACE(::testing::Message()
                                     << "ray to " << target << " rims " << rims);
                        ASSERT_EQ(passes, expected.passed);
                        EXPECT_EQ(trace.status == SkewTraceStatus::Passed, passes);
                        EXPECT_EQ(trace.blockedRow, expected.blockedRow);
                        EXPECT_EQ(trace.reachedStop, expected.reachedStop);
                        if (trace.reachedStop && expected.reachedStop) {
                            EXPECT_NEAR(trace.stopPoint.x, double(expected.stopPoint.x), tolerance);
                            EXPECT_NEAR(trace.stopPoint.y, double(expected.stopPoint.y), tolerance);
                        }
                        if (!passes) {
                            ++stopped;
                            if (trace.status == SkewTraceStatus::OutsideStop) ++byStop;
                            EXPECT_EQ(lens[trace.blockedAt].row, trace.blockedRow);
                            continue;
                        }
                        ++passed;
                        const PointD film = PointAtZ(trace.ray, r.lens.imageZ);
                        const reference::V3 expectedFilm =
                            reference::AtZ(expected.p, expected.d, r.lens.imageZ);
                        EXPECT_NEAR(film.x, double(expectedFilm.x), tolerance);
                        EXPECT_NEAR(film.y, double(expectedFilm.y), tolerance);
                        EXPECT_NEAR(trace.ray.direction.Length(), 1.0, 1e-15);
                        EXPECT_EQ(trace.index, 1.0);
                    }
                }
            }
        }
    }
    EXPECT_GT(passed, 500);
    EXPECT_GT(stopped, 500);
    EXPECT_GT(byStop, 50);
}

// The clearance a trace measures on request: the smallest margin of its crossings of the
// refracting surfaces to their rims, the stop's left out, as the reference's trace finds it with
// the stop opened; negative for a ray beyond a rim when the rims are ignored; infinite unless
// asked for.
TEST(TraceSkewRay, MeasuresHowNearItComesToARim) {
    const ReadiedLens r = Ready(BundledLensPath());
    const LensSequence lens(r.lens, LightTravel::FromObjectSide);
    std::vector<reference::Surface> openStop = r.rows;
    for (reference::Surface& s : openStop) {
        if (s.isStop) s.aperture = INFINITY;
    }
    const PointD object(3.0, -300.0, 2000.0);
    const double front = 0.5 * lens[0].aperture;
    int beyond = 0;
    for (int i = -4; i <= 4; ++i) {
        const PointD target(0.0, 0.75 * front * i / 4.0, lens[0].vertexZ);
        const RayD ray(object, Normalize(target - object));
        SkewTraceOptions options;
        options.rims = false;
        options.clearance = true;
        SkewTrace trace;
        const bool passes = TraceSkewRay(lens, ray, options, trace);
        const reference::SkewResult expected =
            reference::TraceSkew(openStop, V(object), V(ray.direction), false);
        ASSERT_EQ(passes, expected.passed);
        if (!passes) continue;  // it misses a surface, rims or none
        EXPECT_NEAR(trace.clearance, double(expected.clearance), 1e-9);
        if (trace.clearance < 0.0) ++beyond;
        SkewTrace plain;
        TraceSkewRay(lens, ray, SkewTraceOptions(), plain);
        EXPECT_TRUE(std::isinf(plain.clearance));
    }
    EXPECT_GT(beyond, 0);
}

// What stops a ray, named from its one trace: beyond the stop's opening the stop (its row and
// where it was crossed), beyond a rim that surface; with the rims ignored both pass. A trace
// up to the stop ends there.
TEST(TraceSkewRay, TheBlockerIsNamedFromTheOneTrace) {
    LensSystem lens;
    ASSERT_TRUE(lens.Load(FixturePath("front_element_vignetting.lens").c_str()));
    const LensSequence sequence(lens, LightTravel::FromObjectSide);
    ASSERT_EQ(sequence.StopIndex(), 2);
    struct Case {
        const char* name;
        RayD ray;
        bool rims;
        SkewTraceStatus status;
        int row;
        int refractions;
    };
    const Case cases[] = {
        {"axial, inside everything", RayD(PointD(1, -2, 50), VectorD(0, 0, -1)), true,
         SkewTraceStatus::Passed, 0, 4},
        {"skew, 9.2 mm out at the front, 5.6 at the stop of radius 5",
         RayD(PointD(6.5, 6.5, 50), VectorD(0, 0, -1)), true, SkewTraceStatus::OutsideStop, 3, 2},
        {"the same ray with the rims ignored", RayD(PointD(6.5, 6.5, 50), VectorD(0, 0, -1)), false,
         SkewTraceStatus::Passed, 0, 4},
        {"skew, 12.7 mm out at the front rim of radius 12",
         RayD(PointD(9, -9, 50), VectorD(0, 0, -1)), true, SkewTraceStatus::OutsideAperture, 1, 0},
        {"the same ray with the rims ignored", RayD(PointD(9, -9, 50), VectorD(0, 0, -1)), false,
         SkewTraceStatus::Passed, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkewTraceOptions options;
        options.rims = c.rims;
        SkewTrace trace;
        EXPECT_EQ(TraceSkewRay(sequence, c.ray, options, trace),
                  c.status == SkewTraceStatus::Passed);
        EXPECT_EQ(trace.status, c.status);
        EXPECT_EQ(trace.blockedRow, c.row);
        EXPECT_EQ(trace.refractions, c.refractions);
        if (c.status == SkewTraceStatus::OutsideStop) {
            EXPECT_TRUE(trace.reachedStop);
            EXPECT_EQ(trace.stopPoint.z, -35.0);
            EXPECT_EQ(trace.blockedAt, 2);
            // Stopped at the stop, the ray is the one that left row 2 (radius -200 at z = -5).
            const PointD& o = trace.ray.origin;
            EXPECT_NEAR(std::hypot(std::hypot(o.x, o.y), o.z - 195.0), 200.0, 1e-9);
            EXPECT_GT(std::hypot(trace.stopPoint.x, trace.stopPoint.y), 5.0);
        }
    }

    // Up to the stop only: the two surfaces in front of it, and its crossing.
    SkewTraceOptions toStop;
    toStop.end = static_cast<std::size_t>(sequence.StopIndex()) + 1;
    SkewTrace trace;
    EXPECT_TRUE(TraceSkewRay(sequence, RayD(PointD(1, 1, 50), VectorD(0, 0, -1)), toStop, trace));
    EXPECT_EQ(trace.refractions, 2);
    EXPECT_TRUE(trace.reachedStop);
    EXPECT_EQ(trace.stopPoint.z, -35.0);
}

// A trace that starts at a stop in glass starts in the glass: from the stop's centre toward the
// front it is bent at the front surface from index 1.5 into air, as the reference's sphere and
// Snell's law bend it; told it starts in air, it would pass the surface by as an air-to-air row.
TEST(TraceSkewRay, ATraceFromAStopInGlassStartsInGlass) {
    LensSystem lens;
    ASSERT_TRUE(lens.Load(FixturePath("singlet_with_stop_in_its_glass.lens").c_str()));
    const LensSequence back(lens, LightTravel::FromImageSide);
    ASSERT_EQ(back.StopIndex(), 3);
    const RayD fromStop(PointD(0, 0, -4), Normalize(VectorD(0.1, 0.2, 1)));
    SkewTraceOptions options;
    options.first = 3;
    SkewTrace trace;
    ASSERT_TRUE(TraceSkewRay(back, fromStop, options, trace));
    EXPECT_EQ(trace.refractions, 1);
    EXPECT_EQ(trace.index, 1.0);

    reference::Surface front;
    front.radius = 50;
    front.vertexZ = 0;
    reference::V3 at{0, 0, 0};
    const reference::V3 d = V(fromStop.direction);
    ASSERT_TRUE(reference::SphereCrossing(front, V(fromStop.origin), d, at));
    reference::V3 bent{0, 0, 0};
    ASSERT_TRUE(reference::Snell(d, reference::SphereNormal(front, at), 1.5L, 1.0L, bent));
    EXPECT_NEAR(trace.ray.origin.x, double(at.x), 1e-12);
    EXPECT_NEAR(trace.ray.origin.y, double(at.y), 1e-12);
    EXPECT_NEAR(trace.ray.origin.z, double(at.z), 1e-12);
    EXPECT_NEAR(trace.ray.direction.x, double(bent.x), 1e-12);
    EXPECT_NEAR(trace.ray.direction.y, double(bent.y), 1e-12);
    EXPECT_NEAR(trace.ray.direction.z, double(bent.z), 1e-12);

    SkewTrace explicitGlass;
    options.startIndex = 1.5;
    ASSERT_TRUE(TraceSkewRay(back, fromStop, options, explicitGlass));
    EXPECT_EQ(explicitGlass.ray.direction.y, trace.ray.direction.y);

    SkewTrace inAir;
    options.startIndex = 1.0;
    ASSERT_TRUE(TraceSkewRay(back, fromStop, options, inAir));
    EXPECT_EQ(inAir.refractions, 0);
    EXPECT_EQ(inAir.ray.direction.y, fromStop.direction.y);
}

// Tracing allocates nothing.
TEST(TraceSkewRay, AllocatesNothing) {
    const ReadiedLens r = Ready(SourcePath("lenses/micro_nikkor_200mm_f4_US5402268.lens"));
    const LensSequence lens(r.lens, LightTravel::FromObjectSide);
    const std::size_t before = allocations::Count();
    int passed = 0;
    for (int i = -5; i <= 5; ++i) {
        SkewTrace trace;
        const RayD ray(PointD(0, 200, 2000), Normalize(VectorD(i, 3.0 - 200.0, -2000.0)));
        passed += TraceSkewRay(lens, ray, SkewTraceOptions(), trace) ? 1 : 0;
    }
    EXPECT_EQ(allocations::Count(), before);
    EXPECT_GT(passed, 0);
}

// A stop row of thickness 0 behind a surface that bulges through the stop's plane near its rim
// (the cooke fixture's row 4, radius +10.18): the light crosses the plane on its way to the
// surface, and that is where the stop is met, as the reference finds it by carrying the ray
// across rows 1 to 3 and following its line to the plane; the refracted ray's line, extended
// back, crosses the plane elsewhere.
TEST(TraceSkewRay, TheStopIsMetWhereTheLightFirstCrossesItsPlane) {
    const std::string path = FixturePath("cooke_stop_behind_positive_radius.lens");
    const ReadiedLens r = Ready(path);
    const LensSequence lens(r.lens, LightTravel::FromObjectSide);
    ASSERT_EQ(lens.StopIndex(), 4);
    const double stopZ = lens[4].vertexZ;
    ASSERT_EQ(stopZ, lens[3].vertexZ);
    int crossedBefore = 0;
    for (const double height : {1.0, 2.5, 2.9, -2.8}) {
        SCOPED_TRACE(::testing::Message() << "toward height " << height);
        const PointD object(0.7, -3.0, 1000.0);
        const RayD ray(object, Normalize(PointD(0.4 * height, height, -8.0) - object));
        SkewTraceOptions toStop;
        toStop.end = 5;
        toStop.rims = false;
        SkewTrace trace;
        ASSERT_TRUE(TraceSkewRay(lens, ray, toStop, trace));
        ASSERT_TRUE(trace.reachedStop);
        // The reference: across rows 1 to 3, then its line to row 4 and to the plane.
        const reference::SkewResult front =
            reference::TraceSkew(r.rows, V(object), V(ray.direction), false, 0, 3);
        ASSERT_TRUE(front.passed);
        const reference::SkewResult throughRow4 =
            reference::TraceSkew(r.rows, V(object), V(ray.direction), false, 0, 4);
        ASSERT_TRUE(throughRow4.passed);
        const reference::V3 onPlane = reference::AtZ(front.p, front.d, stopZ);
        const reference::V3 refractedLine = reference::AtZ(throughRow4.p, throughRow4.d, stopZ);
        if (throughRow4.p.z < stopZ) {
            ++crossedBefore;  // row 4 is met behind the stop's plane
            EXPECT_NEAR(trace.stopPoint.x, double(onPlane.x), 1e-10);
            EXPECT_NEAR(trace.stopPoint.y, double(onPlane.y), 1e-10);
            EXPECT_GT(std::hypot(double(refractedLine.x - onPlane.x),
                                 double(refractedLine.y - onPlane.y)),
                      1e-6);
        } else {
            EXPECT_NEAR(trace.stopPoint.y, double(refractedLine.y), 1e-10);
        }
    }
    EXPECT_GE(crossedBefore, 2) << "the cases should meet row 4 behind the plane";
}

// A trace with the rims ignored notes the first rim the ray passes beyond: the row a trace with
// the rims stops it at, by the same test on the same hit; none for a ray the rims pass. (A ray
// the open trace cannot carry across a row, one it misses or is reflected at, is stopped at that
// row either way.) Through the bundled lenses from an object off both axes, with the stop's
// opening counted and not.
TEST(TraceSkewRay, WithTheRimsIgnoredItNotesTheRowARimWouldStopTheRayAt) {
    int noted = 0, clear = 0;
    for (const std::string& path : BundledLensPaths()) {
        SCOPED_TRACE(path);
        const ReadiedLens r = Ready(path);
        const LensSequence lens(r.lens, LightTravel::FromObjectSide);
        const double focal = r.lens.rearPrincipalZ - r.lens.rearFocalZ;
        const double h = 2000.0 * 0.7 * 21.633 / focal;
        const PointD object(0.3 * h, -h, 2000);
        const double reach = 0.75 * 0.5 * lens[0].aperture;
        for (const bool stopRim : {true, false}) {
            for (int i = -4; i <= 4; ++i) {
                for (int k = -4; k <= 4; ++k) {
                    const PointD target(reach * i / 4.0, reach * k / 4.0, lens[0].vertexZ);
                    const RayD ray(object, Normalize(target - object));
                    SkewTraceOptions with, without;
                    with.stopRim = without.stopRim = stopRim;
                    without.rims = false;
                    SkewTrace stopped, open;
                    const bool passes = TraceSkewRay(lens, ray, with, stopped);
                    const bool openPasses = TraceSkewRay(lens, ray, without, open);
                    SCOPED_TRACE(::testing::Message() << "ray to " << target);
                    if (!openPasses && open.rimAt < 0) {
                        // Stopped at a row it did not get through (missed, or reflected where
                        // a rim stops it first): the same row stops it with the rims.
                        EXPECT_FALSE(passes);
                        EXPECT_EQ(stopped.blockedAt, open.blockedAt);
                        continue;
                    }
                    const bool byRim = stopped.status == SkewTraceStatus::OutsideAperture ||
                                       stopped.status == SkewTraceStatus::OutsideStop;
                    if (passes || !byRim) {
                        EXPECT_EQ(open.rimRow, 0);
                        EXPECT_EQ(open.rimAt, -1);
                        ++clear;
                    } else {
                        EXPECT_EQ(open.rimRow, stopped.blockedRow);
                        EXPECT_EQ(open.rimAt, stopped.blockedAt);
                        ++noted;
                    }
                }
            }
        }
    }
    EXPECT_GT(noted, 200);
    EXPECT_GT(clear, 200);
}
