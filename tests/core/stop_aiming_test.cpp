// StopAimer: rays from an object point aimed at points of the real stop, on every bundled lens
// at its own f-number, checked by tracing each aimed ray with the tests' own long-double skew
// trace (tests/support/reference_skew.h) to the stop's plane: on the axis it reaches every point
// of the stop; off the axis every point that a reference ray from the object reaches; from an
// object at infinity too; and a point no light from the object reaches is reported, with the row
// where the last ray tried ran out.
#include "trace/stop_aiming.h"

#include <gtest/gtest.h>

#include <array>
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

constexpr double kPi = 3.14159265358979323846;

struct ReadiedLens {
    std::string path;
    LensSystem lens;
    std::vector<reference::Surface> rows;
    std::size_t stopRow = 0;  // index in rows
};

ReadiedLens Ready(const std::string& path) {
    ReadiedLens r;
    r.path = path;
    EXPECT_TRUE(r.lens.Load(path.c_str()));
    EXPECT_EQ(PrepareLens(r.lens, 2000.0f), PreparationResult::Ready);
    r.rows = reference::HeldRows(path, r.lens);
    r.stopRow = reference::StopIndex(r.rows);
    return r;
}

reference::V3 V(const PointD& p) { return {p.x, p.y, p.z}; }
reference::V3 V(const VectorD& v) { return {v.x, v.y, v.z}; }

// Where the reference's trace of the aimed ray, with the rims ignored, crosses the stop's plane.
reference::SkewResult ReferenceToStop(const ReadiedLens& r, const RayD& ray) {
    return reference::TraceSkew(r.rows, V(ray.origin), V(ray.direction), false, 0, r.stopRow + 1);
}

// How far the reference may put the stop crossing from the program's: rounding through a
// lens of spheres; on the aspheric lens, whose reference surface is found by scanning and its
// normal by a numerical derivative, a little more.
double ReferenceSlack(const ReadiedLens& r) {
    return r.path.find("camera_31mm") != std::string::npos ? 1e-7 : 1e-10;
}

// The angle, from the lens's focal length, at which a distortion-free lens would image the
// object onto 0.7 of the 36x24 frame's half-diagonal.
double FieldAngle(const ReadiedLens& r) {
    return std::atan(0.7 * 21.633 / (r.lens.rearPrincipalZ - r.lens.rearFocalZ));
}

}  // namespace

// On the axis, at 2 m: the centre, six rings of the hexapolar grid out to the stop's rim and
// twelve points on the rim itself, every one reached, within the tolerance as the reference
// traces the ray; a grid costs a few traces to the stop per ray.
TEST(StopAimer, ReachesEveryPointOfTheStopOnTheAxisOfEveryBundledLens) {
    for (const std::string& path : BundledLensPaths()) {
        SCOPED_TRACE(path);
        const ReadiedLens r = Ready(path);
        const LensSequence lens(r.lens, LightTravel::FromObjectSide);
        const PointD object(0, 0, r.lens.objectDistance);
        StopAimer aimer(lens, ObjectPoint::At(object));
        const double radius = 0.5 * lens[lens.StopIndex()].aperture;
        EXPECT_NEAR(aimer.Tolerance(), 1e-9 * std::fmax(radius, 1.0), 1e-24);
        int traces = 0, rays = 0;
        for (int ring = 0; ring <= 7; ++ring) {
            const int count = ring == 0 ? 1 : (ring == 7 ? 12 : 6 * ring);
            for (int k = 0; k < count; ++k) {
                const double rho = radius * std::fmin(ring, 6) / 6.0;
                const double phi = 2.0 * kPi * (k + 0.5 * (ring == 7)) / count;
                const double x = rho * std::cos(phi), y = rho * std::sin(phi);
                SCOPED_TRACE(::testing::Message() << "stop point " << x << ", " << y);
                AimedRay aimed;
                ASSERT_TRUE(aimer.Aim(x, y, aimed));
                EXPECT_LE(aimed.miss, aimer.Tolerance());
                EXPECT_EQ(aimed.blockedRow, 0);
                EXPECT_EQ(aimed.ray.origin.z, object.z);
                const reference::SkewResult landed = ReferenceToStop(r, aimed.ray);
                ASSERT_TRUE(landed.reachedStop);
                EXPECT_LE(
                    std::hypot(double(landed.stopPoint.x) - x, double(landed.stopPoint.y) - y),
                    aimer.Tolerance() + ReferenceSlack(r));
                traces += aimed.traces;
                ++rays;
            }
        }
        EXPECT_LT(traces, 6 * rays);
    }
}

