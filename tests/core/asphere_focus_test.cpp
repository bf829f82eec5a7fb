// The point of an aspheric surface: a plano-convex lens whose convex face is the hyperboloid
// k = -n² brings a distant axial point to a point, where the same lens with a spherical face
// blurs it over hundreds of micrometres. The rays go through the program's exact trace; the
// film plane and the RMS blur are computed here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "analysis/image_analysis.h"
#include "lens/lens_system.h"
#include "paraxial/lens_preparation.h"
#include "tests/support/reference_optics.h"
#include "tests/support/test_paths.h"

namespace {

// The RMS distance from the axis at the plane z = filmZ of a beam parallel to the axis that
// fills a circle of the given radius in front of the lens: rays on a square grid of spacing
// radius/12 inside the circle, skew rays included, traced from z = +1000 toward -z. `traced`
// counts the rays that got through.
double RmsBlur(LensSystem& lens, double radius, double filmZ, int& traced) {
    lens.Reverse();  // the list then runs from the object side
    double sum = 0.0;
    traced = 0;
    const int n = 12;
    for (int i = -n; i <= n; ++i) {
        for (int j = -n; j <= n; ++j) {
            const float x = static_cast<float>(radius * i / n);
            const float y = static_cast<float>(radius * j / n);
            if (double(x) * x + double(y) * y > radius * radius) continue;
            Ray out;
            RayPath path;
            if (!lens.Trace(Ray(Point(x, y, 1000.0f), Vector(0, 0, -1)), out, path)) continue;
            const double t = (filmZ - out.origin.z) / out.direction.z;
            const double fx = out.origin.x + t * out.direction.x;
            const double fy = out.origin.y + t * out.direction.y;
            sum += fx * fx + fy * fy;
            ++traced;
        }
    }
    lens.Reverse();
    return std::sqrt(sum / traced);
}

}  // namespace

