// The panel's colour words: each line as it is written for an analysis of known numbers, values
// that cannot be had, other wavelengths than F, d and C, a lens whose colour is unknown, and the
// lines of a real lens's analysis.
#include "view/colour_panel_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "dispersion/wavelengths.h"
#include "paraxial/lens_preparation.h"
#include "tests/support/analysis_checks.h"
#include "tests/support/test_paths.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A colour analysis at F, d and C with round numbers.
ColourAnalysis Known() {
    ColourAnalysis c;
    c.ready = true;
    c.hasObjectPoint = true;
    const double nm[3] = {kFLineNm, kDLineNm, kCLineNm};
    const float rms[3] = {12.14f, 10.36f, 12.96f};
    for (std::size_t i = 0; i < 3; ++i) {
        c.wavelengths[i].wavelengthNm = nm[i];
        c.wavelengths[i].chiefFilmHeight = 0.0f;
        c.wavelengths[i].fan.hasFan = true;
        c.wavelengths[i].fan.rmsBlurUm = rms[i];
    }
    c.axialColourMm = 0.1234f;
    c.lateralColourUm = 3.21f;
    c.whiteRmsUm = 14.24f;
    return c;
}

// A lens ready at F, d and C (or the wavelengths given), for the names and failures.
ColourLenses LensesFor(const std::string& path,
                       const std::array<double, 3>& wavelengths = {kFLineNm, kDLineNm, kCLineNm}) {
    LensSystem lens = analysis_checks::Prepared(path);
    ColourLenses lenses;
    lenses.wavelengthsNm = wavelengths;
    lenses.Update(lens);
    return lenses;
}

std::vector<std::string> Lines(const ColourAnalysis& c, const ColourLenses& lenses) {
    ColourPanelText text;
    text.count = 99;
    ComposeColourPanelText(c, lenses, text);
    std::vector<std::string> lines;
    for (int i = 0; i < text.count; ++i) lines.emplace_back(text.lines[i].data());
    return lines;
}

}  // namespace

TEST(ColourPanelText, WritesTheFourColourLines) {
    const ColourLenses lenses = LensesFor(BundledLensPath());
    const std::vector<std::string> expected = {
        "axial colour F-C +0.123mm",
        "lateral colour F-C +3.2um",
        "RMS F d C 12.1 10.4 13.0um",
        "RMS white 14.2um",
    };
    EXPECT_EQ(Lines(Known(), lenses), expected);
    ColourAnalysis negative = Known();
    negative.axialColourMm = -0.0456f;
    negative.lateralColourUm = -12.34f;
    EXPECT_EQ(Lines(negative, lenses)[0], "axial colour F-C -0.046mm");
    EXPECT_EQ(Lines(negative, lenses)[1], "lateral colour F-C -12.3um");
}

TEST(ColourPanelText, AValueThatCannotBeHadIsTwoDashesWithoutItsUnit) {
    const ColourLenses lenses = LensesFor(BundledLensPath());
    // No object point: the lines above give the reason; the paraxial number stays.
    ColourAnalysis noObject = Known();
    noObject.hasObjectPoint = false;
    noObject.lateralColourUm = noObject.whiteRmsUm = kNaN;
    for (WavelengthImage& w : noObject.wavelengths) {
        w.chiefFilmHeight = w.fan.rmsBlurUm = kNaN;
        w.fan.hasFan = false;
    }
    EXPECT_EQ(Lines(noObject, lenses), (std::vector<std::string>{
                                           "axial colour F-C +0.123mm",
                                           "lateral colour F-C --",
                                           "RMS F d C -- -- --",
                                           "RMS white --",
                                       }));

    // The C chief ray missing, and no ray at C on the film: the unit after the last value.
    ColourAnalysis noC = Known();
    noC.wavelengths[2].chiefFilmHeight = kNaN;
    noC.wavelengths[2].fan.hasFan = false;
    noC.wavelengths[2].fan.rmsBlurUm = kNaN;
    noC.lateralColourUm = kNaN;
    const std::vector<std::string> c = Lines(noC, lenses);
    EXPECT_EQ(c[1], "lateral colour F-C --  (no chief ray at C)");
    EXPECT_EQ(c[2], "RMS F d C 12.1 10.4um --");

    // An afocal lens: no paraxial image.
    ColourAnalysis afocal = Known();
    afocal.axialColourMm = kNaN;
    EXPECT_EQ(Lines(afocal, lenses)[0], "axial colour F-C --  (no paraxial image)");
}

TEST(ColourPanelText, NamesOtherWavelengthsByTheirNanometres) {
    const std::array<double, 3> wavelengths = {450.0, kDLineNm, 656.5};
    const ColourLenses lenses = LensesFor(BundledLensPath(), wavelengths);
    ColourAnalysis c = Known();
    for (std::size_t i = 0; i < 3; ++i) c.wavelengths[i].wavelengthNm = wavelengths[i];
    const std::vector<std::string> lines = Lines(c, lenses);
    EXPECT_EQ(lines[0], "axial colour 450nm-656.5nm +0.123mm");
    EXPECT_EQ(lines[2], "RMS 450nm d 656.5nm 12.1 10.4 13.0um");
}

TEST(ColourPanelText, ALensWithoutColourSaysWhyInOneLine) {
    ColourAnalysis none;
    EXPECT_EQ(Lines(none, LensesFor(FixturePath("missing_dispersion.lens"))),
              (std::vector<std::string>{"colour: no dispersion for rows 3, 5"}));
    // Below 77 nm N-BK7's formula has no index.
    EXPECT_EQ(
        Lines(none, LensesFor(FixturePath("singlet_n_bk7_f100.lens"), {70.0, kDLineNm, kCLineNm})),
        (std::vector<std::string>{"colour: the lens cannot be traced at 70.0nm"}));
}

TEST(ColourPanelText, ALensesOwnColourReadsItsNumbers) {
    LensSystem lens = analysis_checks::Prepared(BundledLensPath());
    ColourLenses lenses;
    ASSERT_TRUE(lenses.Update(lens));
    const ImageAnalysis image = analysis_checks::Analyze(lens, 8.0f);
    ColourScratch scratch;
    ColourAnalysis c;
    AnalyzeColour(lens, lenses, image, Point(0.0f, 8.0f, lens.imageZ), scratch, c);
    const std::vector<std::string> lines = Lines(c, lenses);
    ASSERT_EQ(lines.size(), 4u);
    char expected[96];
    std::snprintf(expected, sizeof expected, "axial colour F-C %+.3fmm",
                  static_cast<double>(c.axialColourMm));
    EXPECT_EQ(lines[0], expected);
    std::snprintf(expected, sizeof expected, "lateral colour F-C %+.1fum",
                  static_cast<double>(c.lateralColourUm));
    EXPECT_EQ(lines[1], expected);
    // The d-line's RMS is the panel's own RMS line's.
    std::snprintf(expected, sizeof expected, "RMS F d C %.1f %.1f %.1fum",
                  static_cast<double>(c.wavelengths[0].fan.rmsBlurUm),
                  static_cast<double>(image.rmsBlurUm),
                  static_cast<double>(c.wavelengths[2].fan.rmsBlurUm));
    EXPECT_EQ(lines[2], expected);
}
