// Allocations: what the viewer computes for each frame, each middle drag and each f-number key
// allocates nothing on a lens of any length, and an allocation that fails while a lens file is
// read fails the load instead of escaping it.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "analysis/colour_analysis.h"
#include "analysis/image_analysis.h"
#include "dispersion/colour_lenses.h"
#include "lens/lens_system.h"
#include "paraxial/lens_preparation.h"
#include "tests/support/allocations.h"
#include "tests/support/lens_builders.h"
#include "tests/support/lens_state.h"
#include "tests/support/temp_file.h"
#include "tests/support/test_paths.h"
#include "trace/ray_fan.h"
#include "trace/ray_path.h"

namespace {

struct LensCase {
    const char* name;
    std::string path;
    std::size_t elements;
};

}  // namespace

// After start-up: a middle drag (Focus), an "=" key (SetFStop, then the exit pupil), and a
// frame's computations (the whole lens's cardinal points into paths that keep nothing, as the
// frame passes them, and the 24 fan rays into one reused path). The fan's path is warmed on one
// frame first: it keeps the storage its longest ray needed.
TEST(Allocations, NoneForFramesDragsAndKeysOnLensesOfAnyLength) {
    const TempFile longLens(LongLensText());
    const LensCase cases[] = {
        {"the bundled lens, 13 rows", BundledLensPath(), 13},
        {"the 22-row bundled lens", SourcePath("lenses/micro_nikkor_200mm_f4_US5402268.lens"), 22},
        {"a lens of 63 rows", longLens.path(), 63},
    };
    for (const LensCase& c : cases) {
        SCOPED_TRACE(c.name);
        LensSystem lens;
        ASSERT_TRUE(lens.Load(c.path.c_str()));
        ASSERT_EQ(lens.elements.size(), c.elements);
        ASSERT_EQ(PrepareLens(lens, 2000.0f), PreparationResult::Ready);

        RayPath fanPath;
        int passed = 0;
        const auto frame = [&] {
            RayPath imageSide = RayPath::Discarding();
            RayPath objectSide = RayPath::Discarding();
            EXPECT_TRUE(lens.ComputeCardinalPoints(imageSide, objectSide));
            ForEachFanRay(lens.exitPupil, 24, Point(0.0f, 0.0f, lens.imageZ), [&](const Ray& ray) {
                fanPath.clear();
                Ray out;
                passed += lens.Trace(ray, out, fanPath) ? 1 : 0;
            });
        };
        frame();
        EXPECT_GT(passed, 0);

        const std::size_t before = allocations::Count();
        EXPECT_TRUE(lens.Focus(2500.0f));
        EXPECT_TRUE(lens.SetFStop(lens.fStop + 0.1f));
        EXPECT_TRUE(lens.ComputeExitPupil());
        frame();
        const std::size_t during = allocations::Count() - before;
        EXPECT_EQ(during, 0u);
    }
}

// The analysis panel's work with colour on, per frame: the lens at F, d and C brought up to date,
// the image analysis and the colour analysis (fans at F and C, paraxial images, the focal shift's
// 31 lenses). After a first frame it allocates nothing, also when a refocus or an f-number step
// has the lens at F, d and C readied again.
TEST(Allocations, NoneForTheAnalysisWithColour) {
    const TempFile longLens(LongLensWithGlassesText());
    const LensCase cases[] = {
        {"the bundled lens, 13 rows", BundledLensPath(), 13},
        {"the 22-row bundled lens", SourcePath("lenses/micro_nikkor_200mm_f4_US5402268.lens"), 22},
        {"a lens of 63 rows", longLens.path(), 63},
    };
    for (const LensCase& c : cases) {
        SCOPED_TRACE(c.name);
        LensSystem lens;
        ASSERT_TRUE(lens.Load(c.path.c_str())) << lens.loadError;
        ASSERT_EQ(lens.elements.size(), c.elements);
        ASSERT_EQ(PrepareLens(lens, 2000.0f), PreparationResult::Ready);
        ColourLenses colour;
        ImageAnalysis image;
        AnalysisScratch scratch;
        ColourAnalysis result;
        ColourScratch colourScratch;
        const Point origin(0.0f, 3.0f, lens.imageZ);
        const auto frame = [&] {
            RayPath imageSide = RayPath::Discarding();
            RayPath objectSide = RayPath::Discarding();
            EXPECT_TRUE(lens.ComputeCardinalPoints(imageSide, objectSide));
            EXPECT_TRUE(colour.Update(lens));
            AnalyzeImage(lens, Point(0.0f, origin.y, lens.imageZ), kDefaultCocMm, scratch, image);
            AnalyzeColour(lens, colour, image, Point(0.0f, origin.y, lens.imageZ), colourScratch,
                          result);
        };
        frame();
        ASSERT_TRUE(result.ready);
        EXPECT_GT(result.wavelengths[0].fan.raysPassed, 0);

        const std::size_t before = allocations::Count();
        frame();
        EXPECT_TRUE(lens.Focus(2500.0f));
        frame();
        EXPECT_TRUE(lens.SetFStop(lens.fStop + 0.1f));
        EXPECT_TRUE(lens.ComputeExitPupil());
        frame();
        EXPECT_EQ(allocations::Count() - before, 0u);
        EXPECT_GT(result.wavelengths[2].fan.raysPassed, 0);
    }
}

// The search for the smallest f-number, up to 2101 sizings, allocates nothing either.
TEST(Allocations, NoneForTheFNumberSearch) {
    const TempFile longLens(LongLensText());
    for (const std::string& path :
         {SourcePath("lenses/micro_nikkor_200mm_f4_US5402268.lens"), longLens.path()}) {
        SCOPED_TRACE(path);
        LensSystem lens;
        ASSERT_TRUE(lens.Load(path.c_str()));
        RayPath unused = RayPath::Discarding();
        ASSERT_TRUE(lens.ComputeCardinalPoints(unused, unused));
        const std::size_t before = allocations::Count();
        lens.FindMinFStop();
        EXPECT_EQ(allocations::Count() - before, 0u);
        EXPECT_GT(lens.minFStop, 1.0f);
        EXPECT_LT(lens.minFStop, 22.0f);
    }
}

// Each allocation the loader makes, failed in turn: the load returns false (or, if the library
// recovered, the whole lens), and nothing is thrown out of it.
TEST(Allocations, AFailedAllocationFailsTheLoad) {
    const std::string path = BundledLensPath();
    LensSystem reference;
    ASSERT_TRUE(reference.Load(path.c_str()));
    std::size_t failures = 0;
    for (std::size_t skip = 0;; ++skip) {
        SCOPED_TRACE(skip);
        ASSERT_LT(skip, 1000u) << "the loader allocates without end";
        LensSystem lens;
        bool loaded = false;
        allocations::FailOnce(skip);
        EXPECT_NO_THROW(loaded = lens.Load(path.c_str()));
        const bool failed = allocations::TakeFailure();
        if (!failed) {
            // Every allocation of the load was served: it reads the lens.
            EXPECT_TRUE(loaded);
            EXPECT_TRUE(lens_state::SameElements(reference, lens));
            break;
        }
        ++failures;
        if (loaded) {
            EXPECT_TRUE(lens_state::SameElements(reference, lens));
        }
    }
    EXPECT_GT(failures, 1u);  // the file buffer and the growing list at least
}
