// kavoptic-report --analysis's "colour" as a script reads it: every key, its numbers those of the
// library's colour analysis for the same lens state; other wavelengths with --wavelengths; null
// with the rows of unknown dispersion; a .zmx file's glasses; --wavelengths' usage errors and its
// line in --help.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "analysis/colour_analysis.h"
#include "analysis/image_analysis.h"
#include "dispersion/colour_lenses.h"
#include "dispersion/wavelengths.h"
#include "lens/lens_system.h"
#include "paraxial/lens_preparation.h"
#include "tests/support/process.h"
#include "tests/support/report_run.h"
#include "tests/support/test_paths.h"

namespace {

// A float as the report writes it: its exact value, or null when it is not finite.
void ExpectNumber(const nlohmann::json& object, const std::string& key, float expected) {
    SCOPED_TRACE(key);
    // An ASSERT here returns from this helper only, so the caller goes on to its next key and one
    // run can list several wrong numbers.
    ASSERT_TRUE(object.contains(key));
    if (!std::isfinite(expected)) {
        EXPECT_TRUE(object[key].is_null()) << object[key];
        return;
    }
    ASSERT_TRUE(object[key].is_number()) << object[key];
    // The JSON number is read as a double and narrowed before an exact comparison, with no
    // tolerance. 0.1 and 0.10000000149 both narrow to the same float, so the count of digits
    // written doesn't matter, only that they lead back to the library's value.
    EXPECT_EQ(static_cast<float>(object[key].get<double>()), expected);
}

// The colour analysis the report should hold: the lens readied as at start-up, the whole lens's
// cardinal points put back as the viewer's next frame does, the ray origin at originY.
ColourAnalysis Expected(const std::string& path, float originY,
                        const std::array<double, 3>& wavelengths) {
    LensSystem lens;
    // The checks are EXPECT because an ASSERT can't be used in a function that returns a value. A
    // lens that fails to load therefore still runs through the steps below.
    EXPECT_TRUE(lens.Load(path.c_str()));
    EXPECT_EQ(PrepareLens(lens, 2000.0f), PreparationResult::Ready);
    RayPath a, b;
    lens.ComputeCardinalPoints(a, b);
    // Taken after the preparation, so that the origin lies in the image plane of the readied lens.
    const Point origin(0.0f, originY, lens.imageZ);
    ImageAnalysis image;
    AnalysisScratch scratch;
    AnalyzeImage(lens, origin, kDefaultCocMm, scratch, image);
    ColourLenses colour;
    // Set before Update, which is given the lens alone and so has to find the wavelengths in the
    // object.
    colour.wavelengthsNm = wavelengths;
    EXPECT_TRUE(colour.Update(lens));
    ColourAnalysis result;
    ColourScratch colourScratch;
    // This needs the finished results of both steps above: the single-wavelength image analysis
    // and the updated lenses.
    AnalyzeColour(lens, colour, image, origin, colourScratch, result);
    return result;
}

void ExpectColourReport(const nlohmann::json& c, const ColourAnalysis& e) {
    // Comparing whole sets fails on an extra key as well as on a missing one, so a key added to
    // the report has to be added here too.
    EXPECT_EQ(KeysOf(c), (std::set<std::string>{"wavelengthsNm", "axialColourMm", "lateralColourUm",
                                                "whiteRmsUm", "dParaxialImageZ", "perWavelength",
                                                "focalShift"}));
    // The sizes are asserted before any indexing, because reading past the end of a const JSON
    // array is undefined.
    ASSERT_EQ(c["wavelengthsNm"].size(), 3u);
    ExpectNumber(c, "axialColourMm", e.axialColourMm);
    ExpectNumber(c, "lateralColourUm", e.lateralColourUm);
    ExpectNumber(c, "whiteRmsUm", e.whiteRmsUm);
    ExpectNumber(c, "dParaxialImageZ", e.dParaxialImageZ);
    ASSERT_EQ(c["perWavelength"].size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const WavelengthImage& w = e.wavelengths[i];
        SCOPED_TRACE(w.wavelengthNm);
        // Wavelengths are compared without narrowing to float, so a value such as 550.5 or
        // 587.5618 has to come back exactly.
        EXPECT_EQ(c["wavelengthsNm"][i].get<double>(), w.wavelengthNm);
        const nlohmann::json& at = c["perWavelength"][i];
        EXPECT_EQ(KeysOf(at), (std::set<std::string>{
                                  "wavelengthNm", "raysPassed", "rmsBlurUm", "bestFocusShiftMm",
                                  "paraxialImageZ", "focalLength", "chiefRayFilmHeightMm", "fan"}));
        EXPECT_EQ(at["wavelengthNm"].get<double>(), w.wavelengthNm);
        EXPECT_EQ(at["raysPassed"], w.fan.raysPassed);
        ExpectNumber(at, "rmsBlurUm", w.fan.rmsBlurUm);
        ExpectNumber(at, "bestFocusShiftMm", w.fan.bestFocusShiftMm);
        ExpectNumber(at, "paraxialImageZ", w.paraxialImageZ);
        ExpectNumber(at, "focalLength", w.focalLength);
        ExpectNumber(at, "chiefRayFilmHeightMm", w.chiefFilmHeight);
        // Rays that don't get through keep their place in the fan, so entry k of the report can be
        // paired with ray k of the library.
        ASSERT_EQ(at["fan"].size(), static_cast<std::size_t>(kAnalysisRays));
        for (int k = 0; k < kAnalysisRays; ++k) {
            const nlohmann::json& ray = at["fan"][k];
            ExpectNumber(ray, "pupil", w.fan.fan[k].pupil);
            if (w.fan.fan[k].passed) {
                ExpectNumber(ray, "filmHeightMm", w.fan.fan[k].filmHeight);
                EXPECT_TRUE(ray["blockedBy"].is_null());
            } else {
                // For a stopped ray the report has to hold null whatever height the library's
                // entry contains, so that field isn't consulted.
                EXPECT_TRUE(ray["filmHeightMm"].is_null());
                EXPECT_EQ(ray["blockedBy"], w.fan.fan[k].blockedBy);
            }
        }
    }
    ASSERT_EQ(c["focalShift"].size(), static_cast<std::size_t>(kFocalShiftPoints));
    for (int k = 0; k < kFocalShiftPoints; ++k) {
        const nlohmann::json& point = c["focalShift"][k];
        EXPECT_EQ(KeysOf(point), (std::set<std::string>{"wavelengthNm", "shiftMm"}));
        // The curve has its own grid, which doesn't move with the three chosen wavelengths: k = 0
        // is 400 nm and k = 5 is 450 nm in every case below.
        EXPECT_EQ(point["wavelengthNm"].get<double>(), 400.0 + 10.0 * k);
        ExpectNumber(point, "shiftMm", e.focalShift[static_cast<std::size_t>(k)].shiftMm);
    }
}

}  // namespace