TEST(AsphereFocus, HyperbolicPlanoConvexFocusesADistantPointToAPoint) {
    // n = 1.5, R = 50: f = R / (n - 1) = 100 behind the rear vertex at z = -15, where the far
    // focus of the hyperboloid k = -n² lies.
    const double filmZ = -15.0 - 50.0 / 0.5;
    struct Case {
        const char* file;
        double below;           // RMS blur in mm is below this ...
        double above;           // ... and above this
        double focusTolerance;  // of the program's F' from filmZ
    };
    const Case cases[] = {
        {"hyperbolic_plano_convex.lens", 0.2e-3, 0.0, 1e-3},
        // The sphere's focal points, found with real rays at 5 mm, lie in front of the paraxial
        // focus by its spherical aberration there (about 1.1 mm).
        {"spherical_plano_convex.lens", 3.0, 0.3, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        LensSystem lens;
        ASSERT_TRUE(lens.Load(FixturePath(c.file).c_str()));
        int traced = 0;
        const double rms = RmsBlur(lens, 19.5, filmZ, traced);
        EXPECT_GT(traced, 400);
        EXPECT_LT(rms, c.below);
        EXPECT_GT(rms, c.above);
        RecordProperty(c.file, std::to_string(rms * 1000.0) + " um");

        // The program's own focal point lies on that film plane.
        RayPath a, b;
        ASSERT_TRUE(lens.ComputeCardinalPoints(a, b));
        EXPECT_NEAR(lens.rearFocalZ, filmZ, c.focusTolerance);
    }
}

// The bundled aspheric lens (US 8,427,765, example 1): its header's focal length is the paraxial
// one of its rows (the asphere has no r² term, so it leaves the paraxial trace alone), and the
// program's focal length, from real rays through the asphere, lies within 0.5 % of it.
TEST(AsphereFocus, BundledAsphericLensAgreesWithItsParaxialFocalLength) {
    const std::string path = SourcePath("lenses/camera_31mm_f2.1_US8427765.lens");
    const reference::CardinalPoints paraxial =
        reference::ParaxialCardinalPoints(reference::ReadLayout(path));
    const double focalLength = paraxial.rearPrincipal - paraxial.rear;
    EXPECT_NEAR(focalLength, 30.81, 0.005);

    LensSystem lens;
    ASSERT_TRUE(lens.Load(path.c_str())) << lens.loadError;
    int aspheres = 0;
    for (const LensElement& e : lens.elements) aspheres += e.asphere.IsSphere() ? 0 : 1;
    EXPECT_EQ(aspheres, 1);
    RayPath a, b;
    ASSERT_TRUE(lens.ComputeCardinalPoints(a, b));
    EXPECT_NEAR(lens.rearPrincipalZ - lens.rearFocalZ, focalLength, 0.005 * focalLength);

    // The f-number: a paraxial ray parallel to the axis at height 1, traced from the front to
    // the stop (row 5), gives the entrance pupil of the prescription's 10.4 mm stop, and
    // f / pupil is the designed f/2.1 to within 1 %.
    const std::vector<reference::Row> rows = reference::ReadRows(path);
    double y = 1.0, nu = 0.0, nBefore = 1.0;
    for (std::size_t i = 0; i < 4; ++i) {
        nu -= y * (rows[i].index - nBefore) / rows[i].radius;
        y += nu / rows[i].index * rows[i].thickness;
        nBefore = rows[i].index;
    }
    const double stopDiameter = rows[4].aperture;
    const double pupil = 2.0 * (stopDiameter / 2.0) / y;
    EXPECT_NEAR(focalLength / pupil, 2.1, 0.021);
    // The program, sizing the stop for f/2.1 with real rays, finds the prescription's stop.
    ASSERT_EQ(PrepareLens(lens, 2000.0f), PreparationResult::Ready);
    EXPECT_NEAR(lens.minFStop, 2.1, 0.01);
    EXPECT_NEAR(lens.ApertureStop()->aperture, stopDiameter, 0.01 * stopDiameter);
}

// The RMS spread about their mean of the fan's passing rays on the plane shift mm beyond the
// film (toward +z), from each ray's film height and slope; in micrometres.
double FanRmsUm(const ImageAnalysis& a, double shift) {
    double sum = 0.0, sumSquares = 0.0;
    int n = 0;
    for (const AnalysisRay& ray : a.fan) {
        if (!ray.passed) continue;
        const double h = ray.filmHeight + shift * ray.slope;
        sum += h;
        sumSquares += h * h;
        ++n;
    }
    const double mean = sum / n;
    return 1000.0 * std::sqrt(std::max(0.0, sumSquares / n - mean * mean));
}

// The same two lenses through the image analysis, as the panel shows them, focused on a point
// 100 m away (as far as the viewer focuses). On the film as focused the hyperboloid's fan lands
// within a micrometre or two of one point (the film found with real rays at a small height, and
// the object not quite at infinity), and at its best focus, which the analysis finds, within a
// micrometre (0.65 um: what is left is the aberration of the finite conjugate; the parallel
// beam above comes to a point); the sphere's fan spreads over a millimetre and more.
TEST(AsphereFocus, AnalysisShowsTheHyperboloidSharpAndTheSphereBlurred) {
    struct Case {
        const char* file;
        double onFilmBelow, onFilmAbove;  // RMS blur on the film, um
        double bestBelow, bestAbove;      // RMS blur at the best focus, um
    };
    const Case cases[] = {
        {"hyperbolic_plano_convex.lens", 2.0, 0.0, 1.0, 0.0},
        {"spherical_plano_convex.lens", 3000.0, 500.0, 1000.0, 100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        LensSystem lens;
        ASSERT_TRUE(lens.Load(FixturePath(c.file).c_str()));
        ASSERT_EQ(PrepareLens(lens, 2000.0f), PreparationResult::Ready);
        ASSERT_TRUE(lens.Focus(100000.0f));
        ImageAnalysis analysis;
        AnalysisScratch scratch;
        AnalyzeImage(lens, Point(0.0f, 0.0f, lens.imageZ), kDefaultCocMm, scratch, analysis);
        ASSERT_TRUE(analysis.valid);
        EXPECT_EQ(analysis.raysPassed, kAnalysisRays);

        EXPECT_NEAR(analysis.rmsBlurUm, FanRmsUm(analysis, 0.0), 1e-3 * analysis.rmsBlurUm + 1e-3);
        EXPECT_LT(analysis.rmsBlurUm, c.onFilmBelow);
        EXPECT_GT(analysis.rmsBlurUm, c.onFilmAbove);

        // The least-RMS plane from the heights and slopes, h + s·d: d = -cov(h, s) / var(s).
        double mh = 0, ms = 0;
        for (const AnalysisRay& ray : analysis.fan) mh += ray.filmHeight, ms += ray.slope;
        mh /= kAnalysisRays;
        ms /= kAnalysisRays;
        double cov = 0, var = 0;
        for (const AnalysisRay& ray : analysis.fan) {
            cov += (ray.filmHeight - mh) * (ray.slope - ms);
            var += (ray.slope - ms) * (ray.slope - ms);
        }
        const double best = -cov / var;
        EXPECT_NEAR(analysis.bestFocusShiftMm, best, 1e-3 + 1e-3 * std::fabs(best));
        const double bestRms = FanRmsUm(analysis, best);
        EXPECT_LT(bestRms, c.bestBelow);
        EXPECT_GT(bestRms, c.bestAbove);
        RecordProperty(c.file, std::to_string(analysis.rmsBlurUm) + " um on the film, " +
                                   std::to_string(bestRms) + " um at the best focus");
    }
}