// Off the axis (0.7 of the frame's half-diagonal, the object point off both axes at 2 m): the
// points of the stop that rays from the object reach, found by the reference tracing rays from
// it through a grid over the front vertex plane, rims ignored, to the stop's opening. The aimer
// finds each one, the same ray as the reference's, landing within the tolerance.
TEST(StopAimer, FindsTheRayToEveryPointOfTheStopAnObjectOffTheAxisReaches) {
    int checked = 0;
    for (const std::string& path : BundledLensPaths()) {
        SCOPED_TRACE(path);
        const ReadiedLens r = Ready(path);
        const LensSequence lens(r.lens, LightTravel::FromObjectSide);
        const double z = r.lens.objectDistance;
        const double h = z * std::tan(FieldAngle(r));
        const PointD object(0.4 * h, -h, z);
        StopAimer aimer(lens, ObjectPoint::At(object));
        const double radius = 0.5 * lens[lens.StopIndex()].aperture;
        const double front = 0.5 * lens[0].aperture;
        for (int i = -6; i <= 6; ++i) {
            for (int k = -6; k <= 6; ++k) {
                const reference::V3 toward{front * i / 6.0, front * k / 6.0, lens[0].vertexZ};
                const reference::V3 d = reference::Unit(toward - V(object));
                const reference::SkewResult ref =
                    reference::TraceSkew(r.rows, V(object), d, false, 0, r.stopRow + 1);
                if (!ref.passed) continue;
                const double x = double(ref.stopPoint.x), y = double(ref.stopPoint.y);
                if (std::hypot(x, y) > radius) continue;
                SCOPED_TRACE(::testing::Message() << "stop point " << x << ", " << y);
                AimedRay aimed;
                ASSERT_TRUE(aimer.Aim(x, y, aimed));
                const reference::SkewResult landed = ReferenceToStop(r, aimed.ray);
                ASSERT_TRUE(landed.reachedStop);
                EXPECT_LE(
                    std::hypot(double(landed.stopPoint.x) - x, double(landed.stopPoint.y) - y),
                    aimer.Tolerance() + ReferenceSlack(r));
                // The same ray: its direction from the object is the reference ray's.
                EXPECT_NEAR(aimed.ray.direction.x, double(d.x), 1e-7);
                EXPECT_NEAR(aimed.ray.direction.y, double(d.y), 1e-7);
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 600);
}

// From the image side, as a chief ray is found from a point of the film: rays from a film point
// at 0.7 of the frame's half-diagonal (off both axes) aimed at points of the stop, traced back
// out of the lens, then turned round and traced forward by the reference from in front of the
// lens: by the reversibility of light they cross the stop where they were aimed and come back to
// the film point.
TEST(StopAimer, AimsFromTheImageSideOnEveryBundledLens) {
    for (const std::string& path : BundledLensPaths()) {
        SCOPED_TRACE(path);
        const ReadiedLens r = Ready(path);
        const LensSequence back(r.lens, LightTravel::FromImageSide);
        const double h = 0.7 * 21.633;
        const PointD film(0.3 * h, -0.95 * h, r.lens.imageZ);
        StopAimer aimer(back, ObjectPoint::At(film));
        const double radius = 0.5 * back[back.StopIndex()].aperture;
        SkewTraceOptions noRims;
        noRims.rims = false;
        for (const double f : {0.0, 0.1, -0.15}) {
            const double x = f * radius, y = 0.5 * f * radius;
            SCOPED_TRACE(::testing::Message() << "stop point " << x << ", " << y);
            AimedRay aimed;
            ASSERT_TRUE(aimer.Aim(x, y, aimed));
            EXPECT_EQ(aimed.ray.origin.z, film.z);
            SkewTrace out;
            ASSERT_TRUE(TraceSkewRay(back, aimed.ray, noRims, out));
            const reference::V3 d = -1.0L * V(out.ray.direction);
            const reference::V3 start = V(out.ray.origin) - 20.0L * d;
            const reference::SkewResult forward = reference::TraceSkew(r.rows, start, d, false);
            ASSERT_TRUE(forward.passed);
            EXPECT_LE(std::hypot(double(forward.stopPoint.x) - x, double(forward.stopPoint.y) - y),
                      aimer.Tolerance() + ReferenceSlack(r));
            const reference::V3 landed = reference::AtZ(forward.p, forward.d, film.z);
            EXPECT_NEAR(double(landed.x), film.x, 10.0 * ReferenceSlack(r));
            EXPECT_NEAR(double(landed.y), film.y, 10.0 * ReferenceSlack(r));
        }
    }
}

// An object at infinity, seen 10 degrees off the axis in y and 4 in x: every ray keeps the
// object's direction and lands where it was aimed, across the 85 mm's stop.
TEST(StopAimer, RaysFromAnObjectAtInfinityKeepItsDirection) {
    const ReadiedLens r = Ready(BundledLensPath());
    const LensSequence lens(r.lens, LightTravel::FromObjectSide);
    const VectorD direction =
        Normalize(VectorD(std::tan(4.0 * kPi / 180), -std::tan(10.0 * kPi / 180), -1.0));
    StopAimer aimer(lens, ObjectPoint::AtInfinity(direction * 3.0));
    const double radius = 0.5 * lens[lens.StopIndex()].aperture;
    for (int ring = 0; ring <= 4; ++ring) {
        for (int k = 0; k < 6 * ring + (ring == 0); ++k) {
            const double rho = 0.7 * radius * ring / 4.0;
            const double phi = 2.0 * kPi * k / (6 * ring + (ring == 0));
            const double x = rho * std::cos(phi), y = rho * std::sin(phi);
            SCOPED_TRACE(::testing::Message() << "stop point " << x << ", " << y);
            AimedRay aimed;
            ASSERT_TRUE(aimer.Aim(x, y, aimed));
            EXPECT_NEAR(aimed.ray.direction.x, direction.x, 1e-15);
            EXPECT_NEAR(aimed.ray.direction.y, direction.y, 1e-15);
            EXPECT_NEAR(aimed.ray.direction.z, direction.z, 1e-15);
            // It starts in front of the whole lens.
            EXPECT_GT(aimed.ray.origin.z, lens.MaxAperture());
            const reference::SkewResult landed = ReferenceToStop(r, aimed.ray);
            ASSERT_TRUE(landed.reachedStop);
            EXPECT_LE(std::hypot(double(landed.stopPoint.x) - x, double(landed.stopPoint.y) - y),
                      aimer.Tolerance() + ReferenceSlack(r));
        }
    }
}

// A point of the stop that no light from the object reaches (the 85 mm's stop rim below the
// axis, for an object 10 degrees below it: those rays would cross the front element where its
// two surfaces have met) is not found: the nearest ray tried, where the last one ran out, and
// the aimer as it was. Without a stop, or with the object inside the lens, nothing is aimed.
TEST(StopAimer, APointTheObjectsLightDoesNotReachIsReported) {
    const ReadiedLens r = Ready(BundledLensPath());
    const LensSequence lens(r.lens, LightTravel::FromObjectSide);
    const double z = r.lens.objectDistance;
    const PointD object(0, -z * std::tan(10.0 * kPi / 180), z);
    const double radius = 0.5 * lens[lens.StopIndex()].aperture;

    StopAimer aimer(lens, ObjectPoint::At(object));
    StopAimer undisturbed(lens, ObjectPoint::At(object));
    AimedRay first, again;
    ASSERT_TRUE(aimer.Aim(0.0, 0.3 * radius, first));
    ASSERT_TRUE(undisturbed.Aim(0.0, 0.3 * radius, again));

    AimedRay unreachable;
    EXPECT_FALSE(aimer.Aim(0.0, -radius, unreachable));
    EXPECT_GT(unreachable.miss, aimer.Tolerance());
    EXPECT_GE(unreachable.blockedRow, 1);
    EXPECT_LE(unreachable.blockedRow, 5);  // in the front group
    EXPECT_GT(unreachable.traces, 0);
    // The nearest ray tried does reach the plane, above the point aimed at.
    EXPECT_TRUE(std::isfinite(unreachable.stopPoint.y));
    EXPECT_GT(unreachable.stopPoint.y, -radius);

    AimedRay after, afterUndisturbed;
    ASSERT_TRUE(aimer.Aim(0.5 * radius, 0.1 * radius, after));
    ASSERT_TRUE(undisturbed.Aim(0.5 * radius, 0.1 * radius, afterUndisturbed));
    EXPECT_EQ(after.ray.direction.x, afterUndisturbed.ray.direction.x);
    EXPECT_EQ(after.ray.direction.y, afterUndisturbed.ray.direction.y);
    EXPECT_EQ(after.traces, afterUndisturbed.traces);

    AimedRay untouched;
    untouched.traces = -7;
    StopAimer inside(lens, ObjectPoint::At(PointD(0, 0, -20)));
    EXPECT_FALSE(inside.Aim(0, 0, untouched));
    EXPECT_EQ(untouched.traces, -7);

    LensSystem stopless;
    ASSERT_TRUE(stopless.Load(FixturePath("no_aperture_stop.lens").c_str()));
    const LensSequence noStop(stopless, LightTravel::FromObjectSide);
    StopAimer nothing(noStop, ObjectPoint::At(object));
    EXPECT_FALSE(nothing.Aim(0, 0, untouched));
    EXPECT_EQ(untouched.traces, -7);
}

// Far out in the bundled fisheye's field (65 degrees off the axis at 2 m) the paraxial start of
// the object's aim lies beyond what its light reaches, and no aim lands; started from the chief
// ray found from the film, reversed, the aimer finds the ray through the stop's centre and those
// around it, each crossing the stop where the reference's trace of it does.
TEST(StopAimer, StartedFromAKnownRayItReachesWhatThePaxaxialStartCannot) {
    const ReadiedLens r = Ready(SourcePath("lenses/fisheye_16mm_f2.8_US4256373.lens"));
    const LensSequence fromObject(r.lens, LightTravel::FromObjectSide);
    const LensSequence fromFilm(r.lens, LightTravel::FromImageSide);
    StopAimer chiefAimer(fromFilm, ObjectPoint::At(PointD(0.0, 17.3, r.lens.imageZ)));
    AimedRay chief;
    ASSERT_TRUE(chiefAimer.Aim(0.0, 0.0, chief));
    SkewTraceOptions open;
    open.rims = false;
    SkewTrace out;
    ASSERT_TRUE(TraceSkewRay(fromFilm, chief.ray, open, out));
    const PointD object = PointAtZ(out.ray, r.lens.objectDistance);
    ASSERT_GT(std::atan2(-object.y, object.z) * 180 / kPi, 60.0);

    StopAimer paraxial(fromObject, ObjectPoint::At(object));
    AimedRay lost;
    EXPECT_FALSE(paraxial.Aim(0.0, 0.0, lost));

    StopAimer started(fromObject, ObjectPoint::At(object));
    AimedRay unused;
    EXPECT_FALSE(started.StartFrom(RayD(PointD(0, 0, 1e9), VectorD(0, 0, -1))));  // misses
    ASSERT_TRUE(started.StartFrom(RayD(out.ray.origin, -out.ray.direction)));
    const double radius = 0.5 * fromObject[fromObject.StopIndex()].aperture;
    for (const auto& p : {std::array<double, 2>{0.0, 0.0}, std::array<double, 2>{0.3, 0.2},
                          std::array<double, 2>{0.0, -0.5}}) {
        AimedRay aimed;
        ASSERT_TRUE(started.Aim(p[0] * radius, p[1] * radius, aimed));
        const reference::SkewResult landed = ReferenceToStop(r, aimed.ray);
        EXPECT_NEAR(double(landed.stopPoint.x), p[0] * radius, aimed.miss + ReferenceSlack(r));
        EXPECT_NEAR(double(landed.stopPoint.y), p[1] * radius, aimed.miss + ReferenceSlack(r));
    }
}

// AimNear finds what Aim finds from a ray next to the point, and gives up on a point beyond the
// light's reach for far fewer traces than Aim spends to say the same.
TEST(StopAimer, AimNearGivesUpEarlyWhereTheLastRayDoesNotLead) {
    const ReadiedLens r = Ready(BundledLensPath());
    const LensSequence lens(r.lens, LightTravel::FromObjectSide);
    const double z = r.lens.objectDistance;
    const PointD object(0, -z * std::tan(10.0 * kPi / 180), z);
    const double radius = 0.5 * lens[lens.StopIndex()].aperture;
    StopAimer near(lens, ObjectPoint::At(object));
    StopAimer full(lens, ObjectPoint::At(object));
    AimedRay a, b;
    ASSERT_TRUE(near.AimNear(0.0, 0.3 * radius, a));  // no last ray yet: a full aim
    ASSERT_TRUE(full.Aim(0.0, 0.3 * radius, b));
    ASSERT_TRUE(near.AimNear(0.0, 0.25 * radius, a));
    ASSERT_TRUE(full.Aim(0.0, 0.25 * radius, b));
    EXPECT_EQ(a.ray.direction.y, b.ray.direction.y);
    EXPECT_EQ(a.traces, b.traces);

    AimedRay quick, slow;
    EXPECT_FALSE(near.AimNear(0.0, -radius, quick));
    EXPECT_FALSE(full.Aim(0.0, -radius, slow));
    EXPECT_LT(2 * quick.traces, slow.traces);
    EXPECT_GT(quick.miss, near.Tolerance());
}

// A looser tolerance is kept to, and the grid costs fewer traces with it.
TEST(StopAimer, ALooserToleranceIsKeptToAndCostsLess) {
    const ReadiedLens r = Ready(BundledLensPath());
    const LensSequence lens(r.lens, LightTravel::FromObjectSide);
    const double z = r.lens.objectDistance;
    const PointD object(3.0, -z * std::tan(FieldAngle(r)) * 0.5, z);
    const double radius = 0.5 * lens[lens.StopIndex()].aperture;
    int traces[2] = {0, 0};
    const double relative[2] = {StopAimer::kDefaultRelativeTolerance, 1e-6};
    for (int t = 0; t < 2; ++t) {
        StopAimer aimer(lens, ObjectPoint::At(object), relative[t]);
        EXPECT_DOUBLE_EQ(aimer.Tolerance(), relative[t] * radius);
        for (int i = -4; i <= 4; ++i) {
            for (int k = -4; k <= 4; ++k) {
                const double x = 0.2 * radius * i, y = 0.2 * radius * k;
                if (std::hypot(x, y) > 0.8 * radius) continue;
                AimedRay aimed;
                ASSERT_TRUE(aimer.Aim(x, y, aimed));
                const reference::SkewResult landed = ReferenceToStop(r, aimed.ray);
                EXPECT_LE(
                    std::hypot(double(landed.stopPoint.x) - x, double(landed.stopPoint.y) - y),
                    aimer.Tolerance() + ReferenceSlack(r));
                traces[t] += aimed.traces;
            }
        }
    }
    EXPECT_LT(traces[1], traces[0]);
}

// Aiming and tracing a grid of rays allocates nothing.
TEST(StopAimer, AimingAllocatesNothing) {
    const ReadiedLens r = Ready(SourcePath("lenses/micro_nikkor_200mm_f4_US5402268.lens"));
    const LensSequence lens(r.lens, LightTravel::FromObjectSide);
    const std::size_t before = allocations::Count();
    StopAimer aimer(lens, ObjectPoint::At(PointD(0, -50, 2000)));
    int aimed = 0;
    for (int i = -3; i <= 3; ++i) {
        for (int k = -3; k <= 3; ++k) {
            AimedRay ray;
            aimed += aimer.Aim(i, k, ray) ? 1 : 0;
        }
    }
    EXPECT_EQ(allocations::Count(), before);
    EXPECT_EQ(aimed, 49);
}

// A ray the aimer found is finished from the stop on, continuing the aimer's own trace: the same
// verdict, the same stopping row and, for a ray that passes, the same ray out of the lens to the
// last bit as a trace of the aimed ray from its start; with the stop's rim applied and left open.
// Off the axis of every bundled lens, over the hexapolar grid out to just beyond the stop's rim.
TEST(FinishAimedTrace, GivesWhatATraceFromTheStartGives) {
    int passed = 0, stopped = 0, byStop = 0;
    for (const std::string& path : BundledLensPaths()) {
        SCOPED_TRACE(path);
        const ReadiedLens r = Ready(path);
        const LensSequence lens(r.lens, LightTravel::FromObjectSide);
        const double h = std::tan(FieldAngle(r)) * (r.lens.objectDistance - lens[0].vertexZ);
        StopAimer aimer(lens, ObjectPoint::At(PointD(0.0, -h, r.lens.objectDistance)));
        const double radius = 0.5 * lens[lens.StopIndex()].aperture;
        for (int ring = 0; ring <= 7; ++ring) {
            const int count = ring == 0 ? 1 : 6 * ring;
            for (int k = 0; k < count; ++k) {
                const double rho = radius * ring / 6.5;
                const double phi = 2.0 * kPi * k / count;
                AimedRay aimed;
                if (!aimer.Aim(rho * std::cos(phi), rho * std::sin(phi), aimed)) continue;
                for (const bool stopRim : {true, false}) {
                    SCOPED_TRACE(::testing::Message()
                                 << "ring " << ring << " point " << k << " stop rim " << stopRim);
                    SkewTraceOptions options;
                    options.stopRim = stopRim;
                    SkewTrace whole, finished;
                    const bool passes = TraceSkewRay(lens, aimed.ray, options, whole);
                    ASSERT_EQ(FinishAimedTrace(lens, aimed, stopRim, finished), passes);
                    EXPECT_EQ(finished.status, whole.status);
                    EXPECT_EQ(finished.blockedRow, whole.blockedRow);
                    EXPECT_EQ(finished.blockedAt, whole.blockedAt);
                    if (!passes) {
                        ++stopped;
                        byStop += whole.status == SkewTraceStatus::OutsideStop ? 1 : 0;
                        continue;
                    }
                    ++passed;
                    EXPECT_EQ(finished.refractions, whole.refractions);
                    EXPECT_EQ(finished.index, whole.index);
                    for (const double c : {finished.ray.origin.x - whole.ray.origin.x,
                                           finished.ray.origin.y - whole.ray.origin.y,
                                           finished.ray.origin.z - whole.ray.origin.z,
                                           finished.ray.direction.x - whole.ray.direction.x,
                                           finished.ray.direction.y - whole.ray.direction.y,
                                           finished.ray.direction.z - whole.ray.direction.z}) {
                        EXPECT_EQ(c, 0.0);
                    }
                }
            }
        }
    }
    EXPECT_GT(passed, 500);
    EXPECT_GT(stopped, 100);
    EXPECT_GT(byStop, 20);
}
