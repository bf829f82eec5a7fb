// The colour analysis against the tests' own double-precision optics with the glass formulas
// evaluated by the tests: axial colour and the chromatic focal shift against paraxial y-nu images
// at each wavelength, lateral colour against the reference's chief rays at F and C from the same
// object point, each wavelength's RMS and the white RMS against the reference's aimed fans; the
// d-line's numbers are the image analysis's own; a lens of unknown dispersion, an object point
// the lens does not image, and other wavelengths than F, d and C.
#include "analysis/colour_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "dispersion/colour_lenses.h"
#include "dispersion/wavelengths.h"
#include "lens/lens_system.h"
#include "tests/support/analysis_checks.h"
#include "tests/support/lens_state.h"
#include "tests/support/reference_aiming.h"
#include "tests/support/reference_dispersion.h"
#include "tests/support/test_paths.h"

namespace {

using analysis_checks::Prepared;

const std::vector<reference::TableGlass>& Table() { return reference::ShippedGlassTable(); }

// The lens readied as at start-up, then focused at `distance` and its whole cardinal points put
// back, as a frame leaves them.
LensSystem Ready(const std::string& path, float distance) {
    LensSystem lens = Prepared(path);
    EXPECT_TRUE(lens.Focus(distance));
    RayPath a = RayPath::Discarding(), b = RayPath::Discarding();
    EXPECT_TRUE(lens.ComputeCardinalPoints(a, b));
    return lens;
}

// What the panel computes for the lens and a ray origin at originY on the film.
struct Colour {
    ImageAnalysis image;
    ColourAnalysis colour;
};

Colour Analyze(LensSystem& lens, float originY,
               const std::array<double, 3>& wavelengths = {kFLineNm, kDLineNm, kCLineNm}) {
    Colour c;
    ColourLenses lenses;
    lenses.wavelengthsNm = wavelengths;
    EXPECT_TRUE(lenses.Update(lens));
    const Point origin(0.0f, originY, lens.imageZ);
    AnalysisScratch scratch;
    AnalyzeImage(lens, origin, kDefaultCocMm, scratch, c.image);
    ColourScratch colourScratch;
    const LensSystem before = lens;
    AnalyzeColour(lens, lenses, c.image, origin, colourScratch, c.colour);
    lens_state::ExpectSameLens(before, lens);
    return c;
}

// The file's surfaces at `nm` by the tests' own reading of its glass and abbe lines, with each
// vertex where the lens placed it and the stop as the lens has sized it.
std::vector<reference::Surface> SurfacesAt(const std::string& path, const LensSystem& lens,
                                           double nm) {
    std::vector<reference::Surface> surfaces = reference::ReadLayoutAtWavelength(path, Table(), nm);
    EXPECT_EQ(surfaces.size(), lens.elements.size());
    for (std::size_t i = 0; i < surfaces.size() && i < lens.elements.size(); ++i) {
        surfaces[i].vertexZ = lens.elements[surfaces.size() - 1 - i].vertexZ;
    }
    surfaces[reference::StopIndex(surfaces)].aperture = lens.ApertureStop()->aperture;
    return surfaces;
}

double ParaxialImage(const std::string& path, const LensSystem& lens, double nm) {
    return reference::ParaxialImageZ(SurfacesAt(path, lens, nm), lens.objectDistance);
}

struct LensCase {
    const char* name;
    std::string path;
    float distance;
};

// The reference's own image of the object point at one wavelength: the chief ray from it through
// the stop's centre and the 24 fan rays at their heights on the stop, each aimed by the reference
// with the rims ignored and then traced with them, their film heights at imageZ from the ray
// origin.
struct ReferenceFan {
    reference::AimedTrace chief;
    double chiefHeight = 0.0;
    std::array<reference::AimedTrace, kAnalysisRays> rays;
};

ReferenceFan ReferenceFanAt(const std::vector<reference::Surface>& surfaces, const LensSystem& lens,
                            const analysis_checks::ReferenceObject& object, double originY) {
    ReferenceFan fan;
    // The chief ray's aim starts along the d-line's chief ray; each fan ray's from the last one's.
    double startAngle = std::atan2(-object.chief.end.dy, object.chief.end.dz);
    fan.chief = reference::AimFromObject(surfaces, object.y, object.z, 0.0, startAngle);
    fan.chiefHeight = reference::HeightAt(fan.chief.end, lens.imageZ) - originY;
    if (fan.chief.found) startAngle = reference::AngleOf(fan.chief.start);
    const double stopRadius = lens.ApertureStop()->aperture / 2;
    for (int k = 0; k < kAnalysisRays; ++k) {
        const double pupil = 1.0 - (2.0 * k + 1.0) / kAnalysisRays;
        fan.rays[k] =
            reference::AimFromObject(surfaces, object.y, object.z, pupil * stopRadius, startAngle);
        if (fan.rays[k].found) startAngle = reference::AngleOf(fan.rays[k].start);
    }
    return fan;
}

// The RMS of heights about their mean, um.
double RmsUm(const std::vector<double>& heights) {
    double mean = 0.0;
    for (double h : heights) mean += h / heights.size();
    double squares = 0.0;
    for (double h : heights) squares += (h - mean) * (h - mean);
    return std::sqrt(squares / heights.size()) * 1000.0;
}

// Each wavelength's fan against the reference's: every ray passes in both or is stopped in both
// by the same row (unless it comes within a micrometre of a rim), every film height within what
// the single-precision trace holds to over the lens's back focus (as for the d-line's fan,
// analysis_checks.h); then each RMS, and the white RMS of all three fans' rays about their common
// centroid, within the largest height difference of the rays compared (the RMS about the mean is
// a norm: two sets of heights differ in it by no more than that). Lateral colour, the first
// wavelength's chief ray's film height minus the last's, within the two chief rays' rounding.
void ExpectColourMatchesReference(const std::string& path, LensSystem& lens, float originY,
                                  const std::array<double, 3>& wavelengths) {
    const Colour a = Analyze(lens, originY, wavelengths);
    ASSERT_TRUE(a.colour.ready);
    ASSERT_TRUE(a.image.hasFan);
    const analysis_checks::ReferenceObject object =
        analysis_checks::ReferenceObjectPoint(SurfacesAt(path, lens, reference::kD), lens, originY);
    ASSERT_TRUE(object.chief.found);
    const double tolerance = std::max(1e-3, 4e-6 * std::fabs(lens.imageZ));
    // A chief ray's film height, which every ray's float rounding moves differently, to about a
    // micrometre and a half per metre of the film's distance (a quarter of a micrometre on the
    // 200 mm macro lens, whose film lies 245 mm behind the front).
    const double chiefNoiseUm = 0.02 + 1.5e-3 * std::fabs(lens.imageZ);

    std::vector<double> white, whiteReference;
    double whiteDeviation = 0.0;
    std::array<double, 3> chief{};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(std::to_string(wavelengths[i]) + " nm");
        const WavelengthImage& w = a.colour.wavelengths[i];
        EXPECT_EQ(w.wavelengthNm, wavelengths[i]);
        ASSERT_TRUE(w.fan.hasFan) << AnalysisFailureText(w.fan.failure);
        const ReferenceFan ref =
            ReferenceFanAt(SurfacesAt(path, lens, wavelengths[i]), lens, object, originY);
        ASSERT_TRUE(ref.chief.found);
        chief[i] = ref.chiefHeight;
        EXPECT_NEAR(w.chiefFilmHeight * 1000.0, ref.chiefHeight * 1000.0, chiefNoiseUm)
            << "chief ray";

        std::vector<double> heights, referenceHeights;
        double deviation = 0.0;
        bool allCompared = true;
        for (int k = 0; k < kAnalysisRays; ++k) {
            SCOPED_TRACE("ray " + std::to_string(k));
            const AnalysisRay& ray = w.fan.fan[k];
            const reference::AimedTrace& hit = ref.rays[k];
            if (!hit.found) {
                EXPECT_FALSE(ray.passed);
                allCompared = allCompared && !ray.passed;
                continue;
            }
            if (std::fabs(hit.clearance) < 1e-3) {
                allCompared = false;
                continue;
            }
            ASSERT_EQ(ray.passed, hit.passed) << "reference blocked by row " << hit.blockedRow;
            if (!hit.passed) {
                EXPECT_EQ(ray.blockedBy, hit.blockedRow);
                continue;
            }
            const double h = reference::HeightAt(hit.end, lens.imageZ) - originY;
            EXPECT_NEAR(ray.filmHeight, h, tolerance);
            deviation = std::max(deviation, std::fabs(ray.filmHeight - h));
            heights.push_back(ray.filmHeight);
            referenceHeights.push_back(h);
        }
        ASSERT_FALSE(heights.empty());
        white.insert(white.end(), heights.begin(), heights.end());
        whiteReference.insert(whiteReference.end(), referenceHeights.begin(),
                              referenceHeights.end());
        whiteDeviation = std::max(whiteDeviation, deviation);
        if (!allCompared) continue;  // a ray at a rim may count in one and not the other
        EXPECT_EQ(w.fan.raysPassed, static_cast<int>(heights.size()));
        EXPECT_NEAR(w.fan.rmsBlurUm, RmsUm(referenceHeights), deviation * 1000.0 + 1e-3);
    }
    if (white.size() == static_cast<std::size_t>(a.colour.wavelengths[0].fan.raysPassed +
                                                 a.colour.wavelengths[1].fan.raysPassed +
                                                 a.colour.wavelengths[2].fan.raysPassed)) {
        EXPECT_NEAR(a.colour.whiteRmsUm, RmsUm(whiteReference), whiteDeviation * 1000.0 + 1e-3);
    }
    const double lateralUm = (chief[0] - chief[2]) * 1000.0;
    EXPECT_NEAR(a.colour.lateralColourUm, lateralUm, 2.0 * chiefNoiseUm);
}

}  // namespace

