// kavoptic-report on hostile lens files: each run ends by itself with the report or with one
// start-up message, never by a signal or a hang. Where a lens is degenerate the numbers the
// float rules make infinite or not-a-number come out as JSON null.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/hostile_lenses.h"
#include "tests/support/process.h"

namespace {

using hostile::HostileLens;
using hostile::Outcome;

// Far above what any case needs (the million-row file takes about 2 s in the sanitizer build);
// only a hang reaches it.
constexpr double kTimeoutSeconds = 120.0;

ProcessResult RunReport(const std::string& path) {
    return RunProcess({KAVOPTIC_REPORT_EXE, path}, kTimeoutSeconds);
}

class HostileLensReport : public testing::TestWithParam<HostileLens> {};

TEST_P(HostileLensReport, EndsWithTheReportOrOneStartUpMessage) {
    const HostileLens& lens = GetParam();
    const hostile::HostileLensFile file(lens);
    const ProcessResult run = RunReport(file.path());

    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.signal, 0) << run.err;
    if (lens.outcome == Outcome::Starts) {
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const nlohmann::json report = nlohmann::json::parse(run.out, nullptr, false);
        ASSERT_FALSE(report.is_discarded()) << run.out;
        ASSERT_TRUE(report.is_object());
        EXPECT_GE(report.at("elements").get<int>(), 5);
    } else {
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.err, hostile::Message(lens.outcome, file.path(), lens.reason));
        EXPECT_EQ(run.out, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HostileLensReport, testing::ValuesIn(hostile::Cases()),
                         [](const testing::TestParamInfo<HostileLens>& info) {
                             return std::string(info.param.name);
                         });

nlohmann::json ReportOf(const char* fixture) {
    const ProcessResult run = RunReport(FixturePath(std::string("hostile/") + fixture));
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    return nlohmann::json::parse(run.out, nullptr, false);
}

// The f-number search's last value: the float sum 1 + 0.01 + ... that first reaches 22.
constexpr double kSearchEnd = 22.000408172607422;

TEST(HostileLensReport, ALensWithoutPowerReportsNullCardinalPointsAndAnUnfocusedImage) {
    // Every ray leaves parallel to the way it came in: F and F' lie at infinity and the
    // principal planes nowhere. No marginal ray gets through from an F' at infinity, and
    // focusing fails, so the image plane keeps its default. Nothing behind the stop refracts:
    // the stop (14 mm behind the front, 18 mm across) is its own exit pupil.
    const nlohmann::json r = ReportOf("all_air.lens");
    for (const char* key :
         {"frontFocalZ", "rearFocalZ", "frontPrincipalZ", "rearPrincipalZ", "focalLength"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(r.at(key).is_null());
    }
    EXPECT_EQ(r.at("exitPupilZ").get<double>(), -14.0);
    EXPECT_EQ(r.at("exitPupilDiameter").get<double>(), 18.0);
    EXPECT_EQ(r.at("fStop").get<double>(), kSearchEnd);
    EXPECT_EQ(r.at("stopAperture").get<double>(), 18.0);  // the file's opening, never resized
    EXPECT_EQ(r.at("imageZ").get<double>(), 0.0);
    EXPECT_EQ(r.at("objectDistance").get<double>(), 100000.0);
}

TEST(HostileLensReport, WhenNoFNumberUpTo22PassesTheSearchEndsJustAbove22) {
    const nlohmann::json r = ReportOf("no_f_number_passes.lens");
    EXPECT_EQ(r.at("fStop").get<double>(), kSearchEnd);
    EXPECT_EQ(r.at("minFStop").get<double>(), kSearchEnd);
    EXPECT_EQ(r.at("stopAperture").get<double>(), 18.0);
    // The lens itself is sound: it has a focal length and focuses.
    EXPECT_NEAR(r.at("focalLength").get<double>(), 35.0, 0.5);
    EXPECT_EQ(r.at("objectDistance").get<double>(), 2000.0);
}

TEST(HostileLensReport, AStopInTheLastRowIsItsOwnExitPupilAndStillSizes) {
    // Behind the lens the stop has no image-side group: it is its own exit pupil (24 mm behind
    // the front, the file's 18 mm, since start-up images the stop before sizing it), and the
    // search still sizes it.
    const nlohmann::json r = ReportOf("stop_last_row.lens");
    EXPECT_EQ(r.at("exitPupilZ").get<double>(), -24.0);
    EXPECT_EQ(r.at("exitPupilDiameter").get<double>(), 18.0);
    EXPECT_LT(r.at("fStop").get<double>(), 2.0);
    EXPECT_FALSE(r.at("stopAperture").is_null());
}

TEST(HostileLensReport, AStopOfNoNumberGivesNoPupilButIsResizedByTheSearch) {
    const nlohmann::json r = ReportOf("nan_stop_aperture.lens");
    EXPECT_TRUE(r.at("exitPupilDiameter").is_null());
    EXPECT_FALSE(r.at("exitPupilZ").is_null());
    EXPECT_GT(r.at("stopAperture").get<double>(), 0.0);
}

TEST(HostileLensReport, NulBytesEndTheirTokensAndTheLensReadsAsWithout) {
    const TempFile clean(
        "# radius thickness index aperture\n"
        "40 6 1.6 30\n-200 8 1 30\n0 8 0 18\n200 6 1.6 30\n-40 40 1 30\n");
    const ProcessResult withoutNul = RunReport(clean.path());
    const ProcessResult withNul = RunReport(FixturePath("hostile/nul_bytes.lens"));
    ASSERT_EQ(withNul.exitStatus, 0) << withNul.err;
    EXPECT_EQ(withNul.out, withoutNul.out);
}

TEST(HostileLensReport, AMillionRowsLoadWhole) {
    const TempFile file(hostile::MillionRowsAirInFront());
    const ProcessResult run = RunReport(file.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const nlohmann::json r = nlohmann::json::parse(run.out, nullptr, false);
    EXPECT_EQ(r.at("elements").get<int>(), hostile::kMillion);
    // The air surfaces in front change nothing: the small lens's own numbers.
    const TempFile small(std::string(hostile::OneLineLens()) + "\n");
    const nlohmann::json s = nlohmann::json::parse(RunReport(small.path()).out, nullptr, false);
    EXPECT_EQ(r.at("focalLength"), s.at("focalLength"));
    EXPECT_EQ(r.at("fStop"), s.at("fStop"));
}

}  // namespace
