// The field and MTF pages as composed pictures: their words, where each curve's points fall
// (above or below a plot's zero line, at the right height along it), dashed curves with gaps,
// the best focus marked where it is, the coarse note, and nothing outside the page's box in
// any size.
#include "view/field_pages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/field_analysis.h"

namespace {

// An analysis across 36x24 with every curve known: distortion rising to +3 % at the corner,
// foci S = +0.1·(h/H)² and T = −0.2·(h/H)², vignetting and illumination falling to 50 % and
// 40 %, the MTF at 10 and 30 lp/mm falling from 0.9 and 0.6, and a through-focus curve
// peaking at +0.05 mm.
FieldAnalysis Known() {
    FieldAnalysis a;
    a.valid = true;
    a.format = kFilmFormats[0];
    a.lpmm = {10.0, 30.0};
    a.workingFStop = 1.48;
    a.diffraction = {0.99, 0.97};
    const double corner = HalfDiagonalMm(a.format);
    for (int k = 0; k < kFieldHeights; ++k) {
        FieldSample& s = a.samples[k];
        const double u = static_cast<double>(k) / (kFieldHeights - 1);
        s.imageHeightMm = corner * u;
        s.chiefRay = s.objectPoint = true;
        s.distortionPct = 3.0 * u * u;
        s.sagittalFocusMm = 0.1 * u * u;
        s.tangentialFocusMm = -0.2 * u * u;
        s.vignetting = 1.0 - 0.5 * u;
        s.relativeIllumination = 1.0 - 0.6 * u;
        s.sagittal = {0.9 - 0.3 * u, 0.6 - 0.3 * u};
        s.meridional = {0.9 - 0.5 * u, 0.6 - 0.5 * u};
    }
    ThroughFocus& t = a.throughFocus;
    t.valid = true;
    t.lpmm = 30.0;
    t.imageHeightMm = 10.0;
    for (int k = 0; k < kThroughFocusSteps; ++k) {
        t.shiftMm[k] = -0.2 + 0.01 * k;
        const double d = t.shiftMm[k] - 0.05;
        t.sagittal[k] = 0.8 - 4.0 * d * d;
        t.meridional[k] = 0.7 - 4.0 * d * d;
    }
    t.bestFocusShiftMm = 0.05;
    return a;
}

std::vector<std::string> Texts(const PagePicture& p) {
    std::vector<std::string> texts;
    for (int i = 0; i < p.textCount; ++i) texts.push_back(p.texts[i].text.data());
    return texts;
}

bool Has(const PagePicture& p, const std::string& text) {
    for (const std::string& t : Texts(p)) {
        if (t == text) return true;
    }
    return false;
}

const PageText* Find(const PagePicture& p, const std::string& text) {
    for (int i = 0; i < p.textCount; ++i) {
        if (p.texts[i].text.data() == text) return &p.texts[i];
    }
    return nullptr;
}

// Everything within the box: segments entirely, texts from their baseline's line to the end of
// their characters.
void ExpectInside(const PagePicture& p, const PageBox& box) {
    EXPECT_EQ(p.dropped, 0);
    for (int i = 0; i < p.segmentCount; ++i) {
        const PageSegment& s = p.segments[i];
        for (const float x : {s.x0, s.x1}) {
            EXPECT_GE(x, box.x - 0.01f);
            EXPECT_LE(x, box.x + box.width + 0.01f);
        }
        for (const float y : {s.y0, s.y1}) {
            EXPECT_GE(y, box.y - 0.01f);
            EXPECT_LE(y, box.y + box.height + 0.01f);
        }
    }
    for (int i = 0; i < p.textCount; ++i) {
        const PageText& t = p.texts[i];
        if (t.text[0] == '\0') continue;  // left out: it did not fit
        SCOPED_TRACE(t.text.data());
        EXPECT_GE(t.x, box.x);
        EXPECT_LE(t.x + 9.0f * std::strlen(t.text.data()), box.x + box.width + 0.01f);
        EXPECT_GE(t.y - 11.0f, box.y);
        EXPECT_LE(t.y + 4.0f, box.y + box.height + 0.01f);
    }
}

// The segments of one ink whose x lies within [left, right] (a plot's columns).
std::vector<PageSegment> Ink(const PagePicture& p, PageInk ink, float left, float right) {
    std::vector<PageSegment> found;
    for (int i = 0; i < p.segmentCount; ++i) {
        const PageSegment& s = p.segments[i];
        if (s.ink == ink && s.x0 >= left && s.x1 <= right) found.push_back(s);
    }
    return found;
}

constexpr PageBox kPanel{8, 33, 318, 400};

TEST(FieldPage, SaysWhatEachPlotShowsAndStaysInItsBox) {
    const FieldAnalysis a = Known();
    PagePicture p;
    ComposeFieldPage(a, false, kPanel, p);
    EXPECT_TRUE(Has(p, "field, 36x24"));
    for (const char* caption :
         {"distortion %", "focus mm T dashed", "vignetting %", "illumination %"}) {
        EXPECT_TRUE(Has(p, caption)) << caption;
    }
    EXPECT_TRUE(Has(p, "+5"));  // the distortion's round scale over its 3 %
    EXPECT_TRUE(Has(p, "+0.2"));
    EXPECT_TRUE(Has(p, "100"));
    EXPECT_TRUE(Has(p, "21.6mm"));
    EXPECT_FALSE(Has(p, kCoarseNote));
    ExpectInside(p, kPanel);

    PagePicture coarse;
    ComposeFieldPage(a, true, kPanel, coarse);
    EXPECT_TRUE(Has(coarse, kCoarseNote));
    ExpectInside(coarse, kPanel);
}

TEST(FieldPage, CurvesFallOnTheirSideOfTheZeroLine) {
    const FieldAnalysis a = Known();
    PagePicture p;
    ComposeFieldPage(a, false, kPanel, p);
    // The distortion plot is the upper left: its captions's column, down to the focus plot's.
    const PageText* distortion = Find(p, "distortion %");
    const PageText* focus = Find(p, "focus mm T dashed");
    ASSERT_NE(distortion, nullptr);
    ASSERT_NE(focus, nullptr);
    const PageText* lowerRow = Find(p, "vignetting %");
    ASSERT_NE(lowerRow, nullptr);
    const float middle = focus->x - 3.0f;
    const float rowEnd = lowerRow->y - 11.0f;
    std::vector<PageSegment> curve;
    for (const PageSegment& s : Ink(p, PageInk::First, distortion->x, middle)) {
        if (s.y0 < rowEnd) curve.push_back(s);
    }
    ASSERT_FALSE(curve.empty());
    // Its box's top and bottom, and its zero line between them.
    float zero = -1.0f, top = 1e9f, bottom = -1e9f;
    for (const PageSegment& s : Ink(p, PageInk::Axis, distortion->x, middle)) {
        if (s.y0 != s.y1 || s.y0 > rowEnd) continue;
        top = std::min(top, s.y0);
        bottom = std::max(bottom, s.y0);
    }
    for (const PageSegment& s : Ink(p, PageInk::Axis, distortion->x, middle)) {
        if (s.y0 == s.y1 && s.y0 > top && s.y0 < bottom) zero = s.y0;
    }
    ASSERT_GT(zero, 0.0f);
    EXPECT_NEAR(zero, 0.5f * (top + bottom), 0.5f);
    // Positive distortion rises above the zero line, by 3/5 of the half height at the corner.
    const PageSegment& last = curve.back();
    EXPECT_LT(last.y1, zero);
    EXPECT_NEAR(zero - last.y1, 0.6f * (zero - top), 0.5f);
    EXPECT_NEAR(curve.front().y0, zero, 0.01f);  // none on the axis

    // The foci: the sagittal curve (solid, 20 segments between the 21 heights) above the zero
    // line, the tangential one (dashed: more, shorter pieces, with gaps) below it.
    float dashedLength = 0.0f;
    int above = 0, below = 0;
    for (const PageSegment& s : Ink(p, PageInk::First, focus->x, kPanel.x + kPanel.width)) {
        if (s.y0 > rowEnd) continue;
        const float mid = 0.5f * (s.y0 + s.y1);
        if (mid < zero) ++above;
        if (mid > zero) {
            ++below;
            dashedLength += std::hypot(s.x1 - s.x0, s.y1 - s.y0);
        }
    }
    EXPECT_EQ(above, kFieldHeights - 1);
    EXPECT_GT(below, kFieldHeights);
    // Drawn over 5/8 of its length, give or take a piece.
    float tLength = 0.0f, tx = -1.0f, ty = 0.0f;
    for (const PageSegment& s : Ink(p, PageInk::First, focus->x, kPanel.x + kPanel.width)) {
        if (s.y0 > rowEnd || 0.5f * (s.y0 + s.y1) <= zero) continue;
        if (tx >= 0.0f) tLength += std::hypot(s.x0 - tx, s.y0 - ty);
        tLength += std::hypot(s.x1 - s.x0, s.y1 - s.y0);
        tx = s.x1;
        ty = s.y1;
    }
    EXPECT_LT(dashedLength, 0.7f * tLength);
    EXPECT_GT(dashedLength, 0.55f * tLength);
}

TEST(MtfPage, SaysWhichMtfItShowsAndMarksTheBestFocus) {
    const FieldAnalysis a = Known();
    PagePicture geometric, diffraction;
    ComposeMtfPage(a, false, false, kPanel, geometric);
    ComposeMtfPage(a, true, true, kPanel, diffraction);
    EXPECT_TRUE(Has(geometric, "MTF 10/30 lp/mm, geometric"));
    EXPECT_TRUE(Has(diffraction, "MTF 10/30 lp/mm x diffraction f/1.5"));
    EXPECT_TRUE(Has(diffraction, kCoarseNote));
    EXPECT_FALSE(Has(geometric, kCoarseNote));
    for (const PagePicture* p : {&geometric, &diffraction}) {
        EXPECT_TRUE(Has(*p, "10"));
        EXPECT_TRUE(Has(*p, "30"));
        EXPECT_TRUE(Has(*p, "sag solid, mer dashed"));
        EXPECT_TRUE(Has(*p, "through focus 30 lp/mm at 10.0mm"));
        EXPECT_TRUE(Has(*p, "best focus +0.050mm"));
        ExpectInside(*p, kPanel);
    }
    // One ink per frequency; the best focus marked a quarter of the way right of the middle of
    // the through-focus plot, whose ends are -0.2 and +0.2 mm.
    EXPECT_FALSE(Ink(geometric, PageInk::First, 0, 1e4f).empty());
    EXPECT_FALSE(Ink(geometric, PageInk::Second, 0, 1e4f).empty());
    const std::vector<PageSegment> marker = Ink(geometric, PageInk::Marker, 0, 1e4f);
    ASSERT_EQ(marker.size(), 1u);
    const PageText* left = Find(geometric, "-0.2");
    ASSERT_NE(left, nullptr);
    const float plotLeft = left->x, plotRight = kPanel.x + kPanel.width;
    EXPECT_NEAR(marker[0].x0, plotLeft + 0.625f * (plotRight - plotLeft), 0.5f);
    // With the diffraction factor the curves lie lower: the chart's first sagittal point.
    auto firstPoint = [](const PagePicture& p) {
        return Ink(p, PageInk::First, 0, 1e4f).front().y0;
    };
    EXPECT_GT(firstPoint(diffraction), firstPoint(geometric));
}

TEST(MtfPage, ABestFocusBeyondTheRangeAndNoLightAreSaid) {
    FieldAnalysis a = Known();
    a.throughFocus.bestFocusShiftMm = std::nan("");
    a.colour = true;
    PagePicture p;
    ComposeMtfPage(a, false, false, kPanel, p);
    EXPECT_TRUE(Has(p, "best focus beyond the range"));
    EXPECT_TRUE(Has(p, "sag solid, mer dashed, F d C"));
    EXPECT_TRUE(Ink(p, PageInk::Marker, 0, 1e4f).empty());
    a.throughFocus.valid = false;
    ComposeMtfPage(a, false, false, kPanel, p);
    EXPECT_TRUE(Has(p, "best focus --  (no light)"));

    FieldAnalysis none;
    none.failure = "no stop";
    ComposeMtfPage(none, false, false, kPanel, p);
    EXPECT_TRUE(Has(p, "no stop"));
    EXPECT_EQ(p.segmentCount, 0);
    ComposeFieldPage(none, false, kPanel, p);
    EXPECT_TRUE(Has(p, "no stop"));
    EXPECT_EQ(p.segmentCount, 0);
}

TEST(FieldPages, StayInsideBoxesOfEverySize) {
    const FieldAnalysis a = Known();
    PagePicture p;
    for (const PageBox box : {PageBox{8, 33, 318, 60}, PageBox{8, 33, 318, 120},
                              PageBox{8, 33, 200, 240}, PageBox{8, 33, 318, 900}}) {
        SCOPED_TRACE(std::to_string(box.width) + " x " + std::to_string(box.height));
        for (const bool coarse : {false, true}) {
            ComposeFieldPage(a, coarse, box, p);
            ExpectInside(p, box);
            ComposeMtfPage(a, true, coarse, box, p);
            ExpectInside(p, box);
        }
    }
}

}  // namespace