// Axial colour is the paraxial image of the focused object at F minus at C, each the y-nu
// trace's through the file's indices there as the test reads its glass and abbe lines: to 0.05
// um and a thousandth, what the lens's float radii and indices allow. The singlet's is f/νd to
// first order, the same with its glass named and given by its Abbe number (F nearer the lens);
// the achromat's is all but zero.
TEST(ColourAnalysis, AxialColourIsTheParaxialImageAtFMinusAtC) {
    struct Case {
        const char* name;
        std::string path;
        float distance;
        enum { Any, Singlet, Achromat } kind;
    };
    const Case cases[] = {
        {"N-BK7 singlet, far", FixturePath("singlet_n_bk7_f100.lens"), 100000.0f, Case::Singlet},
        {"N-BK7 singlet at 2 m", FixturePath("singlet_n_bk7_f100.lens"), 2000.0f, Case::Any},
        {"the singlet by its Abbe number", FixturePath("singlet_abbe_f100.lens"), 100000.0f,
         Case::Singlet},
        {"N-BK7/F2 achromat, far", FixturePath("achromat_n_bk7_f2.lens"), 100000.0f,
         Case::Achromat},
        {"N-BK7/F2 achromat at 1 m", FixturePath("achromat_n_bk7_f2.lens"), 1000.0f, Case::Any},
        {"the bundled 85 mm", BundledLensPath(), 2000.0f, Case::Any},
        {"the 600 mm telephoto", SourcePath("lenses/nikkor_600mm_f5.6_US4113357.lens"), 5000.0f,
         Case::Any},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LensSystem lens = Ready(c.path, c.distance);
        const Colour a = Analyze(lens, 0.0f);
        ASSERT_TRUE(a.colour.ready);
        const double nm[3] = {reference::kF, reference::kD, reference::kC};
        double z[3];
        for (int i = 0; i < 3; ++i) {
            z[i] = ParaxialImage(c.path, lens, nm[i]);
            EXPECT_NEAR(a.colour.wavelengths[i].paraxialImageZ, z[i], 2e-6 * std::fabs(z[i]))
                << nm[i] << " nm";
        }
        EXPECT_EQ(a.colour.dParaxialImageZ, a.colour.wavelengths[1].paraxialImageZ);
        const double axial = z[0] - z[2];
        EXPECT_NEAR(a.colour.axialColourMm, axial, 5e-5 + 1e-3 * std::fabs(axial));
        if (c.kind == Case::Singlet) {
            const double firstOrder = a.colour.wavelengths[1].focalLength / 64.17;  // f / νd
            EXPECT_NEAR(a.colour.axialColourMm, firstOrder, 0.02 * firstOrder);
            EXPECT_GT(a.colour.axialColourMm, 1.5f);
        }
        if (c.kind == Case::Achromat) {
            EXPECT_LT(std::fabs(a.colour.axialColourMm), 0.001f);
        }
    }
}

