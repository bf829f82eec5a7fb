// kavoptic-report as a script runs it: the real program, its JSON read back with the same JSON
// library, its numbers against the library's for the same lens readied the same way.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "lens/lens_system.h"
#include "paraxial/lens_preparation.h"
#include "tests/support/process.h"
#include "tests/support/reference_optics.h"
#include "tests/support/report_run.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/temp_file.h"
#include "tests/support/test_paths.h"

namespace {

const std::vector<std::string> kKeys = {
    "elements",       "frontFocalZ", "rearFocalZ",   "frontPrincipalZ",
    "rearPrincipalZ", "focalLength", "exitPupilZ",   "exitPupilDiameter",
    "fStop",          "minFStop",    "stopAperture", "objectDistance",
    "imageZ",         "scale",
};

constexpr int kViewerWindowHeight = 480;  // the viewer's start height sets the initial zoom

// The lens readied as the viewer readies it at start-up.
LensSystem Prepared(const std::string& path) {
    LensSystem lens;
    EXPECT_TRUE(lens.Load(path.c_str()));
    EXPECT_EQ(PrepareLens(lens, 2000.0f), PreparationResult::Ready);
    return lens;
}

// A float key as the report writes it: the float's exact value, or null when not finite.
void ExpectNumber(const nlohmann::json& report, const std::string& key, float expected) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(report.contains(key));
    if (!std::isfinite(expected)) {
        EXPECT_TRUE(report[key].is_null()) << report[key];
        return;
    }
    ASSERT_TRUE(report[key].is_number()) << report[key];
    EXPECT_EQ(static_cast<float>(report[key].get<double>()), expected);
}

// Every key of the report against the lens and zoom it should describe.
void ExpectDescribes(const nlohmann::json& report, const LensSystem& lens, float scale) {
    ASSERT_TRUE(report.contains("elements"));
    EXPECT_EQ(report["elements"], lens.elements.size());
    ExpectNumber(report, "frontFocalZ", lens.frontFocalZ);
    ExpectNumber(report, "rearFocalZ", lens.rearFocalZ);
    ExpectNumber(report, "frontPrincipalZ", lens.frontPrincipalZ);
    ExpectNumber(report, "rearPrincipalZ", lens.rearPrincipalZ);
    ExpectNumber(report, "focalLength", lens.rearPrincipalZ - lens.rearFocalZ);
    ExpectNumber(report, "exitPupilZ", lens.exitPupil.z);
    ExpectNumber(report, "exitPupilDiameter", 2.0f * lens.exitPupil.y);
    ExpectNumber(report, "fStop", lens.fStop);
    ExpectNumber(report, "minFStop", lens.minFStop);
    ExpectNumber(report, "stopAperture", lens.ApertureStop()->aperture);
    ExpectNumber(report, "objectDistance", lens.objectDistance);
    ExpectNumber(report, "imageZ", lens.imageZ);
    ExpectNumber(report, "scale", scale);
}

}  // namespace

TEST(Report, PrintsTheBundledLensNumbersAsTheLibraryFindsThem) {
    const std::string path = BundledLensPath();
    const ProcessResult run = RunReport({path});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const nlohmann::json report = ParseReport(run);
    EXPECT_EQ(KeysOf(report), std::set<std::string>(kKeys.begin(), kKeys.end()));

    const LensSystem lens = Prepared(path);
    ExpectDescribes(report, lens, InitialScale(kViewerWindowHeight, lens.MaxAperture()));
}

// --focus refocuses as a middle drag would, --fstop asks for an f-number as the keys do (the
// exit pupil follows a resized stop, the whole lens's cardinal points come back as in the next
// frame); each adds whether the lens took it.
TEST(Report, FocusAndFStopOptionsActAsTheViewerWould) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool focus;
        float distance;
        bool fStop;
        float fNumber;
        bool focusAccepted;
        bool fStopAccepted;
    };
    const Case cases[] = {
        {"refocus", {"--focus", "500"}, true, 500.0f, false, 0.0f, true, false},
        {"refocus refused", {"--focus", "-3"}, true, -3.0f, false, 0.0f, false, false},
        {"stop down", {"--fstop", "4"}, false, 0.0f, true, 4.0f, false, true},
        {"below the smallest f-number", {"--fstop", "1"}, false, 0.0f, true, 1.0f, false, false},
        {"both, in either order",
         {"--fstop", "2.8", "--focus", "1000"},
         true,
         1000.0f,
         true,
         2.8f,
         true,
         true},
    };
    const std::string path = BundledLensPath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.options;
        args.push_back(path);
        const ProcessResult run = RunReport(args);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        const nlohmann::json report = ParseReport(run);

        LensSystem lens = Prepared(path);
        const float scale = InitialScale(kViewerWindowHeight, lens.MaxAperture());
        std::set<std::string> keys(kKeys.begin(), kKeys.end());
        if (c.focus) {
            EXPECT_EQ(lens.Focus(c.distance), c.focusAccepted);
            keys.insert("focusAccepted");
            EXPECT_EQ(report.value("focusAccepted", !c.focusAccepted), c.focusAccepted);
        }
        if (c.fStop) {
            const bool sized = lens.SetFStop(c.fNumber);
            EXPECT_EQ(sized, c.fStopAccepted);
            if (sized) {
                EXPECT_TRUE(lens.ComputeExitPupil());
            }
            RayPath scratch;
            EXPECT_TRUE(lens.ComputeCardinalPoints(scratch, scratch));
            keys.insert("fStopAccepted");
            EXPECT_EQ(report.value("fStopAccepted", !c.fStopAccepted), c.fStopAccepted);
        }
        EXPECT_EQ(KeysOf(report), keys);
        ExpectDescribes(report, lens, scale);
    }
}

