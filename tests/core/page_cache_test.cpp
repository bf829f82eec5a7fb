// The page table's bookkeeping: a page is computed when something it reads changed since it was
// last computed, and left standing otherwise; a change of what it does not read (colour on the
// beam and field pages, the MTF's frequencies off the MTF page) leaves it standing too.
#include "analysis/analysis_pages.h"

#include <gtest/gtest.h>

#include <string>

#include "dispersion/colour_lenses.h"
#include "tests/support/analysis_checks.h"
#include "tests/support/test_paths.h"

namespace {

using analysis_checks::Prepared;

struct ReadsCase {
    AnalysisPageId page;
    bool recomputedForColour;
    bool recomputedForFrequencies;
};

class PageCache : public testing::TestWithParam<ReadsCase> {};

TEST_P(PageCache, RecomputesOnlyForWhatThePageReads) {
    const ReadsCase c = GetParam();
    const int page = static_cast<int>(c.page);
    LensSystem lens = Prepared(BundledLensPath());
    ColourLenses colour;
    ASSERT_TRUE(colour.Update(lens));
    static AnalysisPages pages;
    pages = AnalysisPages{};
    PageRequest request;
    request.lens = &lens;
    request.rayOrigin = Point(0.0f, 8.0f, lens.imageZ);

    EXPECT_TRUE(UpdatePage(page, request, pages)) << "the first request";
    EXPECT_FALSE(UpdatePage(page, request, pages)) << "nothing changed";

    request.colour = &colour;
    EXPECT_EQ(UpdatePage(page, request, pages), c.recomputedForColour) << "colour on";
    EXPECT_FALSE(UpdatePage(page, request, pages)) << "colour still on";
    request.colour = nullptr;
    EXPECT_EQ(UpdatePage(page, request, pages), c.recomputedForColour) << "colour off";

    request.mtfLpmm = kMtfFrequencyPairs[3];
    EXPECT_EQ(UpdatePage(page, request, pages), c.recomputedForFrequencies) << "40/80 lp/mm";

    request.rayOrigin.y = 9.0f;
    EXPECT_TRUE(UpdatePage(page, request, pages)) << "the ray origin moved";
    lens.Focus(3000.0f);
    EXPECT_TRUE(UpdatePage(page, request, pages)) << "refocused";
    EXPECT_FALSE(UpdatePage(page, request, pages)) << "nothing changed since";
}

INSTANTIATE_TEST_SUITE_P(Pages, PageCache,
                         testing::Values(ReadsCase{AnalysisPageId::RayAberration, true, false},
                                         ReadsCase{AnalysisPageId::SpotDiagram, true, false},
                                         ReadsCase{AnalysisPageId::Beam, false, false},
                                         ReadsCase{AnalysisPageId::Field, false, false},
                                         ReadsCase{AnalysisPageId::Mtf, true, true}),
                         [](const testing::TestParamInfo<ReadsCase>& info) {
                             return "page" + std::to_string(static_cast<int>(info.param.page));
                         });

}  // namespace
