// Every lens in lenses/ against what its header says about it: it loads and readies as the
// viewer does at start-up, its focal length and smallest f-number agree with the designer's,
// its elements have room for their own edges, and nothing the viewer draws of it is NaN.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "lens/lens_system.h"
#include "lens/surface_profile.h"
#include "paraxial/lens_preparation.h"
#include "tests/support/reference_asphere.h"
#include "tests/support/temp_file.h"
#include "tests/support/test_paths.h"
#include "trace/ray_fan.h"

namespace {

// The viewer's start-up focus distance and fan size, and the points per drawn profile (its 16
// segments).
constexpr float kFocusDistance = 2000.0f;
constexpr int kFanRays = 24;
constexpr int kProfileHeights = 17;

// What a lens file's header states about the design, from its fixed comment lines:
//   # focal length: <mm>
//   # f-number: <N>
//   # f-number search: <why the smallest f-number found differs from the designed one>
//   # dispersion missing: <rows>; <why the source gives no dispersion for them>
struct LensHeader {
    std::optional<double> focalLength;
    std::optional<double> fNumber;
    std::optional<std::string> fNumberSearch;
    std::vector<int> dispersionMissing;  // file rows, 1 at the front
    std::vector<std::string> problems;   // malformed or repeated lines
};

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The whole text as a finite positive number, or nothing ("50 mm" is not a number here).
std::optional<double> WholeNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(value) || value <= 0.0) return std::nullopt;
    return value;
}

LensHeader ReadLensHeader(const std::string& path) {
    LensHeader header;
    std::ifstream in(path);
    if (!in) {
        header.problems.push_back("cannot open " + path);
        return header;
    }
    const std::string prefix = "# ";
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string comment = line.substr(prefix.size());
        const auto colon = comment.find(':');
        if (colon == std::string::npos) continue;
        const std::string key = comment.substr(0, colon);
        const std::string value = Trimmed(comment.substr(colon + 1));
        if (key == "focal length" || key == "f-number") {
            std::optional<double>& field =
                key == "focal length" ? header.focalLength : header.fNumber;
            const std::optional<double> number = WholeNumber(value);
            if (field) {
                header.problems.push_back("repeated: " + line);
            } else if (!number) {
                header.problems.push_back("not a number: " + line);
            } else {
                field = number;
            }
        } else if (key == "dispersion missing") {
            // Rows separated by ", ", then "; " and the reason.
            const auto semicolon = value.find("; ");
            std::vector<int> rows;
            std::istringstream list(value.substr(0, semicolon));
            for (std::string row; std::getline(list, row, ',');) {
                const std::optional<double> number = WholeNumber(Trimmed(row));
                if (!number || *number != std::floor(*number)) {
                    rows.clear();
                    break;
                }
                rows.push_back(static_cast<int>(*number));
            }
            if (!header.dispersionMissing.empty()) {
                header.problems.push_back("repeated: " + line);
            } else if (semicolon == std::string::npos || rows.empty() ||
                       Trimmed(value.substr(semicolon + 2)).empty()) {
                header.problems.push_back("not rows and a reason: " + line);
            } else {
                header.dispersionMissing = rows;
            }
        } else if (key == "f-number search") {
            if (header.fNumberSearch) {
                header.problems.push_back("repeated: " + line);
            } else if (value.empty()) {
                header.problems.push_back("no reason given: " + line);
            } else {
                header.fNumberSearch = value;
            }
        }
    }
    return header;
}

