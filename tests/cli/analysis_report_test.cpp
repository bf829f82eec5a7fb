// kavoptic-report --analysis as a script runs it: the "analysis" object with every key, its
// numbers those of the library's analysis for the same lens state, null for the far limit past
// the hyperfocal distance and for blocked rays, and the new options' usage errors; the pages'
// keys (the sagittal fan, the spots, the beam) against the tests' own long-double skew rays.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "analysis/analysis_pages.h"
#include "analysis/field_analysis.h"
#include "analysis/film_format.h"
#include "analysis/image_analysis.h"
#include "lens/lens_system.h"
#include "paraxial/lens_preparation.h"
#include "tests/support/analysis_checks.h"
#include "tests/support/held_prescription.h"
#include "tests/support/process.h"
#include "tests/support/reference_skew_aiming.h"
#include "tests/support/report_run.h"
#include "tests/support/test_paths.h"

namespace {

// The exact key set of a valid analysis. It is compared for equality, so a key missing from the
// report fails as much as an extra one, and a key added to the report has to be added here too.
// "reason" is left out because the report writes it just for an analysis that is not valid.
const std::set<std::string> kAnalysisKeys = {
    "valid",
    "raysPassed",
    "blockedBy",
    "rmsBlurUm",
    "blurDiameterUm",
    "bestFocusShiftMm",
    "magnification",
    "entrancePupilZ",
    "entrancePupilDiameter",
    "analysisExitPupilZ",
    "analysisExitPupilDiameter",
    "workingFStop",
    "fieldAngleDeg",
    "fieldClippedBy",
    "format",
    "angleOfViewDeg",
    "angleOfViewClippedBy",
    "coveredImageHeightMm",
    "coveredAngleDeg",
    "cocMm",
    "nearLimitMm",
    "farLimitMm",
    "farLimitInfinite",
    "hyperfocalMm",
    "fan",
    "sagittalFan",
    "spots",
    "beam",
    "field",
    "mtf",
    "throughFocus",
};

// A float or a double as the report writes it: its exact value (a float printed as the double
// it converts to exactly, a double in JSON's shortest form that reads back the same), or null
// when it is not finite.
template <typename Number>
void ExpectNumber(const nlohmann::json& object, const std::string& key, Number expected) {
    // Names the key in a failure message, which would otherwise point at the same line of this
    // helper for every number compared.
    SCOPED_TRACE(key);
    // A failed ASSERT leaves this helper but not the test, so the remaining keys are still
    // compared. The check must come before object[key]: looking up a missing key in a const JSON
    // object is undefined.
    ASSERT_TRUE(object.contains(key));
    // JSON has no NaN or infinity, so a value that is not finite has to appear as null. It is
    // handled before the comparison below because NaN is unequal even to itself.
    if (!std::isfinite(expected)) {
        EXPECT_TRUE(object[key].is_null()) << object[key];
        return;
    }
    ASSERT_TRUE(object[key].is_number()) << object[key];
    // No tolerance: the library runs in this process on the same lens state, so the smallest
    // difference in settings or order of steps shows. The cast brings a double back to the width
    // of the expected value: 0.03f is read as 0.0299999993... and becomes 0.03f again.
    EXPECT_EQ(static_cast<Number>(object[key].get<double>()), expected);
}

// A file row as the report writes it: the row, or null for none.
void ExpectRow(const nlohmann::json& object, const std::string& key, int expected) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(object.contains(key));
    // Rows count from 1, so 0 or less stands for no row and must be written as null, not as the
    // number.
    if (expected <= 0) {
        EXPECT_TRUE(object[key].is_null()) << object[key];
    } else {
        EXPECT_EQ(object[key], expected);
    }
}

// The analysis the report should hold: the lens readied as at start-up, refocused and stopped
// down as the options ask, then the whole lens's cardinal points put back as the viewer's next
// frame does before the panel analyses it, the ray origin at originY on the film.
LensSystem ReadyLens(const std::string& path, float focus, float fNumber) {
    // A focus or fNumber of 0 means the option was not given and keeps the start-up state. The
    // steps run in the order focus, stop, cardinal points, since each later one works on the lens
    // the earlier ones leave.
    LensSystem lens;
    // EXPECT, not ASSERT, because a function that returns a value cannot use ASSERT. A lens that
    // fails to load is therefore reported here and the comparisons that follow still run.
    EXPECT_TRUE(lens.Load(path.c_str()));
    // 2000 is the start-up focus distance. A run without --focus must have used the same one for
    // its numbers to equal those computed from this lens.
    EXPECT_EQ(PrepareLens(lens, 2000.0f), PreparationResult::Ready);
    if (focus > 0.0f) lens.Focus(focus);
    // A new f-number changes the stop's size, so the exit pupil has to be found again. When
    // SetFStop refuses the number, the pupil from the preparation is kept.
    if (fNumber > 0.0f && lens.SetFStop(fNumber)) lens.ComputeExitPupil();
    RayPath a, b;
    // Must stay last: finding the exit pupil leaves the rear group's values in the cardinal-point
    // fields, and the analysis would otherwise read those as the whole lens's. The two ray paths
    // are required by the call and not used.
    lens.ComputeCardinalPoints(a, b);
    return lens;
}