// An afocal lens (two lenses a sum of focal lengths apart) opens as any lens file does, and the
// report says "afocal": true: by the paraxial trace here its focal length lies beyond 10^6 mm,
// though the real rays at an eighth of the aperture, bent by spherical aberration, give one of
// tens of metres. A lens that forms an image has no such key.
TEST(Report, SaysAnAfocalLensIsAfocal) {
    const std::string relay = FixturePath("afocal_relay.lens");
    const auto cp = reference::ParaxialCardinalPoints(reference::ReadLayout(relay));
    ASSERT_GT(std::fabs(cp.rearPrincipal - cp.rear), 1e6);
    const nlohmann::json report = ParseReport(RunReport({relay}));
    ASSERT_TRUE(report.contains("afocal"));
    EXPECT_EQ(report["afocal"], true);
    const LensSystem lens = Prepared(relay);
    ExpectDescribes(report, lens, InitialScale(kViewerWindowHeight, lens.MaxAperture()));

    for (const std::string& lens : BundledLensPaths()) {
        SCOPED_TRACE(lens);
        const auto bundled = reference::ParaxialCardinalPoints(reference::ReadLayout(lens));
        ASSERT_LT(std::fabs(bundled.rearPrincipal - bundled.rear), 1e6);
        EXPECT_EQ(ParseReport(RunReport({lens})).count("afocal"), 0u);
    }
}

TEST(Report, WritesNullForNumbersThatAreNotFinite) {
    // A lens of surfaces in air has no power: its focal points lie at infinity.
    const std::string path = FixturePath("hostile/all_air.lens");
    const ProcessResult run = RunReport({path});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const nlohmann::json report = ParseReport(run);
    EXPECT_TRUE(report["rearFocalZ"].is_null());
    EXPECT_TRUE(report["focalLength"].is_null());

    LensSystem lens;
    ASSERT_TRUE(lens.Load(path.c_str()));
    ASSERT_EQ(PrepareLens(lens, 2000.0f), PreparationResult::Ready);
    ExpectDescribes(report, lens, InitialScale(kViewerWindowHeight, lens.MaxAperture()));
}

TEST(Report, AStopBehindEveryLensIsItsOwnExitPupil) {
    // Nothing with power behind the stop: the film sees the stop itself, at its own place and
    // with the file's diameter (start-up images the stop before it is sized).
    const std::string path = FixturePath("stop_behind_the_lens.lens");
    const ProcessResult run = RunReport({path});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const nlohmann::json report = ParseReport(run);
    const std::vector<reference::Surface> surfaces = reference::ReadLayout(path);
    const reference::Surface& stop = surfaces[reference::StopIndex(surfaces)];
    ASSERT_TRUE(report["exitPupilZ"].is_number());
    EXPECT_EQ(report["exitPupilZ"].get<double>(), stop.vertexZ);
    EXPECT_EQ(report["exitPupilDiameter"].get<double>(), stop.aperture);

    const LensSystem lens = Prepared(path);
    ExpectDescribes(report, lens, InitialScale(kViewerWindowHeight, lens.MaxAperture()));
}

TEST(Report, ALensThatCannotBeReadOrReadiedFailsWithTheViewersMessage) {
    const TempFile fourRows("200 4 1.5 30\n-200 10 1 30\n0 20 0 10\n50 5 1.5 30\n");
    const TempFile badGlass(
        "# glass: 1 F2 SCHOTT\n40 6 1.5168 30\n-200 8 1 30\n0 8 0 18\n"
        "200 6 1.62004 30\n-40 40 1 30\n");
    const std::string missing = SourcePath("tests/fixtures/no_such_lens.lens");
    struct Case {
        const char* name;
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {"missing file", missing, "Cannot open the lens file: " + missing + ".\n"},
        {"too few rows", fourRows.path(), "Cannot open the lens file: " + fourRows.path() + ".\n"},
        {"a glass line that does not fit its row", badGlass.path(),
         "Cannot open the lens file: " + badGlass.path() +
             ".\nGlass line \"# glass: 1 F2 SCHOTT\": row 1's index 1.5168 differs from the nd "
             "1.62004 of F2 (SCHOTT) by 0.1032, more than 0.002.\n"},
        {"no stop", FixturePath("no_aperture_stop.lens"), "Failed to compute exit pupil.\n"},
        {"test rays blocked", FixturePath("negative_front_spreads_test_rays.lens"),
         "Failed to compute cardinal points.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult run = RunReport({c.path});
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, "");
    }
}

