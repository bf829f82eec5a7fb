// LensSystem::MakeTestRays and LensSystem::ComputeCardinalPoints: F, F', P, P' from two real
// rays parallel to the axis, against optics computed independently in double precision.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "lens/lens_system.h"
#include "tests/support/lens_state.h"
#include "tests/support/reference_optics.h"
#include "tests/support/test_paths.h"

namespace {

// The lens as loading leaves it, from rows in file order: vertices accumulated, the stop
// flagged, then reversed to run from the image side. For lenses of fewer rows than a lens file
// needs.
LensSystem FromRows(const std::vector<reference::Row>& rows) {
    LensSystem lens;
    float z = 0.0f;
    for (const reference::Row& r : rows) {
        LensElement e;
        e.isStop = r.IsStop();
        e.radius = static_cast<float>(r.radius);
        e.vertexZ = z;
        e.refractiveIndex = static_cast<float>(r.index);
        e.aperture = static_cast<float>(r.aperture);
        lens.elements.push_back(e);
        z -= static_cast<float>(r.thickness);
    }
    lens.Reverse();
    return lens;
}

void SetCardinalPoints(LensSystem& lens, float f, float fRear, float p, float pRear) {
    lens.frontFocalZ = f;
    lens.rearFocalZ = fRear;
    lens.frontPrincipalZ = p;
    lens.rearPrincipalZ = pRear;
}

void ExpectCardinalPoints(const LensSystem& lens, float f, float fRear, float p, float pRear) {
    EXPECT_EQ(lens.frontFocalZ, f);
    EXPECT_EQ(lens.rearFocalZ, fRear);
    EXPECT_EQ(lens.frontPrincipalZ, p);
    EXPECT_EQ(lens.rearPrincipalZ, pRear);
}

void ExpectNear(const LensSystem& lens, const reference::CardinalPoints& cp, double tolerance) {
    EXPECT_NEAR(lens.frontFocalZ, cp.front, tolerance) << "F";
    EXPECT_NEAR(lens.rearFocalZ, cp.rear, tolerance) << "F'";
    EXPECT_NEAR(lens.frontPrincipalZ, cp.frontPrincipal, tolerance) << "P";
    EXPECT_NEAR(lens.rearPrincipalZ, cp.rearPrincipal, tolerance) << "P'";
}

void ExpectSamePoints(const RayPath& actual, const std::vector<Point>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].x, expected[i].x);
        EXPECT_EQ(actual[i].y, expected[i].y);
        EXPECT_EQ(actual[i].z, expected[i].z);
    }
}

// A biconvex singlet (R1 = 60, R2 = -40, 8 mm of n = 1.5168) with a 2 mm stop 5 mm behind it:
// the test rays run at h = 0.25 mm.
const std::vector<reference::Row> kSinglet = {
    {60, 8, 1.5168, 20},
    {-40, 5, 1.0, 20},
    {0, 0, 0, 2},
};

}  // namespace