// The file names of the lenses in lenses/, found when the test runs, sorted.
std::vector<std::string> BundledLensNames() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(SourcePath("lenses"), error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".lens") {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The surface's asphere for the reference sag; nothing for a sphere.
std::optional<reference::Asphere> AsphereOf(const LensElement& e) {
    if (e.isStop || e.asphere.IsSphere()) return std::nullopt;
    reference::Asphere a;
    a.radius = e.radius;
    a.vertexZ = e.vertexZ;
    a.conic = e.asphere.conic;
    a.a2 = e.asphere.terms[0];
    for (int i = 1; i < Asphere::kTermCount; ++i) a.even.push_back(e.asphere.terms[i]);
    return a;
}

// z of the surface at height h, in double: the vertex for the stop or a flat surface written
// as radius 0, otherwise the sphere through the vertex centred at vertexZ - radius, or for an
// aspheric surface the vertex minus its sag. h must lie on the surface (OnSurface).
double SurfaceZ(const LensElement& e, double h) {
    if (const auto a = AsphereOf(e)) {
        long double sag = 0;
        reference::Sag(*a, h, sag);
        return static_cast<double>(a->vertexZ - sag);
    }
    const double r = e.radius;
    if (e.isStop || r == 0.0) return e.vertexZ;
    const double s = r > 0.0 ? 1.0 : -1.0;
    return e.vertexZ + s * std::sqrt(r * r - h * h) - r;
}

// True when the clear radius h lies on the surface: within the sphere, anywhere on a flat, or
// within the domain of an asphere's conic.
bool OnSurface(const LensElement& e, double h) {
    if (const auto a = AsphereOf(e)) {
        long double sag = 0;
        return reference::Sag(*a, h, sag);
    }
    return e.radius == 0.0f || h <= std::fabs(static_cast<double>(e.radius));
}

bool AllFinite(const RayPath& path) {
    return std::all_of(path.begin(), path.end(), [](const Point& p) { return IsFinite(p); });
}

// Traces the fan from start exactly and through the thick-lens model, as the viewer draws
// both modes, and reports every non-finite ray path.
void ExpectFiniteFans(const LensSystem& lens, const Point& start) {
    ASSERT_TRUE(IsFinite(lens.exitPupil)) << lens.exitPupil;
    int k = 0;
    ForEachFanRay(lens.exitPupil, kFanRays, start, [&](const Ray& ray) {
        RayPath precise;
        Ray out;
        lens.Trace(ray, out, precise);  // a blocked ray is drawn as far as it got
        EXPECT_TRUE(AllFinite(precise)) << "precise fan ray " << k << " from " << start;
        RayPath thick;
        lens.TraceThick(ray, out, thick);
        EXPECT_TRUE(AllFinite(thick)) << "thick-lens fan ray " << k << " from " << start;
        ++k;
    });
    EXPECT_EQ(k, kFanRays);
}

class BundledLensTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        path_ = SourcePath("lenses/" + GetParam());
        header_ = ReadLensHeader(path_);
        ASSERT_TRUE(header_.problems.empty()) << header_.problems.front();
        ASSERT_TRUE(header_.focalLength) << "no \"# focal length:\" line in " << path_;
        ASSERT_TRUE(header_.fNumber) << "no \"# f-number:\" line in " << path_;
        ASSERT_TRUE(lens_.Load(path_.c_str())) << path_;
    }

    // The start-up computations of the viewer and kavoptic-report; a failure is reported with
    // the message start-up would print.
    ::testing::AssertionResult Prepare() {
        const PreparationResult result = PrepareLens(lens_, kFocusDistance);
        if (result == PreparationResult::Ready) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << PreparationMessage(result);
    }

    std::string path_;
    LensHeader header_;
    LensSystem lens_;
};

TEST_P(BundledLensTest, ReadiesAsAtStartUpWithOneStop) {
    const auto stops = std::count_if(lens_.elements.begin(), lens_.elements.end(),
                                     [](const LensElement& e) { return e.isStop; });
    EXPECT_EQ(stops, 1);
    ASSERT_TRUE(Prepare());
}

TEST_P(BundledLensTest, FocalLengthWithinOnePercentOfTheDesign) {
    ASSERT_TRUE(Prepare());
    const double focalLength = lens_.rearPrincipalZ - lens_.rearFocalZ;
    EXPECT_NEAR(focalLength, *header_.focalLength, 0.01 * *header_.focalLength)
        << "F' " << lens_.rearFocalZ << ", P' " << lens_.rearPrincipalZ;
}

TEST_P(BundledLensTest, SmallestFNumberWithinTenPercentOfTheDesign) {
    ASSERT_TRUE(Prepare());
    if (header_.fNumberSearch) {
        GTEST_SKIP() << "the header explains the difference: " << *header_.fNumberSearch
                     << " (search found " << lens_.minFStop << ")";
    }
    EXPECT_NEAR(lens_.minFStop, *header_.fNumber, 0.1 * *header_.fNumber);
}

// Between each pair of neighbouring refracting surfaces, the stop looked past, the axial
// distance from the rear one to the front one stays non-negative out to the rim of the smaller
// of the two, so that neither glass nor air space has a negative edge. Each clear aperture
// must also fit on its own sphere.
TEST_P(BundledLensTest, NoNegativeEdgeThickness) {
    std::vector<const LensElement*> surfaces;
    for (const LensElement& e : lens_.elements) {
        if (!e.isStop) surfaces.push_back(&e);
    }
    for (const LensElement* e : surfaces) {
        EXPECT_GT(e->aperture, 0.0f) << *e;
        EXPECT_TRUE(OnSurface(*e, e->aperture / 2.0)) << "aperture wider than its sphere: " << *e;
    }
    // The list runs from the image side: surfaces[i] lies behind surfaces[i + 1].
    for (std::size_t i = 0; i + 1 < surfaces.size(); ++i) {
        const LensElement& rear = *surfaces[i];
        const LensElement& front = *surfaces[i + 1];
        const double rim = std::min(rear.aperture, front.aperture) / 2.0;
        if (!OnSurface(rear, rim) || !OnSurface(front, rim)) continue;  // reported above
        double thinnest = HUGE_VAL;
        double thinnestAt = 0.0;
        for (int k = 0; k < kProfileHeights; ++k) {
            const double h = rim * k / (kProfileHeights - 1);
            const double thickness = SurfaceZ(front, h) - SurfaceZ(rear, h);
            if (thickness < thinnest) {
                thinnest = thickness;
                thinnestAt = h;
            }
        }
        EXPECT_GE(thinnest, 0.0) << "between the surfaces at z " << rear.vertexZ << " and "
                                 << front.vertexZ << ", height " << thinnestAt;
    }
}

