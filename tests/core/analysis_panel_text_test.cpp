// The analysis panel's words: each line as the panel writes it for analyses of known numbers
// (rays and their blockers, unavailable values with their reason once, a clipped field and
// corner, the hyperfocal distance in metres), the lines of a real lens's analysis, and the
// breaking of long lines to the panel's width.
#include "view/analysis_panel_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/analysis_checks.h"
#include "tests/support/test_paths.h"

namespace {

// Checks the panel's wording on analyses filled in by hand, where NaN marks a value that is
// unavailable. Passing gives an analysis with nothing wrong, and the tests spoil the fields they
// are about. Lines then runs ComposePanelText and returns its lines, which the tests pick by
// position: 1 for the rays, 2 the blur, 3 best focus, 5 f-number and field, 6 angle of view, 7
// depth of field and 8 the hyperfocal distance. One test uses a real lens's analysis, and the last
// exercises WrapLine through Wrapped.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A valid analysis with every ray passing and round numbers.
ImageAnalysis Passing() {
    ImageAnalysis a;
    a.valid = true;
    a.hasFan = true;
    for (AnalysisRay& ray : a.fan) ray.passed = true;
    // The count is stored apart from the flags in the fan, so a test that stops rays has to change
    // both.
    a.raysPassed = kAnalysisRays;
    a.rmsBlurUm = 34.49f;
    a.blurDiameterUm = 116.75f;
    a.bestFocusShiftMm = 0.166f;
    // The panel also writes this as a ratio: 1 / 0.0435 = 22.99, shown as 1:23.0.
    a.magnification = -0.0435f;
    a.workingFStop = 1.482f;
    a.fieldAngleDeg = 6.36f;
    a.angleOfViewDeg = 27.13f;
    a.coveredImageHeightMm = kFrameHalfDiagonalMm;
    a.coveredAngleDeg = 27.13f;
    a.nearLimitMm = 1976.76f;
    a.farLimitMm = 2023.77f;
    a.hyperfocalMm = 171404.5f;
    return a;
}

// Copies the lines into strings, because the PanelText they are read from ends with this function.
std::vector<std::string> Lines(const ImageAnalysis& a, TraceMode mode = TraceMode::Precise) {
    PanelText text;
    ComposePanelText(a, mode, text);
    std::vector<std::string> lines;
    for (const auto& line : text.lines) lines.emplace_back(line.data());
    return lines;
}

TEST(AnalysisPanelText, WritesEveryLineOfAnAnalysis) {
    const std::vector<std::string> expected = {
        "ray aberration, exact trace",
        "rays 24/24",
        "RMS 34.5um  blur 116.8um",
        "best focus +0.166mm",
        "magnification -0.0435 (1:23.0)",
        "working f/1.48  field 6.4deg",
        "angle of view 27.1deg (36x24)",
        "DOF c=0.030: 1976.8 to 2023.8mm",
        "hyperfocal 171.4m",
    };
    EXPECT_EQ(Lines(Passing()), expected);
    // The thick-lens mode still shows the exact trace, and the heading says so.
    EXPECT_EQ(Lines(Passing(), TraceMode::ThickLens)[0],
              "ray aberration, exact trace (the model has none)");
}

TEST(AnalysisPanelText, NamesEveryBlockerMostRaysFirstThenFromTheFront) {
    struct Case {
        const char* name;
        // The surface that stopped each ray; 0 means no surface did, which the panel words as "the
        // exit".
        std::vector<int> blockedBy;  // one entry per blocked ray
        const char* expected;
    };
    // In the tie, surfaces 3 and 5 stop two rays each and surface 9 one, so 24 - 5 = 19 pass.
    // Surface 3 is named ahead of 5 although 5 comes first in the fan.
    const Case cases[] = {
        {"one row", {3, 3}, "rays 22/24, 2 blocked by surface 3"},
        {"most first", {1, 12, 12, 12}, "rays 20/24, 3 blocked by surface 12, 1 by surface 1"},
        {"a tie: the front first",
         {5, 3, 5, 3, 9},
         "rays 19/24, 2 blocked by surface 3, 2 by surface 5, 1 by surface 9"},
        {"a ray with no finite end", {0}, "rays 23/24, 1 blocked by the exit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageAnalysis a = Passing();
        for (std::size_t i = 0; i < c.blockedBy.size(); ++i) {
            // Every other ray is stopped, so rays with the same blocker are not neighbours and
            // must be counted over the whole fan. With 24 rays there is room for 12 entries.
            a.fan[2 * i].passed = false;
            a.fan[2 * i].blockedBy = c.blockedBy[i];
        }
        a.raysPassed = kAnalysisRays - static_cast<int>(c.blockedBy.size());
        EXPECT_EQ(Lines(a)[1], c.expected);
    }
}

TEST(AnalysisPanelText, AnUnavailableValueHasNoUnitAndItsReasonOnce) {
    // Every ray stopped: the reason with the blur, then bare dashes.
    ImageAnalysis stopped = Passing();
    // Not valid, yet hasFan stays true: rays were sent and none arrived, so the ray line still
    // counts them and names the blocker.
    stopped.valid = false;
    stopped.failure = AnalysisFailure::NoRayReachesFilm;
    for (AnalysisRay& ray : stopped.fan) {
        ray.passed = false;
        ray.blockedBy = 1;
    }
    stopped.raysPassed = 0;
    stopped.rmsBlurUm = stopped.blurDiameterUm = stopped.bestFocusShiftMm = kNaN;
    stopped.workingFStop = stopped.nearLimitMm = stopped.farLimitMm = stopped.hyperfocalMm = kNaN;
    const std::vector<std::string> a = Lines(stopped);
    EXPECT_EQ(a[1], "rays 0/24, 24 blocked by surface 1");
    EXPECT_EQ(a[2], "RMS --  (no ray reaches the film)");
    EXPECT_EQ(a[3], "best focus --");
    // The field angle was left at its value, so it is still printed beside the missing f-number.
    EXPECT_EQ(a[5], "working f/--  field 6.4deg");
    EXPECT_EQ(a[7], "DOF c=0.030: --");
    EXPECT_EQ(a[8], "hyperfocal --");

    // No fan at all: the failure on the first line.
    ImageAnalysis noFan = stopped;
    // Copied from the stopped case, so the rays still name surface 1 as their blocker. Without a
    // fan the panel must ignore them and give the failure instead.
    noFan.hasFan = false;
    noFan.failure = AnalysisFailure::NoEntrancePupil;
    noFan.fieldAngleDeg = kNaN;
    const std::vector<std::string> b = Lines(noFan);
    EXPECT_EQ(b[1], "no entrance pupil: no fan");
    // The reason already stands on the ray line, so the blur line does not repeat it.
    EXPECT_EQ(b[2], "RMS --");
    EXPECT_EQ(b[5], "working f/--  field --");

    // Light on the film but no exit pupil: said with the working f-number only.
    ImageAnalysis noPupil = Passing();
    // The analysis stays valid and its rays still pass; only the values set to NaN here are
    // missing.
    noPupil.workingFStop = noPupil.nearLimitMm = noPupil.farLimitMm = kNaN;
    noPupil.hyperfocalMm = kNaN;
    const std::vector<std::string> c = Lines(noPupil);
    EXPECT_EQ(c[5], "working f/--  (no exit pupil)  field 6.4deg");
    EXPECT_EQ(c[7], "DOF c=0.030: --");

    // One ray through: no best focus, and why.
    ImageAnalysis oneRay = Passing();
    oneRay.raysPassed = 1;
    oneRay.bestFocusShiftMm = kNaN;
    EXPECT_EQ(Lines(oneRay)[3], "best focus --  (one ray only)");
}

TEST(AnalysisPanelText, SaysWhichRimClipsTheFieldAndTheCorner) {
    ImageAnalysis a = Passing();
    a.fieldAngleDeg = kNaN;
    // With the field angle missing, the rim that clips it takes its place on the line.
    a.fieldClippedBy = 9;
    a.angleOfViewDeg = kNaN;
    a.cornerClipped = true;
    a.angleOfViewClippedBy = 9;
    a.coveredImageHeightMm = 10.63f;
    a.coveredAngleDeg = 79.46f;
    std::vector<std::string> lines = Lines(a);
    EXPECT_EQ(lines[5], "working f/1.48  field clipped by surface 9");
    EXPECT_EQ(lines[6],
              "angle of view -- (36x24 corner clipped by surface 9; covers 10.6mm, 79.5deg)");

    a.angleOfViewClippedBy = 0;  // no chief ray from the corner at all
    // The format's name replaces the 36x24 of the lines above.
    a.format = kFilmFormats[1];
    EXPECT_EQ(Lines(a)[6],
              "angle of view -- (APS-C corner beyond the field; covers 10.6mm, 79.5deg)");
    a.coveredImageHeightMm = a.coveredAngleDeg = kNaN;  // not even the axis passes
    EXPECT_EQ(Lines(a)[6], "angle of view -- (APS-C corner beyond the field)");
}

// The switch comes strictly above 10000 mm: 10000 itself stays in millimetres, while 10050 becomes
// 10.05 m and prints as 10.1m. 3539.15 prints as 3539.1 because the nearest float lies slightly
// below it.
TEST(AnalysisPanelText, GivesTheHyperfocalDistanceInMetresBeyondTenMetres) {
    struct Case {
        float hyperfocal;
        const char* expected;
    };
    for (const Case c :
         {Case{171404.5f, "hyperfocal 171.4m"}, Case{10000.0f, "hyperfocal 10000.0mm"},
          Case{10050.0f, "hyperfocal 10.1m"}, Case{3539.15f, "hyperfocal 3539.1mm"}}) {
        ImageAnalysis a = Passing();
        a.hyperfocalMm = c.hyperfocal;
        EXPECT_EQ(Lines(a)[8], c.expected);
    }
    ImageAnalysis beyond = Passing();
    // An infinite far limit is written as a word, and the mm goes with the number.
    beyond.farLimitMm = std::numeric_limits<float>::infinity();
    EXPECT_EQ(Lines(beyond)[7], "DOF c=0.030: 1976.8 to infinity");
}

TEST(AnalysisPanelText, ALensesOwnAnalysisReadsItsNumbers) {
    LensSystem lens = analysis_checks::Prepared(BundledLensPath());
    const ImageAnalysis a = analysis_checks::Analyze(lens, 10.0f);
    ASSERT_TRUE(a.valid);
    const std::vector<std::string> lines = Lines(a);
    char expected[64];
    // The comma after the count is written only when blockers follow, so this also expects the
    // lens to stop at least one ray at this image height.
    std::snprintf(expected, sizeof expected, "rays %d/24, ", a.raysPassed);
    EXPECT_EQ(lines[1].rfind(expected, 0), 0u) << lines[1];
    std::snprintf(expected, sizeof expected, "working f/%.2f  field %.1fdeg",
                  static_cast<double>(a.workingFStop), static_cast<double>(a.fieldAngleDeg));
    EXPECT_EQ(lines[5], expected);
}

// Rebuilds each piece as it would appear, with its indent as spaces. A piece is a pointer into the
// line and a length, with no terminator of its own, so the length must be used.
std::vector<std::string> Wrapped(const char* text, int maxChars) {
    std::vector<std::string> pieces;
    WrapLine(text, maxChars, [&](int indent, const char* begin, int length) {
        pieces.push_back(std::string(static_cast<std::size_t>(indent), ' ') +
                         std::string(begin, static_cast<std::size_t>(length)));
    });
    return pieces;
}

TEST(AnalysisPanelText, LongLinesBreakAtSpacesIntoIndentedPieces) {
    const char* line =
        "angle of view -- (36x24 corner clipped by surface 9; covers 10.6mm, 79.5deg)";
    // The first piece has 30 characters, and " clipped" would make it 38, over the 35 allowed. The
    // two spaces of indent count towards the width of the later pieces.
    EXPECT_EQ(Wrapped(line, 35),
              (std::vector<std::string>{"angle of view -- (36x24 corner",
                                        "  clipped by surface 9; covers", "  10.6mm, 79.5deg)"}));
    EXPECT_EQ(Wrapped("rays 24/24", 35), (std::vector<std::string>{"rays 24/24"}));
    EXPECT_EQ(Wrapped("rays 24/24", 10), (std::vector<std::string>{"rays 24/24"}));
    // One column short of the ten characters needed, so the line breaks at its space.
    EXPECT_EQ(Wrapped("rays 24/24", 9), (std::vector<std::string>{"rays", "  24/24"}));
    // A word longer than the width is cut.
    EXPECT_EQ(Wrapped("abcdefghij", 4), (std::vector<std::string>{"abcd", "efgh", "ij"}));
    // No width at all gives no pieces, not an endless run of empty ones.
    EXPECT_TRUE(Wrapped("anything", 0).empty());
    // Nothing is lost: the pieces hold every word, and none is wider than the panel.
    const std::vector<std::string> pieces = Wrapped(line, 12);
    std::string joined;
    for (const std::string& piece : pieces) {
        EXPECT_LE(piece.size(), 12u) << piece;
        // Strips the indent and puts one space back for each break. This restores the line only
        // because no word needs cutting: the longest, "79.5deg)", takes 8 of the 12 columns, or 10
        // with the indent.
        joined += (joined.empty() ? "" : " ") + piece.substr(piece.find_first_not_of(' '));
    }
    EXPECT_EQ(joined, line);
}

}  // namespace