TEST(Report, UsageErrorsExitWithStatus2) {
    const std::string lens = BundledLensPath();
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--bogus", lens},
        {"--focus"},
        {lens, "--fstop"},
        {"--focus", "abc", lens},
        {"--focus", "12mm", lens},
        {"--fstop", "nan", lens},
        {lens, lens},
    };
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const ProcessResult run = RunReport(args);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("kavoptic-report: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find("Usage: kavoptic-report"), std::string::npos) << run.err;
    }
}

TEST(Report, HelpPrintsTheUsageAndSucceeds) {
    const ProcessResult run = RunReport({"--help"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out.rfind("Usage: kavoptic-report [--focus MM] [--fstop N] [--glass "
                            "NAME=INDEX]... [--svg FILE]\n",
                            0),
              0u)
        << run.out;
    EXPECT_EQ(run.err, "");
}

// Every option the report takes is in the usage lines at the top and explained below them, in
// --help and in the usage a usage error prints.
TEST(Report, TheUsageListsEveryOption) {
    const char* const options[] = {"--focus MM", "--fstop N",    "--glass NAME=INDEX",
                                   "--svg FILE", "--analysis",   "--origin-y MM",
                                   "--coc MM",   "--format WxH", "--wavelengths NM,NM,NM",
                                   "--help"};
    const ProcessResult help = RunReport({"--help"});
    const ProcessResult error = RunReport({"--bogus", BundledLensPath()});
    for (const std::string& usage :
         {help.out, error.err.substr(error.err.find("Usage: kavoptic-report"))}) {
        const std::string synopsis = usage.substr(0, usage.find("\n\n"));
        const std::string explained = usage.substr(synopsis.size());
        for (const char* option : options) {
            SCOPED_TRACE(option);
            EXPECT_NE(synopsis.find(option), std::string::npos) << synopsis;
            EXPECT_NE(explained.find("\n  " + std::string(option)), std::string::npos) << explained;
        }
    }
}

// --svg writes the start-up view with the options applied; the JSON is printed as without it.
TEST(ReportSvg, WritesTheViewAfterTheOptionsBesideTheUnchangedReport) {
    const TempFile out("", "view.svg");
    const std::string lens = BundledLensPath();
    const ProcessResult plain = RunReport({"--fstop", "2.8", lens});
    const ProcessResult run = RunReport({"--fstop", "2.8", "--svg", out.path(), lens});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, plain.out);
    EXPECT_EQ(run.err, "");
    std::ifstream in(out.path());
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
    EXPECT_NE(svg.find(">fstop 2.8 (aperture "), std::string::npos);  // the option applied
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

TEST(ReportSvg, AFileThatCannotBeWrittenFailsWithStatus1AndAMissingNameIsAUsageError) {
    const std::string lens = BundledLensPath();
    const ProcessResult unwritable = RunReport({"--svg", "/nonexistent-dir/view.svg", lens});
    EXPECT_EQ(unwritable.exitStatus, 1);
    EXPECT_EQ(unwritable.out, "");
    EXPECT_EQ(unwritable.err,
              "kavoptic-report: cannot write /nonexistent-dir/view.svg: No such file or "
              "directory.\n");

    const ProcessResult missing = RunReport({lens, "--svg"});
    EXPECT_EQ(missing.exitStatus, 2);
    EXPECT_EQ(missing.err.rfind("kavoptic-report: --svg needs a file name\n", 0), 0u)
        << missing.err;
}

// On a file system that fills up, --svg fails with the reason and leaves what was there: an
// older picture stays whole, and where there was none, none appears.
TEST(ReportSvg, OnAFullFileSystemFailsWithTheReasonAndLeavesTheOldFileWhole) {
    SmallTmpfs disk(256);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const std::string old = disk.path() + "/old.svg";
    std::ofstream(old) << "the older picture";
    disk.Fill();
    for (const std::string& path : {old, disk.path() + "/new.svg"}) {
        SCOPED_TRACE(path);
        const ProcessResult run = RunReport({"--svg", path, BundledLensPath()});
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  "kavoptic-report: cannot write " + path + ": No space left on device.\n");
    }
    EXPECT_EQ(disk.Names(), std::vector<std::string>{"old.svg"});
    std::ifstream in(old);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              "the older picture");
}