// The profiles at the heights the drawing takes, and the fans of both modes from the image
// plane at start-up, from a point off the axis, and after one "=" step as the key does it.
TEST_P(BundledLensTest, DrawingComputationsAreFinite) {
    ASSERT_TRUE(Prepare());
    for (const LensElement& e : lens_.elements) {
        for (int k = 0; k < kProfileHeights; ++k) {
            const float y = -e.aperture / 2.0f + e.aperture * k / (kProfileHeights - 1);
            EXPECT_TRUE(IsFinite(ProfilePoint(e, y))) << e << " at height " << y;
        }
    }
    ASSERT_TRUE(std::isfinite(lens_.imageZ));
    const Point onAxis(0.0f, 0.0f, lens_.imageZ);
    const Point offAxis(0.0f, 0.1f * static_cast<float>(*header_.focalLength), lens_.imageZ);
    ExpectFiniteFans(lens_, onAxis);
    ExpectFiniteFans(lens_, offAxis);

    ASSERT_TRUE(lens_.SetFStop(lens_.fStop + 0.1f));
    ASSERT_TRUE(lens_.ComputeExitPupil());
    RayPath imageSidePath;
    RayPath objectSidePath;
    ASSERT_TRUE(lens_.ComputeCardinalPoints(imageSidePath, objectSidePath));
    ExpectFiniteFans(lens_, onAxis);
    ExpectFiniteFans(lens_, offAxis);
}

// Every glass row has its dispersion from a glass or abbe line, unless the header's
// "# dispersion missing:" line names it, with the reason its source gives none.
TEST_P(BundledLensTest, EveryGlassHasItsDispersionOrTheHeaderSaysWhyNot) {
    std::vector<int> missing;
    lens_.RowsWithoutDispersion(missing);
    EXPECT_EQ(missing, header_.dispersionMissing);
}

std::string TestNameOf(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = std::filesystem::path(info.param).stem().string();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Lenses, BundledLensTest, ::testing::ValuesIn(BundledLensNames()),
                         TestNameOf);

TEST(BundledLenses, AtLeastEightDesigns) { EXPECT_GE(BundledLensNames().size(), 8u); }

// The header reader itself: the fixed forms are read, anything looser is reported rather than
// taken for a number or silently passed over.
TEST(LensHeader, ReadsOnlyTheFixedCommentForm) {
    struct Case {
        const char* text;
        std::optional<double> focalLength;
        std::optional<double> fNumber;
        bool hasSearchReason;
        bool hasProblem;
        std::vector<int> dispersionMissing = {};
    };
    const Case cases[] = {
        {"# focal length: 50.0\n# f-number: 1.8\n", 50.0, 1.8, false, false},
        {"# focal length:85\n#  f-number: 2\n", 85.0, std::nullopt, false, false},
        {"#focal length: 50\n# f-number: 2.8   \r\n", std::nullopt, 2.8, false, false},
        {"# focal length: 50 mm\n", std::nullopt, std::nullopt, false, true},
        {"# focal length: 50\n# focal length: 51\n", 50.0, std::nullopt, false, true},
        {"# f-number: -2\n", std::nullopt, std::nullopt, false, true},
        {"# f-number: 2\n# f-number search: the stop is left out of the search\n", std::nullopt,
         2.0, true, false},
        {"# f-number search:   \n", std::nullopt, std::nullopt, false, true},
        {"# dispersion missing: 3, 5; the patent gives no Abbe numbers for them\n",
         std::nullopt,
         std::nullopt,
         false,
         false,
         {3, 5}},
        {"# dispersion missing: 3, 5\n", std::nullopt, std::nullopt, false, true},
        {"# dispersion missing: 3, x; no reason\n", std::nullopt, std::nullopt, false, true},
        {"# dispersion missing: ; none\n", std::nullopt, std::nullopt, false, true},
        {"# dispersion missing: 2; a\n# dispersion missing: 4; b\n",
         std::nullopt,
         std::nullopt,
         false,
         true,
         {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TempFile file(c.text);
        const LensHeader header = ReadLensHeader(file.path());
        EXPECT_EQ(header.focalLength, c.focalLength);
        EXPECT_EQ(header.fNumber, c.fNumber);
        EXPECT_EQ(header.fNumberSearch.has_value(), c.hasSearchReason);
        EXPECT_EQ(!header.problems.empty(), c.hasProblem);
        EXPECT_EQ(header.dispersionMissing, c.dispersionMissing);
    }
}

}  // namespace