TEST(ColourReport, HoldsEveryKeyWithTheLibrarysNumbers) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        float originY;
        std::array<double, 3> wavelengths;
    };
    // Each row states its setting twice, as options for the program and as values for the library,
    // and the two must agree. The first two rows leave out --wavelengths and so check the
    // defaults; the last also shows that the upper limit, 1100, is itself accepted.
    const Case cases[] = {
        {"F, d and C on the axis", {}, 0.0f, {kFLineNm, kDLineNm, kCLineNm}},
        {"off the axis", {"--origin-y", "8"}, 8.0f, {kFLineNm, kDLineNm, kCLineNm}},
        {"other wavelengths",
         {"--wavelengths", "450,550.5,650", "--origin-y", "-5"},
         -5.0f,
         {450.0, 550.5, 650.0}},
        {"the d-line written out",
         {"--wavelengths", "480,587.5618,1100"},
         0.0f,
         {480.0, kDLineNm, 1100.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.options;
        args.push_back("--analysis");
        args.push_back(BundledLensPath());
        const ProcessResult run = RunReport(args);
        // In the test body a failed ASSERT ends the whole test, so the cases after this one are
        // not run.
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const nlohmann::json report = ParseReport(run);
        ASSERT_TRUE(report.contains("colour"));
        EXPECT_FALSE(report.contains("colourMissingRows"));
        ASSERT_TRUE(report["colour"].is_object());
        ExpectColourReport(report["colour"], Expected(BundledLensPath(), c.originY, c.wavelengths));
    }
    // The d-line's chief ray lands on the ray origin, its fan is the analysis's own.
    const nlohmann::json report =
        ParseReport(RunReport({"--analysis", "--origin-y", "8", BundledLensPath()}));
    // The entries keep the order F, d, C, so index 1 is the d-line.
    const nlohmann::json& d = report["colour"]["perWavelength"][1];
    // Exactly zero although the origin is at 8, because the height is measured from the ray origin
    // and not from the axis.
    EXPECT_EQ(d["chiefRayFilmHeightMm"].get<double>(), 0.0);
    EXPECT_EQ(d["rmsBlurUm"], report["analysis"]["rmsBlurUm"]);
    EXPECT_EQ(d["fan"], report["analysis"]["fan"]);
}

TEST(ColourReport, IsNullWithTheRowsOfUnknownDispersion) {
    const ProcessResult run = RunReport({"--analysis", FixturePath("missing_dispersion.lens")});
    // Unknown dispersion is no failure: the run still ends with status 0 and a full report.
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const nlohmann::json report = ParseReport(run);
    ASSERT_TRUE(report.contains("colour"));
    EXPECT_TRUE(report["colour"].is_null());
    EXPECT_EQ(report["colourMissingRows"], (nlohmann::json{3, 5}));
    EXPECT_TRUE(report["analysis"]["valid"].get<bool>());  // the d-line's analysis as before
}

// A .zmx file opened directly: its model glasses' stored Abbe numbers give it colour; a glass
// given with --glass has none, and the report names its row.
TEST(ColourReport, AZmxFileHasTheColourOfTheGlassesItNames) {
    const ProcessResult model =
        RunReport({"--analysis", FixturePath("zmx/cooke_triplet_model_glass.zmx")});
    ASSERT_EQ(model.exitStatus, 0) << model.err;
    const nlohmann::json a = ParseReport(model);
    ASSERT_TRUE(a["colour"].is_object()) << a["colour"];
    EXPECT_GT(a["colour"]["axialColourMm"].get<double>(), 0.0);  // F nearer the lens

    // The option supplies one refractive index, 1.5168, which is enough to trace the lens but says
    // nothing of how the index varies with wavelength.
    const ProcessResult given =
        RunReport({"--analysis", "--glass", "BK7=1.5168", FixturePath("zmx/unknown_glass.zmx")});
    ASSERT_EQ(given.exitStatus, 0) << given.err;
    const nlohmann::json b = ParseReport(given);
    EXPECT_TRUE(b["colour"].is_null());
    // The braces make the array [1] and not the number 1: a single row is still reported as a
    // list.
    EXPECT_EQ(b["colourMissingRows"], (nlohmann::json{1}));
}

TEST(ColourReport, WithoutTheAnalysisThereIsNoColour) {
    // The option is accepted without --analysis and simply adds nothing to the report.
    const ProcessResult run = RunReport({"--wavelengths", "450,550,650", BundledLensPath()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const nlohmann::json report = ParseReport(run);
    EXPECT_FALSE(report.contains("colour"));
    EXPECT_FALSE(report.contains("colourMissingRows"));
}

TEST(ColourReport, BadWavelengthsAreUsageErrors) {
    const std::string lens = BundledLensPath();
    // The values cover a wrong count, empty fields, text that is no number or follows one, wrong
    // separators, and numbers just outside the range: 349 is one below 350, 1100.5 half above
    // 1100. The nan entry matters because every ordering comparison with it is false, so a check
    // for "below 350 or above 1100" alone would let it through.
    const std::vector<std::string> bad = {
        "450,550",     "450,550,650,700", "450,,650",    ",550,650",       "450,550,650,",
        "x,550,650",   "450nm,550,650",   "349,550,650", "450,550,1100.5", "nan,550,650",
        "450;550;650", "450 550 650",     "inf,550,650", "-450,550,650",   "",
    };
    for (const std::string& value : bad) {
        SCOPED_TRACE(value);
        // Each value is one list element of its own, so the one with spaces is meant to arrive as
        // a single argument, and "-450,550,650" has to be taken as the option's value despite its
        // leading dash.
        const ProcessResult run = RunReport({"--analysis", "--wavelengths", value, lens});
        EXPECT_EQ(run.exitStatus, 2);
        // Nothing may reach standard output, so a script reading it never gets part of a report.
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("kavoptic-report: --wavelengths needs three wavelengths in nm from "
                               "350 to 1100, NM,NM,NM (486.1327,587.5618,656.2725), not '" +
                               value + "'"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("Usage: kavoptic-report"), std::string::npos);
    }
    // The lens comes first here so that the option is last with nothing after it; otherwise the
    // path would be taken as its value.
    const ProcessResult missing = RunReport({"--analysis", lens, "--wavelengths"});
    EXPECT_EQ(missing.exitStatus, 2);
    EXPECT_NE(missing.err.find("--wavelengths needs three wavelengths"), std::string::npos);

    const ProcessResult help = RunReport({"--help"});
    // The option has to appear twice in the help: in brackets in the usage summary, and with its
    // description in the list of options.
    EXPECT_NE(help.out.find("[--wavelengths NM,NM,NM]"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("  --wavelengths NM,NM,NM  the three wavelengths of \"colour\""),
              std::string::npos);
}