// The reference numbers for one run of the report. The lens is readied first because the ray
// origin lies on the film, whose position imageZ is settled by focusing. Without a format argument
// the first table entry is used, the one the report must pick when --format is not given.
ImageAnalysis Expected(const std::string& path, float focus, float fNumber, float originY,
                       float coc, const FilmFormat& format = kFilmFormats[0]) {
    const LensSystem lens = ReadyLens(path, focus, fNumber);
    ImageAnalysis analysis;
    AnalysisScratch scratch;
    AnalyzeImage(lens, Point(0.0f, originY, lens.imageZ), coc, scratch, analysis, format);
    return analysis;
}

// Runs the report once per case and compares it key by key with the library called directly. This
// shows that the options reach the analysis and that no number is changed on its way into the
// JSON; whether the numbers themselves are right is left to comparisons with an independent
// reference.
TEST(AnalysisReport, HoldsEveryKeyWithTheLibrarysNumbers) {
    struct Case {
        const char* name;
        std::string lens;
        std::vector<std::string> options;
        float focus, fNumber, originY, coc;
    };
    // The last four values repeat in numbers what the options say in text, and the two must be
    // kept in step. A focus or fNumber of 0 stands for an option that is not passed, while originY
    // 0 and coc 0.03 are the defaults the report must apply by itself.
    const Case cases[] = {
        {"bundled lens at start-up", BundledLensPath(), {}, 0.0f, 0.0f, 0.0f, 0.03f},
        {"refocused, stopped down, off the axis, another circle",
         BundledLensPath(),
         {"--focus", "1200", "--fstop", "2.8", "--origin-y", "-7.5", "--coc", "0.02"},
         1200.0f,
         2.8f,
         -7.5f,
         0.02f},
        {"a front element clips the fan",
         FixturePath("front_element_vignetting.lens"),
         {"--origin-y", "10"},
         0.0f,
         0.0f,
         10.0f,
         0.03f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.options;
        args.push_back("--analysis");
        args.push_back(c.lens);
        const ProcessResult run = RunReport(args);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        // Nothing may be written to the error stream on success, not even for the lens whose front
        // element stops part of the fan.
        EXPECT_EQ(run.err, "");
        const nlohmann::json report = ParseReport(run);
        ASSERT_TRUE(report.contains("analysis"));
        const nlohmann::json& a = report["analysis"];
        // Comparing the whole set catches a key that no line below looks at, such as one newly
        // added to the report.
        EXPECT_EQ(KeysOf(a), kAnalysisKeys);

        const ImageAnalysis e = Expected(c.lens, c.focus, c.fNumber, c.originY, c.coc);
        EXPECT_EQ(a["raysPassed"], e.raysPassed);
        ExpectNumber(a, "rmsBlurUm", e.rmsBlurUm);
        ExpectNumber(a, "blurDiameterUm", e.blurDiameterUm);
        ExpectNumber(a, "bestFocusShiftMm", e.bestFocusShiftMm);
        EXPECT_EQ(a["valid"], e.valid);
        ExpectNumber(a, "magnification", e.magnification);
        ExpectNumber(a, "entrancePupilZ", e.entrancePupil.z);
        // The pupil point's y is its radius, so twice it is the diameter. The sign is kept, so a
        // pupil imaged upside down does not pass for an upright one of the same size.
        ExpectNumber(a, "entrancePupilDiameter", 2.0f * e.entrancePupil.y);
        ExpectNumber(a, "analysisExitPupilZ", e.exitPupil.z);
        ExpectNumber(a, "analysisExitPupilDiameter", 2.0f * e.exitPupil.y);
        ExpectNumber(a, "workingFStop", e.workingFStop);
        ExpectNumber(a, "fieldAngleDeg", e.fieldAngleDeg);
        ExpectRow(a, "fieldClippedBy", e.fieldClippedBy);
        // No case here passes --format, so this also fixes the default format. The object is
        // compared whole, which rules out further keys inside it.
        EXPECT_EQ(a["format"],
                  (nlohmann::json{{"name", "36x24"}, {"widthMm", 36.0}, {"heightMm", 24.0}}));
        ExpectNumber(a, "angleOfViewDeg", e.angleOfViewDeg);
        ExpectRow(a, "angleOfViewClippedBy", e.angleOfViewClippedBy);
        ExpectNumber(a, "coveredImageHeightMm", e.coveredImageHeightMm);
        ExpectNumber(a, "coveredAngleDeg", e.coveredAngleDeg);
        ExpectNumber(a, "cocMm", e.cocMm);
        ExpectNumber(a, "nearLimitMm", e.nearLimitMm);
        ExpectNumber(a, "farLimitMm", e.farLimitMm);
        // None of these cases is focused past its hyperfocal distance; SaysWhatItCouldNotCompute
        // has the case where this is true.
        EXPECT_EQ(a["farLimitInfinite"], false);
        ExpectNumber(a, "hyperfocalMm", e.hyperfocalMm);

        // The fan: every ray with its pupil coordinate, a film height or the row that blocked
        // it; blockedBy lists those rows, one per blocked ray, in fan order.
        ASSERT_TRUE(a["fan"].is_array());
        // The size is asserted before the loop because indexing a const JSON array past its end is
        // undefined.
        ASSERT_EQ(a["fan"].size(), static_cast<std::size_t>(kAnalysisRays));
        std::vector<int> blocked;
        for (int k = 0; k < kAnalysisRays; ++k) {
            SCOPED_TRACE("ray " + std::to_string(k));
            const nlohmann::json& ray = a["fan"][k];
            EXPECT_EQ(KeysOf(ray), (std::set<std::string>{"pupil", "filmHeightMm", "blockedBy"}));
            ExpectNumber(ray, "pupil", e.fan[k].pupil);
            // A ray holds exactly one of the two: a film height when it passed, the row that
            // stopped it when it did not. The other key is still present, as null, so a script can
            // read both without testing for them.
            if (e.fan[k].passed) {
                ExpectNumber(ray, "filmHeightMm", e.fan[k].filmHeight);
                EXPECT_TRUE(ray["blockedBy"].is_null());
            } else {
                EXPECT_TRUE(ray["filmHeightMm"].is_null());
                EXPECT_EQ(ray["blockedBy"], e.fan[k].blockedBy);
                blocked.push_back(e.fan[k].blockedBy);
            }
        }
        // The rows must come in fan order with repeats kept. If one row stops three rays, it is
        // listed three times, so the length of the list is the number of blocked rays.
        EXPECT_EQ(a["blockedBy"], nlohmann::json(blocked));
        // Ties the two counts together: with 4 rays blocked, raysPassed must be kAnalysisRays - 4.
        EXPECT_EQ(static_cast<int>(blocked.size()), kAnalysisRays - e.raysPassed);
    }
}

// The curves across the frame: per height of the format's half diagonal the field's numbers,
// per height and frequency the MTF alone and times the diffraction MTF, and the through-focus
// curve at the ray origin's height and the higher frequency, each what the library computes for
// the lens as the viewer's next frame has it.
TEST(AnalysisReport, HoldsTheCurvesAcrossTheFrameAsTheLibraryComputesThem) {
    // Format, frequencies and ray origin all differ from the defaults, so an option that did not
    // reach the field analysis would show in the numbers. The origin is below the axis to show how
    // its sign is treated.
    const ProcessResult run = RunReport({"--analysis", "--origin-y", "-7.5", "--format",
                                         "23.6x15.7", "--mtf-lpmm", "20,40", BundledLensPath()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const nlohmann::json a = ParseReport(run)["analysis"];

    LensSystem lens;
    ASSERT_TRUE(lens.Load(BundledLensPath().c_str()));
    ASSERT_EQ(PrepareLens(lens, 2000.0f), PreparationResult::Ready);
    RayPath p, q;
    lens.ComputeCardinalPoints(p, q);
    FieldSettings settings;
    // The entry that --format 23.6x15.7 must select. The settings below have to match the command
    // line one for one, because the comparisons are exact.
    settings.format = kFilmFormats[1];
    settings.lpmm = {20.0, 40.0};
    settings.throughFocusHeightMm = -7.5;
    FieldScratch scratch;
    FieldAnalysis e;
    AnalyzeField(lens, settings, scratch, e);
    // Without a valid field on this side, the loops below would compare results that mean nothing,
    // so the test ends here.
    ASSERT_TRUE(e.valid);

    ASSERT_TRUE(a["field"].is_array());
    ASSERT_EQ(a["field"].size(), static_cast<std::size_t>(kFieldHeights));
    for (int k = 0; k < kFieldHeights; ++k) {
        SCOPED_TRACE("height " + std::to_string(k));
        const nlohmann::json& f = a["field"][k];
        const FieldSample& s = e.samples[k];
        EXPECT_EQ(KeysOf(f),
                  (std::set<std::string>{"imageHeightMm", "fieldAngleDeg", "distortionPct",
                                         "distortionFThetaPct", "tangentialFocusMm",
                                         "sagittalFocusMm", "vignetting", "relativeIllumination"}));
        ExpectNumber(f, "imageHeightMm", s.imageHeightMm);
        ExpectNumber(f, "fieldAngleDeg", s.fieldAngleDeg);
        ExpectNumber(f, "distortionPct", s.distortionPct);
        ExpectNumber(f, "distortionFThetaPct", s.distortionFThetaPct);
        ExpectNumber(f, "tangentialFocusMm", s.tangentialFocusMm);
        ExpectNumber(f, "sagittalFocusMm", s.sagittalFocusMm);
        ExpectNumber(f, "vignetting", s.vignetting);
        ExpectNumber(f, "relativeIllumination", s.relativeIllumination);
    }
    // A check that does not rest on the library: the sample at index 20 lies in the format's
    // corner, at half of hypot(23.6, 15.7), about 14.173 mm. The tolerance leaves room for a
    // height held as a float.
    EXPECT_NEAR(a["field"][20]["imageHeightMm"].get<double>(), 0.5 * std::hypot(23.6, 15.7), 1e-5);

    const nlohmann::json& mtf = a["mtf"];
    EXPECT_EQ(KeysOf(mtf),
              (std::set<std::string>{"lpmm", "workingFStop", "diffractionWavelengthNm", "points"}));
    EXPECT_EQ(mtf["lpmm"], (nlohmann::json{20.0, 40.0}));
    ExpectNumber(mtf, "workingFStop", e.workingFStop);
    // The same wavelength, there in um, goes into the Airy radius that the spots are checked
    // against below.
    EXPECT_EQ(mtf["diffractionWavelengthNm"], 587.5618);
    ASSERT_EQ(mtf["points"].size(), static_cast<std::size_t>(2 * kFieldHeights));
    for (int k = 0; k < kFieldHeights; ++k) {
        for (int f = 0; f < 2; ++f) {
            SCOPED_TRACE("height " + std::to_string(k) + ", frequency " + std::to_string(f));
            // The points are listed height by height, with both frequencies of a height side by
            // side: height 3 at 40 lp/mm is point 2 * 3 + 1 = 7.
            const nlohmann::json& point = mtf["points"][2 * k + f];
            const FieldSample& s = e.samples[k];
            ExpectNumber(point, "imageHeightMm", s.imageHeightMm);
            EXPECT_EQ(point["lpmm"], e.lpmm[f]);
            ExpectNumber(point, "sagittal", s.sagittal[f]);
            ExpectNumber(point, "meridional", s.meridional[f]);
            // The diffraction factor depends on the frequency alone, so one value serves both
            // directions and all heights. The product is formed here in the library's own types to
            // allow an exact comparison, and a curve value that is NaN stays NaN, which the report
            // writes as null.
            ExpectNumber(point, "sagittalWithDiffraction", s.sagittal[f] * e.diffraction[f]);
            ExpectNumber(point, "meridionalWithDiffraction", s.meridional[f] * e.diffraction[f]);
        }
    }

    const nlohmann::json& focus = a["throughFocus"];
    EXPECT_EQ(KeysOf(focus),
              (std::set<std::string>{"imageHeightMm", "lpmm", "bestFocusShiftMm", "points"}));
    // The origin was given as -7.5; the report gives the height as a distance from the axis,
    // without the sign.
    EXPECT_EQ(focus["imageHeightMm"], 7.5);
    // Of the two frequencies the through-focus curve uses the second, higher one, which is why its
    // diffraction factor below is e.diffraction[1].
    EXPECT_EQ(focus["lpmm"], 40.0);
    ExpectNumber(focus, "bestFocusShiftMm", e.throughFocus.bestFocusShiftMm);
    ASSERT_EQ(focus["points"].size(), static_cast<std::size_t>(kThroughFocusSteps));
    for (int k = 0; k < kThroughFocusSteps; ++k) {
        SCOPED_TRACE("shift " + std::to_string(k));
        const nlohmann::json& point = focus["points"][k];
        ExpectNumber(point, "shiftMm", e.throughFocus.shiftMm[k]);
        ExpectNumber(point, "sagittal", e.throughFocus.sagittal[k]);
        ExpectNumber(point, "meridional", e.throughFocus.meridional[k]);
        ExpectNumber(point, "sagittalWithDiffraction",
                     e.throughFocus.sagittal[k] * e.diffraction[1]);
    }
}

// Where no light reaches the film, the curves say so with nulls: a front surface 0.5 mm across
// stops every ray; the distortion, a matter of the chief ray alone, is still there.
TEST(AnalysisReport, CurvesWithoutLightAreNull) {
    const ProcessResult run =
        RunReport({"--analysis", FixturePath("hostile/no_f_number_passes.lens")});
    // A lens that passes no light is a result, not an error, so the run still succeeds and its
    // report can be parsed.
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const nlohmann::json a = ParseReport(run)["analysis"];
    for (const nlohmann::json& f : a["field"]) {
        // The chief ray's path gives the distortion even where rims would stop it, while
        // vignetting and illumination need rays that arrive.
        EXPECT_TRUE(f["distortionPct"].is_number());
        EXPECT_TRUE(f["vignetting"].is_null());
        EXPECT_TRUE(f["relativeIllumination"].is_null());
    }
    for (const nlohmann::json& point : a["mtf"]["points"]) {
        EXPECT_TRUE(point["sagittal"].is_null());
    }
    EXPECT_TRUE(a["throughFocus"]["bestFocusShiftMm"].is_null());
    // The through-focus list keeps its points and holds nulls in them, so a script can still index
    // it.
    EXPECT_TRUE(a["throughFocus"]["points"][0]["sagittal"].is_null());
}

// A number the report writes in um, against the reference's to a nanometre.
void ExpectMicrometres(const nlohmann::json& object, const std::string& key, double expected) {
    SCOPED_TRACE(key);
    // Asserted first because reading a null as a double throws, which would end the whole test
    // instead of this one comparison.
    ASSERT_TRUE(object[key].is_number()) << object[key];
    EXPECT_NEAR(object[key].get<double>(), expected, 1e-3);
}

// "spots", "sagittalFan" and "beam": each of their keys, their numbers those of the library's
// pages for the same lens state, and against the reference: every spot whose rays all stay clear
// of the rims by its own hexapolar rays, the Airy disk's radius from its paraxial exit pupil, the
// sagittal fan ray by ray, and the beam cell by cell.
TEST(AnalysisReport, ThePagesKeysHoldTheReferencesSpotsFanAndBeam) {
    // Each number is held against two yardsticks. The library's pages must agree exactly, which
    // covers the writing of the report; the reference traces its own rays and must agree within a
    // tolerance, which covers the optics. A mistake shared by report and library passes the first
    // and fails the second.
    struct Case {
        const char* name;
        std::string lens;
        float fNumber, originY;
    };
    const Case cases[] = {
        {"85 mm at f/4, off the axis", BundledLensPath(), 4.0f, 10.0f},
        {"a window cuts the beam", FixturePath("window_clips_beam.lens"), 0.0f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // to_string writes 10.0f as "10.000000". The values in the cases are whole numbers and
        // survive this exactly; one with more than six decimals would reach the report rounded,
        // and the exact comparisons would fail.
        std::vector<std::string> args = {"--analysis", "--origin-y", std::to_string(c.originY)};
        if (c.fNumber > 0.0f) {
            args.push_back("--fstop");
            args.push_back(std::to_string(c.fNumber));
        }
        args.push_back(c.lens);
        const ProcessResult run = RunReport(args);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        const nlohmann::json a = ParseReport(run)["analysis"];

        const LensSystem lens = ReadyLens(c.lens, 0.0f, c.fNumber);
        // Static storage: the second case is computed into the same object that still holds the
        // first case's pages.
        static AnalysisPages pages;
        PageRequest request;
        // The request holds a pointer, so the lens must outlive the call that computes the pages.
        request.lens = &lens;
        request.rayOrigin = Point(0.0f, c.originY, lens.imageZ);
        ComputeAllPages(request, pages);
        const std::vector<reference::Surface> rows = reference::HeldRows(c.lens, lens);
        // The stop's radius after any stopping down. Pupil coordinates from -1 to 1 are multiplied
        // by it to give the point in the stop that a reference ray is aimed at. ApertureStop gives
        // null for a lens without a stop, so a lens added to the cases needs one.
        const double radius = 0.5 * lens.ApertureStop()->aperture;

        // The spots, at the axis, the ray origin and the corner (or 0.7 of it).
        ASSERT_TRUE(a["spots"].is_array());
        ASSERT_EQ(a["spots"].size(), static_cast<std::size_t>(kSpotImagePoints));
        const reference::PupilImage exit =
            reference::ParaxialExitPupil(analysis_checks::SurfacesAsSized(c.lens, lens));
        // The Airy radius is 1.22 times the wavelength times the f-number, here the pupil's
        // distance from the film over its diameter. With the wavelength in um the result is in um:
        // a ratio of 4 gives 1.22 * 0.5875618 * 4, about 2.87 um. The diameter is signed, hence
        // the absolute value.
        const double airy = 1.22 * 0.5875618 * (exit.z - lens.imageZ) / std::fabs(exit.diameter);
        int spotsCompared = 0;
        for (int p = 0; p < kSpotImagePoints; ++p) {
            SCOPED_TRACE("spot " + std::to_string(p));
            const nlohmann::json& s = a["spots"][p];
            EXPECT_EQ(KeysOf(s), (std::set<std::string>{"imageHeightMm", "raysPassed",
                                                        "rmsRadiusUm", "geoRadiusUm", "centroidXUm",
                                                        "centroidYUm", "airyRadiusUm"}));
            const SpotImage& image = pages.spots.images[p];
            ExpectNumber(s, "imageHeightMm", image.imageHeightMm);
            EXPECT_EQ(s["raysPassed"], image.spot.raysPassed);
            ExpectNumber(s, "rmsRadiusUm", image.spot.rmsRadiusUm);
            ExpectNumber(s, "geoRadiusUm", image.spot.geoRadiusUm);
            ExpectNumber(s, "centroidXUm", image.spot.centroidXUm);
            ExpectNumber(s, "centroidYUm", image.spot.centroidYUm);
            // One radius is expected at all image points, since it is worked out from the paraxial
            // pupil on the axis and does not change with height.
            ExpectMicrometres(s, "airyRadiusUm", airy);
            // The reference is traced for the height the report states, so spot and height are
            // checked as a pair.
            const double h = s["imageHeightMm"].get<double>();
            const reference::ReferenceSpot ref = reference::TraceReferenceSpot(
                rows, analysis_checks::ReferenceObjectOnPlane(rows, lens, h), radius, kSpotRings,
                lens.imageZ, h);
            // A ray that grazes a rim may pass in one trace and be stopped in the other through
            // rounding alone, which would change the count and the radii. Such a spot is left to
            // the exact comparison above.
            if (ref.nearRim) continue;
            ++spotsCompared;
            EXPECT_EQ(s["raysPassed"], ref.numbers.passed);
            ExpectMicrometres(s, "rmsRadiusUm", ref.numbers.rms);
            ExpectMicrometres(s, "geoRadiusUm", ref.numbers.largest);
            ExpectMicrometres(s, "centroidXUm", ref.numbers.centroidX);
            ExpectMicrometres(s, "centroidYUm", ref.numbers.centroidY);
        }
        // Keeps the skip above from emptying the test: at least two of the three spots must have
        // been held against the reference.
        EXPECT_GE(spotsCompared, 2);

        // The sagittal fan: each ray's pupil coordinate, its film x in um or the row that
        // stopped it.
        const reference::V3 object = analysis_checks::ReferenceObjectOnPlane(rows, lens, c.originY);
        ASSERT_EQ(a["sagittalFan"].size(), static_cast<std::size_t>(kAnalysisRays));
        for (int k = 0; k < kAnalysisRays; ++k) {
            SCOPED_TRACE("sagittal ray " + std::to_string(k));
            const nlohmann::json& ray = a["sagittalFan"][k];
            EXPECT_EQ(KeysOf(ray), (std::set<std::string>{"pupil", "filmXUm", "blockedBy"}));
            // The rays sit at the centres of equal strips across the stop, from the positive side
            // down. The first is at 1 - 1/kAnalysisRays and the last at -1 + 1/kAnalysisRays, so
            // none is aimed at the stop's very edge.
            const double pupil = 1.0 - (2.0 * k + 1.0) / kAnalysisRays;
            EXPECT_NEAR(ray["pupil"].get<double>(), pupil, 1e-6);
            // The offset is in x with y at 0, across the plane that holds the off-axis object
            // point; that makes the fan sagittal.
            const reference::SkewAimed ref =
                reference::AimSkew(rows, object, pupil * radius, 0, lens.imageZ);
            // Skips a ray the reference could not aim, and one that comes within 0.001 mm of a
            // rim, where rounding decides whether it passes. Its pupil coordinate has been checked
            // already.
            if (!ref.found || std::fabs(ref.clearance) < 1e-3L) continue;
            if (ref.passed) {
                // The reference works in mm, the report in um.
                ExpectMicrometres(ray, "filmXUm", double(ref.film.x) * 1000.0);
                EXPECT_TRUE(ray["blockedBy"].is_null());
            } else {
                EXPECT_TRUE(ray["filmXUm"].is_null());
                EXPECT_EQ(ray["blockedBy"], ref.blockedRow);
            }
        }

        // The beam: the reference's rays to the 33 x 33 cells' centres inside the stop, its
        // passed fraction and each stopping row's cells (within the cells whose rays graze a
        // rim), and the library's numbers exactly.
        const nlohmann::json& beam = a["beam"];
        EXPECT_EQ(KeysOf(beam),
                  (std::set<std::string>{"grid", "passedFraction", "relativeToAxis", "clippedBy"}));
        EXPECT_EQ(beam["grid"], 33);
        ExpectNumber(beam, "passedFraction", pages.beam.passedFraction);
        ExpectNumber(beam, "relativeToAxis", pages.beam.relativeToAxis);
        int inStop = 0, passed = 0, grazing = 0;
        std::map<std::string, int> stoppedBy;
        for (int row = 0; row < 33; ++row) {
            for (int column = 0; column < 33; ++column) {
                // Cell centres as fractions of the stop's radius: column 0 is at -32/33, column 16
                // at 0, column 32 at 32/33. v is negated because rows count downward, so row 0 is
                // the top of the stop.
                const double u = (2.0 * column - 32) / 33, v = -(2.0 * row - 32) / 33;
                // The square grid reaches beyond the round stop: a corner cell has 2 * (32/33)^2,
                // about 1.88, and is left out. The passed fraction is taken over the cells that
                // remain.
                if (u * u + v * v > 1.0) continue;
                ++inStop;
                const reference::SkewAimed ref =
                    reference::AimSkew(rows, object, u * radius, v * radius, lens.imageZ);
                // Counts the cells whose outcome is uncertain. A ray that could not be aimed
                // belongs here too, as it goes to no blocking row below.
                if (!ref.found || std::fabs(ref.clearance) < 1e-3L) ++grazing;
                if (ref.passed) ++passed;
                if (ref.found && !ref.passed) ++stoppedBy[std::to_string(ref.blockedRow)];
            }
        }
        // Each grazing cell may fall either way, so the passed count can be off by that many. The
        // extra half cell absorbs rounding yet is too small to hide a whole cell: with no grazing
        // cells, one cell of difference fails.
        EXPECT_NEAR(beam["passedFraction"].get<double>(), double(passed) / inStop,
                    (grazing + 0.5) / inStop);
        ASSERT_TRUE(beam["clippedBy"].is_object());
        for (const auto& [row, cells] : stoppedBy) {
            SCOPED_TRACE("row " + row);
            // JSON object keys are text, which is why the reference counts its rows under strings.
            ASSERT_TRUE(beam["clippedBy"].contains(row));
            EXPECT_NEAR(beam["clippedBy"][row].get<int>(), cells, grazing);
        }
        int clipped = 0;
        for (const auto& item : beam["clippedBy"].items()) clipped += item.value().get<int>();
        // The books must balance: a cell inside the stop either passed or is charged to exactly
        // one row. This also catches cells charged to a row that the reference never found
        // blocking, which the loop above does not visit.
        EXPECT_EQ(clipped + pages.beam.cellsPassed, pages.beam.cellsInStop);
        if (c.lens == FixturePath("window_clips_beam.lens")) {
            // Makes sure the fixture does its job. Were the window to cut nothing, the comparisons
            // above would still agree and prove little about clipping.
            EXPECT_LT(beam["passedFraction"].get<double>(), 0.8) << "the window cuts the beam";
        }
    }
}

// An analysis that cannot be done still gives a successful run and a full report: "valid" is
// false, "reason" says why, and the numbers that depend on it are null. The last case is valid and
// has just its far limit missing.
TEST(AnalysisReport, SaysWhatItCouldNotCompute) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool valid;
        const char* reason;
        bool farLimitInfinite;
    };
    const std::string fisheye = SourcePath("lenses/fisheye_16mm_f2.8_US4256373.lens");
    // The reason is null for the valid case, where the test asks for the key to be absent and does
    // not read the text.
    const Case cases[] = {
        // A front surface 0.5 mm across stops every ray of the fan: no beam, no depth of field.
        {"nothing reaches the film",
         {FixturePath("hostile/no_f_number_passes.lens")},
         false,
         "no ray reaches the film",
         false},
        {"no chief ray from the ray origin",
         {"--origin-y", "500", BundledLensPath()},
         false,
         "no chief ray from the ray origin",
         false},
        // The fisheye's hyperfocal distance at f/2.6 and c = 0.03 is about 3.5 m.
        {"past the hyperfocal distance", {"--focus", "20000", fisheye}, true, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--analysis"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult run = RunReport(args);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        const nlohmann::json a = ParseReport(run)["analysis"];
        EXPECT_EQ(a["valid"], c.valid);
        EXPECT_EQ(a["farLimitInfinite"], c.farLimitInfinite);
        // Null in all three cases but for different causes, so a script needs farLimitInfinite to
        // tell a limit at infinity from one that could not be computed.
        EXPECT_TRUE(a["farLimitMm"].is_null());
        if (c.valid) {
            EXPECT_FALSE(a.contains("reason"));
            // Past the hyperfocal distance the near limit is still a finite number.
            EXPECT_TRUE(a["nearLimitMm"].is_number());
        } else {
            EXPECT_EQ(a["reason"], c.reason);
            EXPECT_EQ(a["raysPassed"], 0);
            EXPECT_TRUE(a["workingFStop"].is_null());
            EXPECT_TRUE(a["nearLimitMm"].is_null());
        }
    }
    // Without a fan there is no ray to list; with one, every stopped ray is listed.
    const ProcessResult noFan = RunReport({"--analysis", "--origin-y", "500", BundledLensPath()});
    // The far-off origin has no chief ray to build a fan around, so the list itself is empty and
    // does not hold blocked rays.
    EXPECT_TRUE(ParseReport(noFan)["analysis"]["fan"].empty());
    const ProcessResult stopped =
        RunReport({"--analysis", FixturePath("hostile/no_f_number_passes.lens")});
    // Here the fan exists although the analysis is not valid, so the row that stopped each ray is
    // still reported.
    EXPECT_EQ(ParseReport(stopped)["analysis"]["blockedBy"].size(),
              static_cast<std::size_t>(kAnalysisRays));
}

// The circle of confusion follows the format unless --coc sets it. The first two cases differ in
// just that option, which shows that the given circle wins over the derived one.
TEST(AnalysisReport, TheFormatOptionSetsTheFormatAndItsCircleOfConfusion) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        const char* format;
        float width, height;
        float coc;
    };
    const FilmFormat apsc = kFilmFormats[1];
    // A size found in the table takes the table's name, so 23.6x15.7 is reported as APS-C; an
    // unknown size such as 30x20 is named by its own text.
    const Case cases[] = {
        {"APS-C by its size",
         {"--format", "23.6x15.7"},
         "APS-C",
         23.6f,
         15.7f,
         DefaultCircleOfConfusionMm(apsc)},
        {"APS-C with a circle of its own",
         {"--format", "23.6x15.7", "--coc", "0.05"},
         "APS-C",
         23.6f,
         15.7f,
         0.05f},
        {"a size of no table",
         {"--format", "30x20"},
         "30x20",
         30.0f,
         20.0f,
         DefaultCircleOfConfusionMm(FilmFormat{"30x20", 30.0f, 20.0f})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.options;
        args.push_back("--analysis");
        args.push_back(BundledLensPath());
        const ProcessResult run = RunReport(args);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        const nlohmann::json a = ParseReport(run)["analysis"];
        EXPECT_EQ(a["format"]["name"], c.format);
        ExpectNumber(a["format"], "widthMm", c.width);
        ExpectNumber(a["format"], "heightMm", c.height);
        ExpectNumber(a, "cocMm", c.coc);
        // Two results show that the choice reaches the analysis beyond the echoed settings: the
        // angle of view follows the format's size, the hyperfocal distance the circle of
        // confusion.
        const ImageAnalysis e = Expected(BundledLensPath(), 0.0f, 0.0f, 0.0f, c.coc,
                                         FormatOfSize(c.width, c.height, c.format));
        ExpectNumber(a, "angleOfViewDeg", e.angleOfViewDeg);
        ExpectNumber(a, "hyperfocalMm", e.hyperfocalMm);
    }
}

TEST(AnalysisReport, FarLimitIsNullPastTheHyperfocalDistance) {
    // The fisheye's hyperfocal distance at f/2.6 and c = 0.03 is about 3.5 m.
    const std::string fisheye = SourcePath("lenses/fisheye_16mm_f2.8_US4256373.lens");
    // The same lens focused at 1 m and at 20 m, on either side of that distance.
    const ProcessResult near = RunReport({"--analysis", "--focus", "1000", fisheye});
    const ProcessResult far = RunReport({"--analysis", "--focus", "20000", fisheye});
    ASSERT_EQ(near.exitStatus, 0) << near.err;
    ASSERT_EQ(far.exitStatus, 0) << far.err;
    const nlohmann::json nearAnalysis = ParseReport(near)["analysis"];
    const nlohmann::json farAnalysis = ParseReport(far)["analysis"];
    ASSERT_TRUE(nearAnalysis["hyperfocalMm"].is_number());
    // Confirms from the report's own number that 20000 lies past the hyperfocal distance, so the
    // null below has the cause the test is about.
    EXPECT_LT(nearAnalysis["hyperfocalMm"].get<double>(), 20000.0);
    EXPECT_TRUE(nearAnalysis["farLimitMm"].is_number());
    EXPECT_TRUE(farAnalysis["farLimitMm"].is_null()) << farAnalysis["farLimitMm"];
}

TEST(AnalysisReport, WithoutTheOptionTheReportHasNoAnalysis) {
    const ProcessResult run = RunReport({BundledLensPath()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // The key is absent altogether, not null, when --analysis is not given.
    EXPECT_FALSE(ParseReport(run).contains("analysis"));
}

TEST(AnalysisReport, BadValuesOfTheNewOptionsAreUsageErrors) {
    const std::string lens = BundledLensPath();
    // The cases go option by option through values out of range, text that is not a number,
    // malformed lists or sizes, and an option left without a value at the end. In "--coc" followed
    // by the path, the path is taken as the value, so it fails as a number. The frequencies must
    // be two finite numbers above 0 in rising order, which "20,40" meets and "10,10" does not.
    const std::vector<std::vector<std::string>> cases = {
        {"--analysis", "--coc", "0", lens},
        {"--analysis", "--coc", "-0.03", lens},
        {"--analysis", "--coc", "inf", lens},
        {"--analysis", "--origin-y", "up", lens},
        {"--analysis", lens, "--origin-y"},
        {"--analysis", "--coc", lens},
        {"--analysis", "--format", "36", lens},
        {"--analysis", "--format", "36x", lens},
        {"--analysis", "--format", "x24", lens},
        {"--analysis", "--format", "0x24", lens},
        {"--analysis", "--format", "-36x24", lens},
        {"--analysis", "--format", "36x24x", lens},
        {"--analysis", "--format", "36xinf", lens},
        {"--analysis", "--format", "36 x 24", lens},
        {"--analysis", lens, "--format"},
        {"--analysis", "--mtf-lpmm", "10", lens},
        {"--analysis", "--mtf-lpmm", "30,10", lens},
        {"--analysis", "--mtf-lpmm", "10,10", lens},
        {"--analysis", "--mtf-lpmm", "0,30", lens},
        {"--analysis", "--mtf-lpmm", "10,inf", lens},
        {"--analysis", "--mtf-lpmm", "a,b", lens},
        {"--analysis", "--mtf-lpmm", "10,30,", lens},
        {"--analysis", lens, "--mtf-lpmm"},
    };
    for (const std::vector<std::string>& args : cases) {
        // Prints the whole argument list on failure, as the cases have no names.
        SCOPED_TRACE(::testing::PrintToString(args));
        const ProcessResult run = RunReport(args);
        EXPECT_EQ(run.exitStatus, 2);
        // A usage error leaves standard output empty and puts the usage text on the error stream,
        // so a script that reads the output never gets part of a report.
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("Usage: kavoptic-report"), std::string::npos) << run.err;
    }
}

}  // namespace