// The focal shift, every 10 nm from 400 to 700 nm, is the paraxial image there minus the
// d-line's, as the y-nu trace gives them. A singlet's falls all the way (the blue nearer the
// lens); the achromat's is the secondary spectrum of two normal glasses: F and C focus together,
// the d-line nearest the lens, 400 and 700 nm half and a tenth of a millimetre beyond it.
TEST(ColourAnalysis, TheFocalShiftCurveIsTheParaxialImageMinusTheDLines) {
    const LensCase cases[] = {
        {"N-BK7 singlet", FixturePath("singlet_n_bk7_f100.lens"), 100000.0f},
        {"N-BK7/F2 achromat", FixturePath("achromat_n_bk7_f2.lens"), 100000.0f},
        {"the bundled 85 mm", BundledLensPath(), 2000.0f},
    };
    for (const LensCase& c : cases) {
        SCOPED_TRACE(c.name);
        LensSystem lens = Ready(c.path, c.distance);
        const Colour a = Analyze(lens, 0.0f);
        ASSERT_TRUE(a.colour.ready);
        const double d = ParaxialImage(c.path, lens, reference::kD);
        for (int k = 0; k < kFocalShiftPoints; ++k) {
            const FocalShiftPoint& point = a.colour.focalShift[static_cast<std::size_t>(k)];
            SCOPED_TRACE(point.wavelengthNm);
            EXPECT_EQ(point.wavelengthNm, 400.0 + 10.0 * k);
            const double shift = ParaxialImage(c.path, lens, point.wavelengthNm) - d;
            EXPECT_NEAR(point.shiftMm, shift, 5e-5 + 1e-3 * std::fabs(shift));
        }
    }
    const auto shiftAt = [](const ColourAnalysis& colour, double nm) {
        return colour.focalShift[static_cast<std::size_t>((nm - 400.0) / 10.0)].shiftMm;
    };
    LensSystem singlet = Ready(FixturePath("singlet_n_bk7_f100.lens"), 100000.0f);
    const ColourAnalysis s = Analyze(singlet, 0.0f).colour;
    for (int k = 1; k < kFocalShiftPoints; ++k) {
        EXPECT_LT(s.focalShift[k].shiftMm, s.focalShift[k - 1].shiftMm) << k;
    }
    EXPECT_GT(shiftAt(s, 480.0), 0.0f);
    EXPECT_LT(shiftAt(s, 660.0), 0.0f);

    LensSystem achromat = Ready(FixturePath("achromat_n_bk7_f2.lens"), 100000.0f);
    const ColourAnalysis r = Analyze(achromat, 0.0f).colour;
    EXPECT_NEAR(shiftAt(r, 400.0), -0.5, 0.125);
    EXPECT_NEAR(shiftAt(r, 700.0), -0.1, 0.025);
    EXPECT_LT(shiftAt(r, 490.0), 0.0f);
    EXPECT_LT(shiftAt(r, 650.0), 0.0f);
    EXPECT_LT(std::fabs(shiftAt(r, 590.0)), 0.005f);
}