TEST(MakeTestRays, HeightAndStartFollowTheApertures) {
    struct Case {
        const char* name;
        float stopAperture;
        bool narrowDisabledElement;
        float h;
    };
    const Case cases[] = {
        {"the singlet: an eighth of the stop's 2 mm", 2, false, 0.25f},
        {"a wider stop: the surfaces' 20 mm now the smallest", 40, false, 2.5f},
        {"a disabled element still counts", 40, true, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LensSystem lens = FromRows(kSinglet);
        lens.ApertureStop()->aperture = c.stopAperture;
        if (c.narrowDisabledElement) {
            lens.elements[1].aperture = 4;
            lens.elements[1].enabled = false;
        }
        const float margin = std::fmax(20.0f, c.stopAperture) * 0.5f;
        Ray objectSide;
        Ray imageSide;
        lens.MakeTestRays(objectSide, imageSide);

        EXPECT_EQ(objectSide.origin.x, 0.0f);
        EXPECT_EQ(objectSide.origin.y, c.h);
        EXPECT_EQ(objectSide.origin.z, 0.0f + margin);  // in front of the front vertex
        EXPECT_EQ(objectSide.direction.x, 0.0f);
        EXPECT_EQ(objectSide.direction.y, 0.0f);
        EXPECT_EQ(objectSide.direction.z, -1.0f);

        EXPECT_EQ(imageSide.origin.x, 0.0f);
        EXPECT_EQ(imageSide.origin.y, -c.h);
        EXPECT_EQ(imageSide.origin.z, -13.0f - margin);  // behind the stop, the rearmost element
        EXPECT_EQ(imageSide.direction.x, 0.0f);
        EXPECT_EQ(imageSide.direction.y, 0.0f);
        EXPECT_EQ(imageSide.direction.z, 1.0f);

        for (const Ray* r : {&objectSide, &imageSide}) {
            EXPECT_EQ(r->tMin, 0.001f);
            EXPECT_EQ(r->tMax, FLT_MAX);
            EXPECT_EQ(r->aux, 0.0f);
        }
    }
}

// Against the thick-lens formulas: 1/f = (n-1)·[1/R1 - 1/R2 + (n-1)·d/(n·R1·R2)], the principal
// planes -f·(n-1)·d/(n·R2) behind the front vertex and -f·(n-1)·d/(n·R1) behind the rear one.
TEST(ComputeCardinalPoints, ThickBiconvexLensInAirMatchesTheThickLensFormulas) {
    const double r1 = 60, r2 = -40, d = 8, n = 1.5168;
    const double f = 1 / ((n - 1) * (1 / r1 - 1 / r2 + (n - 1) * d / (n * r1 * r2)));
    reference::CardinalPoints formula;
    formula.frontPrincipal = 0 - (-f * (n - 1) * d / (n * r2));
    formula.rearPrincipal = -d - (-f * (n - 1) * d / (n * r1));
    formula.front = formula.frontPrincipal + f;
    formula.rear = formula.rearPrincipal - f;

    // The two paraxial references agree, and the real-ray construction in double approaches
    // them as the height goes to 0.
    const std::vector<reference::Surface> layout = reference::Layout(kSinglet);
    const reference::CardinalPoints yNu = reference::ParaxialCardinalPoints(layout);
    EXPECT_NEAR(yNu.front, formula.front, 1e-9);
    EXPECT_NEAR(yNu.rear, formula.rear, 1e-9);
    EXPECT_NEAR(yNu.frontPrincipal, formula.frontPrincipal, 1e-9);
    EXPECT_NEAR(yNu.rearPrincipal, formula.rearPrincipal, 1e-9);
    reference::CardinalPoints nearAxis;
    ASSERT_TRUE(reference::RealRayCardinalPoints(layout, 1e-4, nearAxis));
    EXPECT_NEAR(nearAxis.front, formula.front, 1e-6);
    EXPECT_NEAR(nearAxis.rearPrincipal, formula.rearPrincipal, 1e-6);

    LensSystem lens = FromRows(kSinglet);
    RayPath imageSidePath;
    RayPath objectSidePath;
    ASSERT_TRUE(lens.ComputeCardinalPoints(imageSidePath, objectSidePath));

    // The program's test rays run at h = 0.25 mm, where the singlet's spherical aberration
    // moves the real rays' crossings by less than 3e-3 mm from the paraxial values.
    ExpectNear(lens, formula, 0.01);
    reference::CardinalPoints atTestHeight;
    ASSERT_TRUE(reference::RealRayCardinalPoints(layout, 0.25, atTestHeight));
    ExpectNear(lens, atTestHeight, 2e-3);

    // A positive lens: F on the object side of P, F' on the image side of P'.
    EXPECT_GT(lens.frontFocalZ, lens.frontPrincipalZ);
    EXPECT_LT(lens.rearFocalZ, lens.rearPrincipalZ);
    // Each test ray's points: start, two surfaces, extension.
    EXPECT_EQ(imageSidePath.size(), 4u);
    EXPECT_EQ(objectSidePath.size(), 4u);
}

// Mirror-symmetric about the stop's plane at z = -11: the two test rays are mirror images, so
// the results are too, to float precision.
TEST(ComputeCardinalPoints, MirrorSymmetricLensGivesMirrorSymmetricResults) {
    LensSystem lens;
    ASSERT_TRUE(lens.Load(FixturePath("symmetric_biconvex_pair.lens").c_str()));
    RayPath imageSidePath;
    RayPath objectSidePath;
    ASSERT_TRUE(lens.ComputeCardinalPoints(imageSidePath, objectSidePath));

    const float middle = -11.0f;
    EXPECT_NEAR(lens.frontFocalZ - lens.frontPrincipalZ, lens.rearPrincipalZ - lens.rearFocalZ,
                1e-4);
    EXPECT_NEAR(lens.frontPrincipalZ - middle, middle - lens.rearPrincipalZ, 1e-4);
    EXPECT_NEAR(lens.frontFocalZ - middle, middle - lens.rearFocalZ, 1e-4);
    EXPECT_GT(lens.frontFocalZ - lens.frontPrincipalZ, 0.0f);

    // And against the real-ray construction in double at the program's height, 0.5 mm.
    reference::CardinalPoints expected;
    ASSERT_TRUE(reference::RealRayCardinalPoints(
        reference::ReadLayout(FixturePath("symmetric_biconvex_pair.lens")), 0.5, expected));
    ExpectNear(lens, expected, 2e-3);
}

// A plano-convex lens whose curved surface is so strong (radius 6.25 for test rays at h = 5)
// that a ray parallel to the axis inside the glass meets it beyond the critical angle, while a
// ray from the air gets in. Curved side to the object: the image-side ray (traced first) fails;
// curved side to the image: the object-side ray (traced second) fails.
TEST(ComputeCardinalPoints, FailedTraceLeavesListAndFieldsAsTheyWere) {
    struct Case {
        const char* name;
        std::vector<reference::Row> rows;
        std::size_t imageSidePoints, objectSidePoints;
    };
    const Case cases[] = {
        {"the first trace fails: the list is never reversed, the second never traced",
         {{6.25, 15, 1.5, 40}, {1e8, 5, 1.0, 40}, {0, 0, 0, 40}},
         2,  // start, the flat rear surface
         0},
        {"the second trace fails: the list comes back in its stored order",
         {{1e8, 15, 1.5, 40}, {-6.25, 5, 1.0, 40}, {0, 0, 0, 40}},
         4,  // the whole image-side trace
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LensSystem lens = FromRows(c.rows);
        const std::vector<LensElement> before = lens.elements;
        SetCardinalPoints(lens, 11, 12, 13, 14);
        RayPath imageSidePath;
        RayPath objectSidePath;
        EXPECT_FALSE(lens.ComputeCardinalPoints(imageSidePath, objectSidePath));
        EXPECT_TRUE(lens_state::SameElements(before, lens.elements));
        ExpectCardinalPoints(lens, 11, 12, 13, 14);
        EXPECT_EQ(imageSidePath.size(), c.imageSidePoints);
        EXPECT_EQ(objectSidePath.size(), c.objectSidePoints);
    }
}

TEST(ComputeCardinalPoints, SuccessRestoresTheListAndItsFlags) {
    LensSystem lens = FromRows(kSinglet);
    lens.ApertureStop()->enabled = false;
    const std::vector<LensElement> before = lens.elements;
    RayPath imageSidePath;
    RayPath objectSidePath;
    ASSERT_TRUE(lens.ComputeCardinalPoints(imageSidePath, objectSidePath));
    EXPECT_TRUE(lens_state::SameElements(before, lens.elements));
}

TEST(ComputeCardinalPoints, EmptyListFailsAndWritesNothing) {
    LensSystem lens;
    SetCardinalPoints(lens, 11, 12, 13, 14);
    RayPath imageSidePath;
    RayPath objectSidePath;
    EXPECT_FALSE(lens.ComputeCardinalPoints(imageSidePath, objectSidePath));
    ExpectCardinalPoints(lens, 11, 12, 13, 14);
    EXPECT_TRUE(imageSidePath.empty());
    EXPECT_TRUE(objectSidePath.empty());
}

// One list for both: the image-side trace's points, then the object-side trace's.
TEST(ComputeCardinalPoints, SamePathForBothHoldsBothTracesInOrder) {
    LensSystem separate = FromRows(kSinglet);
    RayPath imageSidePath;
    RayPath objectSidePath;
    ASSERT_TRUE(separate.ComputeCardinalPoints(imageSidePath, objectSidePath));

    LensSystem shared = FromRows(kSinglet);
    RayPath both;
    ASSERT_TRUE(shared.ComputeCardinalPoints(both, both));

    std::vector<Point> expected(imageSidePath.begin(), imageSidePath.end());
    expected.insert(expected.end(), objectSidePath.begin(), objectSidePath.end());
    ExpectSamePoints(both, expected);
    EXPECT_LT(both[0].z, -13.0f);                   // the image-side ray starts behind the lens
    EXPECT_GT(both[imageSidePath.size()].z, 0.0f);  // the object-side ray in front of it
    ExpectCardinalPoints(shared, separate.frontFocalZ, separate.rearFocalZ,
                         separate.frontPrincipalZ, separate.rearPrincipalZ);
}

// The bundled lens against a paraxial y-nu trace of its prescription in double, and against the
// same real-ray construction in double at the program's test height.
TEST(ComputeCardinalPoints, BundledLensAgreesWithAnIndependentCalculation) {
    LensSystem lens;
    ASSERT_TRUE(lens.Load(BundledLensPath().c_str()));
    const std::vector<LensElement> before = lens.elements;
    RayPath imageSidePath;
    RayPath objectSidePath;
    ASSERT_TRUE(lens.ComputeCardinalPoints(imageSidePath, objectSidePath));
    EXPECT_TRUE(lens_state::SameElements(before, lens.elements));

    const std::vector<reference::Surface> layout = reference::ReadLayout(BundledLensPath());
    const reference::CardinalPoints paraxial = reference::ParaxialCardinalPoints(layout);
    // The y-nu trace reproduces the lens's published first-order values.
    EXPECT_NEAR(paraxial.front, 47.0424, 1e-4);
    EXPECT_NEAR(paraxial.rear, -107.0392, 1e-4);
    EXPECT_NEAR(paraxial.frontPrincipal, -37.9708, 1e-4);
    EXPECT_NEAR(paraxial.rearPrincipal, -22.0260, 1e-4);

    // The test rays are real rays at h = an eighth of the smallest aperture (the last surface's
    // 32.9 mm), 4.11 mm: on this f/1.4 lens their crossings lie up to a tenth of a millimetre
    // from the paraxial ones. That difference, as the double-precision real-ray construction at
    // the same height finds it, bounds the comparison with the paraxial values.
    double smallest = 1e30;
    for (const reference::Surface& s : layout) smallest = std::fmin(smallest, s.aperture);
    const double h = smallest / 8;
    EXPECT_NEAR(h, 4.1125, 1e-9);
    reference::CardinalPoints real;
    ASSERT_TRUE(reference::RealRayCardinalPoints(layout, h, real));
    const double slack = 2e-3;  // single-precision trace through 12 surfaces
    EXPECT_NEAR(lens.frontFocalZ, paraxial.front, std::fabs(real.front - paraxial.front) + slack);
    EXPECT_NEAR(lens.rearFocalZ, paraxial.rear, std::fabs(real.rear - paraxial.rear) + slack);
    EXPECT_NEAR(lens.frontPrincipalZ, paraxial.frontPrincipal,
                std::fabs(real.frontPrincipal - paraxial.frontPrincipal) + slack);
    EXPECT_NEAR(lens.rearPrincipalZ, paraxial.rearPrincipal,
                std::fabs(real.rearPrincipal - paraxial.rearPrincipal) + slack);
    ExpectNear(lens, real, slack);

    // The construction itself is paraxial in the limit of a small height.
    reference::CardinalPoints nearAxis;
    ASSERT_TRUE(reference::RealRayCardinalPoints(layout, 1e-4, nearAxis));
    EXPECT_NEAR(nearAxis.front, paraxial.front, 1e-5);
    EXPECT_NEAR(nearAxis.rear, paraxial.rear, 1e-5);
    EXPECT_NEAR(nearAxis.frontPrincipal, paraxial.frontPrincipal, 1e-5);
    EXPECT_NEAR(nearAxis.rearPrincipal, paraxial.rearPrincipal, 1e-5);
}

// Every lens of the collection against the real-ray construction in double at the program's
// height: the same numbers to what a single-precision trace through the lens can hold, which
// for the long lenses is a few parts in 1e5 of the focal length.
TEST(ComputeCardinalPoints, CollectedLensesAgreeWithTheRealRayConstructionInDouble) {
    struct Case {
        const char* file;
        double focalLength;
    };
    const Case cases[] = {
        {"achromat_100mm_f7_fraunhofer.lens", 100},
        {"angenieux_100mm_f1_US2701982.lens", 100},
        {"fisheye_16mm_f2.8_US4256373.lens", 16},
        {"flektagon_100mm_f2.8_DE953471.lens", 100},
        {"heliar_254mm_f5.lens", 254},
        {"micro_nikkor_200mm_f4_US5402268.lens", 200},
        {"nikkor_300mm_f2_US4732459.lens", 300},
        {"nikkor_600mm_f5.6_US4113357.lens", 600},
        {"nikkor_85mm_f1.4_US4396256.lens", 85},
        {"primoplan_100mm_f1.5_DE1387593.lens", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = SourcePath(std::string("lenses/") + c.file);
        LensSystem lens;
        ASSERT_TRUE(lens.Load(path.c_str()));
        RayPath imageSidePath;
        RayPath objectSidePath;
        ASSERT_TRUE(lens.ComputeCardinalPoints(imageSidePath, objectSidePath));

        const std::vector<reference::Surface> layout = reference::ReadLayout(path);
        double smallest = 1e30;
        for (const reference::Surface& s : layout) smallest = std::fmin(smallest, s.aperture);
        reference::CardinalPoints real;
        ASSERT_TRUE(reference::RealRayCardinalPoints(layout, smallest / 8, real));
        ExpectNear(lens, real, 1e-4 * c.focalLength);
    }
}
