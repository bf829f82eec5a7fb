// The lens cross-section as GL receives it: surface profiles, element edges, the stop's blades
// and the labels of the marks, read back through feedback in the test window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "app/display.h"
#include "app/input.h"
#include "app/viewer_state.h"
#include "lens/lens_system.h"
#include "tests/gl/gl_capture.h"
#include "tests/gl/unit_view.h"
#include "tests/support/lens_builders.h"
#include "tests/support/test_paths.h"
#include "tests/support/zmx_fixtures.h"

namespace {

// The profile's z at height y, the sphere's formula in double.
double Sag(const LensElement& e, double y) {
    const double r = e.radius;
    if (r == 0.0) return e.vertexZ;
    const double s = r > 0 ? 1.0 : -1.0;
    return s * std::sqrt(r * r - y * y) - r + e.vertexZ;
}

constexpr double kWorldTolerance = 2e-3;  // mm, at one pixel per mm

// ---------------------------------------------------------------------------------------------
// Profiles

struct ProfileCase {
    const char* name;
    float radius;
    float vertexZ;
    float aperture;
    int bulge;  // +1: the vertex is the largest z; -1: the smallest; 0: flat
};

void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }

class Profile : public testing::TestWithParam<ProfileCase> {};

TEST_P(Profile, SixteenSegmentsThroughEquallySpacedHeightsEndingAtTheStoredRim) {
    const ProfileCase& c = GetParam();
    UseUnitView();
    LensElement e = Surface(c.radius, c.vertexZ, 1.5f, c.aperture);
    const Capture capture = CaptureDrawing([&] { e.DrawProfile(16); });
    const std::vector<CapturedPrimitive> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 16u);

    for (std::size_t k = 0; k < lines.size(); ++k) {
        const WorldPoint from = ToWorld(lines[k].vertices[0]);
        const WorldPoint to = ToWorld(lines[k].vertices[1]);
        const double yFrom = -c.aperture / 2.0 + c.aperture * k / 16.0;
        const double yTo = -c.aperture / 2.0 + c.aperture * (k + 1) / 16.0;
        EXPECT_NEAR(from.y, yFrom, kWorldTolerance) << "segment " << k;
        EXPECT_NEAR(to.y, yTo, kWorldTolerance) << "segment " << k;
        EXPECT_NEAR(from.z, Sag(e, yFrom), kWorldTolerance) << "segment " << k;
        EXPECT_NEAR(to.z, Sag(e, yTo), kWorldTolerance) << "segment " << k;
        if (c.bulge > 0) {
            EXPECT_LE(to.z, c.vertexZ + kWorldTolerance);
        }
        if (c.bulge < 0) {
            EXPECT_GE(to.z, c.vertexZ - kWorldTolerance);
        }
        if (c.bulge == 0) {
            EXPECT_NEAR(to.z, c.vertexZ, kWorldTolerance);
        }
    }
    // The middle height is the vertex itself.
    EXPECT_NEAR(ToWorld(lines[8].vertices[0]).z, c.vertexZ, kWorldTolerance);

    const WorldPoint top = ToWorld(lines.back().vertices[1]);
    EXPECT_NEAR(e.rimY, c.aperture / 2.0, 1e-5);
    EXPECT_NEAR(e.rimZ, Sag(e, c.aperture / 2.0), 1e-4);
    EXPECT_NEAR(top.y, e.rimY, kWorldTolerance);
    EXPECT_NEAR(top.z, e.rimZ, kWorldTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, Profile,
    testing::Values(ProfileCase{"PositiveRadius", 40.0f, -10.0f, 30.0f, +1},
                    ProfileCase{"NegativeRadiusBulgesTowardMinusZ", -25.0f, -30.0f, 36.0f, -1},
                    ProfileCase{"AlmostHemisphere", 12.0f, 5.0f, 23.9f, +1},
                    ProfileCase{"FlatWrittenAsHugeRadius", 1e8f, -5.0f, 20.0f, 0},
                    ProfileCase{"RadiusZeroDrawsFlat", 0.0f, -12.0f, 20.0f, 0}),
    [](const testing::TestParamInfo<ProfileCase>& info) { return std::string(info.param.name); });

// A surface wider than its sphere: the arc ends where the sphere ends, on its equator, and
// every vertex handed to GL is a number.
struct BeyondSphereCase {
    const char* name;
    float radius;
    float aperture;
};