class BundledLensColour : public ::testing::TestWithParam<std::string> {};

// On every bundled lens, on the axis and off it: each wavelength's fan from the d-line's object
// point, its RMS, the white RMS and lateral colour against the reference's.
TEST_P(BundledLensColour, FansChiefRaysAndBlurMatchTheReferenceAtFDAndC) {
    LensSystem lens = Ready(GetParam(), 2000.0f);
    for (const float originY : {0.0f, 0.4f * kFrameHalfDiagonalMm}) {
        SCOPED_TRACE("ray origin at " + std::to_string(originY));
        ExpectColourMatchesReference(GetParam(), lens, originY, {kFLineNm, kDLineNm, kCLineNm});
    }
}

INSTANTIATE_TEST_SUITE_P(Lenses, BundledLensColour, ::testing::ValuesIn(BundledLensPaths()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = std::filesystem::path(info.param).stem().string();
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

// A singlet with its stop well in front has lateral colour: the F chief ray, bent more, lands
// nearer the axis than the C one.
TEST(ColourAnalysis, ASingletBehindItsStopHasLateralColour) {
    const std::string path = FixturePath("singlet_front_stop_n_bk7.lens");
    LensSystem lens = Ready(path, 100000.0f);
    ExpectColourMatchesReference(path, lens, 10.0f, {kFLineNm, kDLineNm, kCLineNm});
    const Colour a = Analyze(lens, 10.0f);
    EXPECT_LT(a.colour.lateralColourUm, -5.0f);
}

// The d-line's fan is the image analysis's own, its chief ray lands on the ray origin by
// definition, and the white RMS pools the three fans about their common centroid.
TEST(ColourAnalysis, TheDLinesNumbersAreTheImageAnalysissOwn) {
    LensSystem lens = Ready(BundledLensPath(), 2000.0f);
    const Colour a = Analyze(lens, 8.0f);
    ASSERT_TRUE(a.colour.ready);
    const WavelengthImage& d = a.colour.wavelengths[1];
    EXPECT_EQ(d.wavelengthNm, kDLineNm);
    EXPECT_EQ(d.chiefFilmHeight, 0.0f);
    EXPECT_EQ(d.fan.raysPassed, a.image.raysPassed);
    EXPECT_EQ(d.fan.rmsBlurUm, a.image.rmsBlurUm);
    EXPECT_EQ(d.fan.bestFocusShiftMm, a.image.bestFocusShiftMm);
    for (int k = 0; k < kAnalysisRays; ++k) {
        EXPECT_EQ(d.fan.fan[k].passed, a.image.fan[k].passed);
        EXPECT_EQ(d.fan.fan[k].filmHeight, a.image.fan[k].filmHeight);
    }
    // About the common centroid the white light's variance is the fans' mean variance plus the
    // spread of their centroids: never below the mean variance, by the fans' lateral colour above
    // it.
    double meanVariance = 0.0;
    int rays = 0;
    for (const WavelengthImage& w : a.colour.wavelengths) {
        meanVariance += w.fan.raysPassed * std::pow(w.fan.rmsBlurUm, 2);
        rays += w.fan.raysPassed;
    }
    meanVariance /= rays;
    EXPECT_GT(std::pow(a.colour.whiteRmsUm, 2), meanVariance * (1.0 + 1e-6));
}

// Other wavelengths than F, d and C: none of them the d-line, so every fan is aimed from the
// d-line's object point; axial and lateral colour are the first's minus the last's.
TEST(ColourAnalysis, OtherWavelengthsReplaceFDAndC) {
    const std::array<double, 3> wavelengths = {450.0, 550.0, 650.0};
    LensSystem lens = Ready(BundledLensPath(), 2000.0f);
    ExpectColourMatchesReference(BundledLensPath(), lens, 6.0f, wavelengths);
    const Colour a = Analyze(lens, 6.0f, wavelengths);
    const double axial = ParaxialImage(BundledLensPath(), lens, 450.0) -
                         ParaxialImage(BundledLensPath(), lens, 650.0);
    EXPECT_NEAR(a.colour.axialColourMm, axial, 5e-5 + 1e-3 * std::fabs(axial));
    // The focal shift is still the d-line's reference.
    EXPECT_NEAR(a.colour.dParaxialImageZ, ParaxialImage(BundledLensPath(), lens, reference::kD),
                2e-4);
}

// Without an object point (the ray origin beyond the lens's field) there are no fans, no lateral
// colour and no white blur; the paraxial numbers stay.
TEST(ColourAnalysis, WithoutAnObjectPointOnlyTheParaxialNumbersRemain) {
    LensSystem lens = Ready(BundledLensPath(), 2000.0f);
    const Colour a = Analyze(lens, 500.0f);
    ASSERT_FALSE(a.image.hasFan);
    ASSERT_TRUE(a.colour.ready);
    for (const WavelengthImage& w : a.colour.wavelengths) {
        EXPECT_FALSE(w.fan.hasFan);
        EXPECT_EQ(w.fan.failure, a.image.failure);
        EXPECT_TRUE(std::isnan(w.chiefFilmHeight));
        EXPECT_TRUE(std::isfinite(w.paraxialImageZ));
    }
    EXPECT_TRUE(std::isnan(a.colour.lateralColourUm));
    EXPECT_TRUE(std::isnan(a.colour.whiteRmsUm));
    EXPECT_TRUE(std::isfinite(a.colour.axialColourMm));
    EXPECT_TRUE(std::isfinite(a.colour.focalShift[0].shiftMm));
}

// A lens of unknown dispersion has no colour analysis.
TEST(ColourAnalysis, ALensOfUnknownDispersionIsNotReady) {
    LensSystem lens = Ready(FixturePath("missing_dispersion.lens"), 2000.0f);
    ColourLenses colour;
    EXPECT_FALSE(colour.Update(lens));
    ImageAnalysis image;
    AnalysisScratch scratch;
    const Point origin(0.0f, 0.0f, lens.imageZ);
    AnalyzeImage(lens, origin, kDefaultCocMm, scratch, image);
    ColourScratch colourScratch;
    ColourAnalysis result;
    result.ready = true;
    AnalyzeColour(lens, colour, image, origin, colourScratch, result);
    EXPECT_FALSE(result.ready);
}