void PrintTo(const BeyondSphereCase& c, std::ostream* os) { *os << c.name; }

class ProfileBeyondSphere : public testing::TestWithParam<BeyondSphereCase> {};

TEST_P(ProfileBeyondSphere, EndsWhereTheSphereEndsWithFiniteVertices) {
    const BeyondSphereCase& c = GetParam();
    UseUnitView();
    const float vertexZ = -20.0f;
    LensElement e = Surface(c.radius, vertexZ, 1.5f, c.aperture);
    const Capture capture = CaptureDrawing([&] { e.DrawProfile(16); });
    const std::vector<CapturedPrimitive> lines = capture.Lines();
    ASSERT_FALSE(lines.empty());
    const double reach = std::fabs(c.radius);
    double highest = -1e9;
    double lowest = 1e9;
    for (const CapturedPrimitive& line : lines) {
        for (const CapturedVertex& v : line.vertices) {
            ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
            const WorldPoint p = ToWorld(v);
            // On the sphere centred at vertexZ - radius.
            EXPECT_NEAR(std::hypot(p.z - (vertexZ - c.radius), p.y), reach, kWorldTolerance);
            highest = std::max(highest, p.y);
            lowest = std::min(lowest, p.y);
        }
    }
    EXPECT_NEAR(highest, reach, kWorldTolerance);
    EXPECT_NEAR(lowest, -reach, kWorldTolerance);
    EXPECT_TRUE(std::isfinite(e.rimZ) && std::isfinite(e.rimY));
    EXPECT_NEAR(e.rimY, reach, 1e-4);
    EXPECT_NEAR(e.rimZ, vertexZ - c.radius, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Surfaces, ProfileBeyondSphere,
                         testing::Values(BeyondSphereCase{"PositiveRadius", 8.0f, 24.0f},
                                         BeyondSphereCase{"NegativeRadius", -6.0f, 20.0f},
                                         BeyondSphereCase{"JustBeyond", 10.0f, 20.5f}),
                         [](const testing::TestParamInfo<BeyondSphereCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ProfileSegments, BelowOneDrawNothingAndKeepTheRim) {
    UseUnitView();
    LensElement e = Surface(40.0f, -10.0f, 1.5f, 30.0f);
    e.rimZ = 123.0f;
    e.rimY = 45.0f;
    for (const int segments : {0, -3}) {
        const Capture capture = CaptureDrawing([&] { e.DrawProfile(segments); });
        EXPECT_TRUE(capture.items.empty()) << segments;
        EXPECT_EQ(e.rimZ, 123.0f);
        EXPECT_EQ(e.rimY, 45.0f);
    }
}

// ---------------------------------------------------------------------------------------------
// Element edges

constexpr float kSurfaceGrey = 0.75f;

struct Segment {
    WorldPoint a;
    WorldPoint b;
};

bool Near(const WorldPoint& p, const WorldPoint& q) {
    return std::fabs(p.z - q.z) <= kWorldTolerance && std::fabs(p.y - q.y) <= kWorldTolerance;
}

bool SameSegment(const CapturedPrimitive& line, const Segment& s) {
    const WorldPoint a = ToWorld(line.vertices[0]);
    const WorldPoint b = ToWorld(line.vertices[1]);
    return (Near(a, s.a) && Near(b, s.b)) || (Near(a, s.b) && Near(b, s.a));
}

// Draws a lens of the given elements (list order, image side first) at one pixel per mm and
// returns its grey lines: the profiles' first, then the edges'.
std::vector<CapturedPrimitive> SurfaceLines(LensSystem& lens) {
    UseUnitView();
    const Capture capture = CaptureDrawing([&] { lens.Draw(16, 1.0f / viewer.scale); });
    return capture.LinesOfColor(kSurfaceGrey, kSurfaceGrey, kSurfaceGrey);
}

struct EdgeCase {
    const char* name;
    float currentAperture;  // the element whose index gives the glass behind it
    float nextAperture;
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class ElementEdge : public testing::TestWithParam<EdgeCase> {};

TEST_P(ElementEdge, LFromTheWiderRimToTheNarrowerOneAboveAndBelowTheAxis) {
    const EdgeCase& c = GetParam();
    LensSystem lens;
    lens.elements = {Surface(-40.0f, -6.0f, 1.5f, c.currentAperture),
                     Surface(60.0f, 0.0f, 1.0f, c.nextAperture)};
    const std::vector<CapturedPrimitive> lines = SurfaceLines(lens);
    ASSERT_EQ(lines.size(), 32u + 4u);

    const LensElement& cur = lens.elements[0];
    const LensElement& next = lens.elements[1];
    const WorldPoint curRim{Sag(cur, c.currentAperture / 2.0), c.currentAperture / 2.0};
    const WorldPoint nextRim{Sag(next, c.nextAperture / 2.0), c.nextAperture / 2.0};
    const bool curWider = c.currentAperture >= c.nextAperture;
    const WorldPoint wide = curWider ? curRim : nextRim;
    const WorldPoint narrow = curWider ? nextRim : curRim;
    const WorldPoint corner{narrow.z, wide.y};

    std::vector<Segment> expected;
    for (const double side : {1.0, -1.0}) {
        const WorldPoint w{wide.z, side * wide.y};
        const WorldPoint n{narrow.z, side * narrow.y};
        const WorldPoint k{corner.z, side * corner.y};
        expected.push_back({w, k});  // parallel to the axis, at the wider rim's height
        expected.push_back({k, n});  // across the axis, down (or up) to the narrower rim
    }
    const std::vector<CapturedPrimitive> edges(lines.begin() + 32, lines.end());
    for (const Segment& s : expected) {
        const bool found = std::any_of(edges.begin(), edges.end(), [&](const CapturedPrimitive& l) {
            return SameSegment(l, s);
        });
        EXPECT_TRUE(found) << "(" << s.a.z << ", " << s.a.y << ") to (" << s.b.z << ", " << s.b.y
                           << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Apertures, ElementEdge,
                         testing::Values(EdgeCase{"Wider23Narrower18", 23.0f, 18.0f},
                                         EdgeCase{"Narrower18Wider23", 18.0f, 23.0f},
                                         EdgeCase{"EqualApertures", 20.0f, 20.0f}),
                         [](const testing::TestParamInfo<EdgeCase>& info) {
                             return std::string(info.param.name);
                         });

// Which neighbours get an edge: only a pair with glass between them, neither being the stop,
// the first one drawn.
struct EdgeCountCase {
    const char* name;
    std::vector<LensElement> elements;
    std::size_t profiles;
    std::size_t edgeLines;
};

void PrintTo(const EdgeCountCase& c, std::ostream* os) { *os << c.name; }

class EdgeCount : public testing::TestWithParam<EdgeCountCase> {};

TEST_P(EdgeCount, EdgesOnlyAcrossGlass) {
    LensSystem lens;
    lens.elements = GetParam().elements;
    EXPECT_EQ(SurfaceLines(lens).size(), 16 * GetParam().profiles + GetParam().edgeLines);
}

LensElement Disabled(LensElement e) {
    e.enabled = false;
    return e;
}

INSTANTIATE_TEST_SUITE_P(
    Neighbours, EdgeCount,
    testing::Values(
        EdgeCountCase{"GlassBetween", {Surface(-40, -6, 1.5f, 20), Surface(60, 0, 1.0f, 20)}, 2, 4},
        EdgeCountCase{"AirBetween", {Surface(-40, -6, 1.0f, 20), Surface(60, 0, 1.0f, 20)}, 2, 0},
        EdgeCountCase{"IndexJustAboveOneIsGlass",
                      {Surface(-40, -6, 1.0000001f, 20), Surface(60, 0, 1.0f, 20)},
                      2,
                      4},
        EdgeCountCase{
            "StopNext", {Surface(-40, -9, 1.5f, 20), Stop(-6, 10), Surface(60, 0, 1.0f, 20)}, 2, 0},
        EdgeCountCase{"StopFirst",
                      {Stop(-9, 10), Surface(-40, -6, 1.5f, 20), Surface(60, 0, 1.0f, 20)},
                      2,
                      4},
        EdgeCountCase{"FirstDisabled",
                      {Disabled(Surface(-40, -6, 1.5f, 20)), Surface(60, 0, 1.0f, 20)},
                      1,
                      0},
        EdgeCountCase{
            "Cemented",
            {Surface(-40, -12, 1.6f, 20), Surface(30, -6, 1.5f, 22), Surface(60, 0, 1.0f, 22)},
            3,
            8}),
    [](const testing::TestParamInfo<EdgeCountCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The stop's blades

struct BladeCase {
    const char* name;
    float stopAperture;
    float glassAperture;
};

void PrintTo(const BladeCase& c, std::ostream* os) { *os << c.name; }

class StopBlades : public testing::TestWithParam<BladeCase> {};

TEST_P(StopBlades, ReachHalfTheLargestApertureBeyondTheOpening) {
    const BladeCase& c = GetParam();
    LensSystem lens;
    lens.elements = {Surface(-40, -14, 1.0f, c.glassAperture), Stop(-8, c.stopAperture),
                     Surface(60, 0, 1.0f, c.glassAperture)};
    UseUnitView();
    const Capture capture = CaptureDrawing([&] { lens.Draw(16, 1.0f / viewer.scale); });
    const std::vector<CapturedPrimitive> blades = capture.LinesOfColor(1.0f, 1.0f, 1.0f);
    ASSERT_EQ(blades.size(), 2u);
    const double halfMax = std::max(c.stopAperture, c.glassAperture) / 2.0;
    const double halfStop = c.stopAperture / 2.0;
    EXPECT_TRUE(SameSegment(blades[0], {{-8, halfStop}, {-8, halfStop + halfMax}}));
    EXPECT_TRUE(SameSegment(blades[1], {{-8, -halfStop}, {-8, -halfStop - halfMax}}));
}

INSTANTIATE_TEST_SUITE_P(Widths, StopBlades,
                         testing::Values(BladeCase{"StopNarrowest", 12.0f, 30.0f},
                                         BladeCase{"StopWidest", 40.0f, 20.0f}),
                         [](const testing::TestParamInfo<BladeCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(StopBlades, NoneWithoutAStop) {
    LensSystem lens;
    lens.elements = {Surface(-40, -6, 1.5f, 20), Surface(60, 0, 1.0f, 20)};
    UseUnitView();
    const Capture capture = CaptureDrawing([&] { lens.Draw(16, 1.0f / viewer.scale); });
    EXPECT_TRUE(capture.LinesOfColor(1.0f, 1.0f, 1.0f).empty());
}

// In a frame each surface's profile, drawn first and in list order, is 16 segments through
// equally spaced heights from its lower rim to its upper one.
TEST(LensDraw, EachFrameDrawsSixteenSegmentsPerProfile) {
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(BundledLensPath(), &failure)) << failure;
    viewer.showRays = false;
    const Capture capture = CaptureDisplay();
    ASSERT_FALSE(capture.overflowed);
    const std::vector<CapturedPrimitive> grey = capture.LinesOfColor(0.75f, 0.75f, 0.75f);
    std::size_t next = 0;
    for (const LensElement& e : lensSystem.elements) {
        if (e.isStop) continue;
        SCOPED_TRACE(testing::Message() << e);
        ASSERT_LE(next + 16, grey.size());
        for (int k = 0; k < 16; ++k) {
            const CapturedPrimitive& line = grey[next + static_cast<std::size_t>(k)];
            const double yFrom = -e.aperture / 2.0 + e.aperture * k / 16.0;
            const double yTo = -e.aperture / 2.0 + e.aperture * (k + 1) / 16.0;
            EXPECT_NEAR(ToWorld(line.vertices[0]).y, yFrom, 1e-2) << "segment " << k;
            EXPECT_NEAR(ToWorld(line.vertices[1]).y, yTo, 1e-2) << "segment " << k;
        }
        next += 16;
    }
}

// The rows a converted singlet is padded with to reach five rows are flat air between the lens
// and its focus: no profile is drawn for them (they once showed as two white lines in empty
// space), while the singlet's two surfaces are drawn as before.
TEST(LensDraw, PaddingRowsAreNotDrawn) {
    const auto conversion = zmx_fixtures::Convert("singlet_padded.zmx");
    ASSERT_TRUE(conversion.converted) << conversion.why;
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLensText(conversion.text, &failure)) << failure;
    std::vector<float> paddingZ;
    std::size_t surfaces = 0;
    for (const LensElement& e : lensSystem.elements) {
        if (e.padding) paddingZ.push_back(e.vertexZ);
        if (!e.isStop && !e.padding) ++surfaces;
    }
    ASSERT_EQ(paddingZ.size(), 2u);
    ASSERT_EQ(surfaces, 2u);
    viewer.showRays = false;
    const Capture capture = CaptureDisplay();
    ASSERT_FALSE(capture.overflowed);
    const std::vector<CapturedPrimitive> grey = capture.LinesOfColor(0.75f, 0.75f, 0.75f);
    // Two profiles of 16 segments, and the glass's edges (two L shapes of two lines each).
    EXPECT_EQ(grey.size(), 2u * 16u + 4u);
    for (const CapturedPrimitive& line : capture.Lines()) {
        const WorldPoint from = ToWorld(line.vertices[0]);
        const WorldPoint to = ToWorld(line.vertices[1]);
        for (const float z : paddingZ) {
            // Nothing runs up the padding row's plane (the axis crosses it, along z).
            EXPECT_FALSE(std::fabs(from.z - z) < 0.05 && std::fabs(to.z - z) < 0.05 &&
                         std::fabs(from.y - to.y) > 1.0)
                << "a line at z = " << z;
        }
    }
}

TEST(LensDraw, SegmentsBelowOneDrawNothing) {
    LensSystem lens;
    lens.elements = {Surface(-40, -14, 1.5f, 20), Stop(-8, 10), Surface(60, 0, 1.0f, 20)};
    UseUnitView();
    EXPECT_TRUE(CaptureDrawing([&] { lens.Draw(0, 1.0f); }).items.empty());
}

// ---------------------------------------------------------------------------------------------
// Labels of the marks

struct ZoomCase {
    const char* name;
    float scale;
    float panX;
    float panY;
};

void PrintTo(const ZoomCase& c, std::ostream* os) { *os << c.name; }

class MarkLabels : public testing::TestWithParam<ZoomCase> {};

// Each label (F, F', P, P', ep, I, O) is drawn in its mark's colour, at its mark's x, 20 pixels
// below the mark's lowest point, or whole text lines lower where it steps clear of another.
TEST_P(MarkLabels, TwentyPixelsBelowTheirMarks) {
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(BundledLensPath(), &failure)) << failure;
    viewer.showRays = false;  // the ray origin is yellow like F and F'
    if (GetParam().scale > 0.0f) viewer.scale = GetParam().scale;  // 0: keep the start zoom
    viewer.panX = GetParam().panX;
    viewer.panY = GetParam().panY;
    const Capture capture = CaptureDisplay();
    ASSERT_FALSE(capture.overflowed);

    const float markColors[][3] = {{1, 1, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 1}};
    int checked = 0;
    for (const CapturedText& label : TextRuns(capture)) {
        const float* color = nullptr;
        for (const auto& c : markColors) {
            if (label.color.HasColor(c[0], c[1], c[2])) color = c;
        }
        if (color == nullptr) {
            // Only the axis labels (cyan) and the status lines (white) are not marks' labels.
            EXPECT_TRUE(label.color.HasColor(0, 1, 1) || label.color.HasColor(1, 1, 1))
                << "a label in no mark's colour at x " << label.x << ": " << label.color.r << ", "
                << label.color.g << ", " << label.color.b;
            continue;
        }
        float lowest = 1e9f;
        for (const CapturedPrimitive& p : capture.items) {
            if (p.kind != PrimitiveKind::Line && p.kind != PrimitiveKind::Point) continue;
            for (const CapturedVertex& v : p.vertices) {
                if (v.HasColor(color[0], color[1], color[2]) && std::fabs(v.x - label.x) < 1e-3f) {
                    lowest = std::min(lowest, v.y);
                }
            }
        }
        ASSERT_LT(lowest, 1e9f) << "no mark above the label at x " << label.x;
        // A label that would overlap an earlier one steps down by whole 15-pixel text lines.
        const float drop = lowest - label.y - 20.0f;
        const float lines = std::round(drop / 15.0f);
        EXPECT_GE(lines, 0.0f) << "label at x " << label.x;
        EXPECT_NEAR(drop, 15.0f * lines, 2e-3f) << "label at x " << label.x;
        ++checked;
    }
    EXPECT_GE(checked, 4);  // most marks are in view in every case
}

INSTANTIATE_TEST_SUITE_P(Zooms, MarkLabels,
                         testing::Values(ZoomCase{"StartZoom", 0.0f, 0.0f, 0.0f},
                                         ZoomCase{"One", 1.0f, 0.0f, 0.0f},
                                         ZoomCase{"TwoAndAHalf", 2.5f, 0.0f, 0.0f},
                                         ZoomCase{"SixPanned", 6.0f, 30.0f, -5.0f},
                                         ZoomCase{"TenPanned", 10.0f, 40.0f, 3.0f}),
                         [](const testing::TestParamInfo<ZoomCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
