#pragma once

// Shared steps of the image analysis tests: a lens readied as at start-up, the f-number keys'
// work, the analysis of a ray origin, and the check of a whole fan against the tests' own
// double-precision rays (reference_aiming.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analysis/image_analysis.h"
#include "lens/lens_system.h"
#include "paraxial/lens_preparation.h"
#include "tests/support/lens_state.h"
#include "tests/support/reference_aiming.h"
#include "tests/support/reference_dispersion.h"
#include "tests/support/reference_optics.h"
#include "tests/support/reference_skew.h"

namespace analysis_checks {

constexpr float kStartFocus = 2000.0f;

// A lens loaded and readied as the viewer's start-up does.
inline LensSystem Prepared(const std::string& path, float focus = kStartFocus) {
    LensSystem lens;
    EXPECT_TRUE(lens.Load(path.c_str())) << path;
    EXPECT_EQ(PrepareLens(lens, focus), PreparationResult::Ready) << path;
    return lens;
}

// What a frame does after an "=" or "-": the new f-number, its exit pupil, and the next
// frame's whole-lens cardinal points.
inline void StepFStop(LensSystem& lens, float delta) {
    if (lens.SetFStop(lens.fStop + delta)) lens.ComputeExitPupil();
    RayPath a, b;
    lens.ComputeCardinalPoints(a, b);
}

// The file's surfaces for the reference, with the stop as the lens has sized it now, and each
// vertex where the lens placed it: the loader sums the thicknesses in floats, and over the
// length of a long telephoto those sums drift by micrometres from the file's exact positions.
inline std::vector<reference::Surface> SurfacesAsSized(const std::string& path,
                                                       const LensSystem& lens) {
    std::vector<reference::Surface> surfaces = reference::ReadLayout(path);
    EXPECT_EQ(surfaces.size(), lens.elements.size());
    if (surfaces.size() != lens.elements.size()) return surfaces;
    for (std::size_t i = 0; i < surfaces.size(); ++i) {
        surfaces[i].vertexZ = lens.elements[surfaces.size() - 1 - i].vertexZ;
    }
    surfaces[reference::StopIndex(surfaces)].aperture = lens.ApertureStop()->aperture;
    return surfaces;
}

// The file's surfaces at `nm` by the tests' own reading of its glass and abbe lines, with each
// vertex where the lens placed it and the stop as the lens has sized it.
inline std::vector<reference::Surface> SurfacesAtWavelength(const std::string& path,
                                                            const LensSystem& lens, double nm) {
    std::vector<reference::Surface> surfaces =
        reference::ReadLayoutAtWavelength(path, reference::ShippedGlassTable(), nm);
    EXPECT_EQ(surfaces.size(), lens.elements.size());
    for (std::size_t i = 0; i < surfaces.size() && i < lens.elements.size(); ++i) {
        surfaces[i].vertexZ = lens.elements[surfaces.size() - 1 - i].vertexZ;
    }
    surfaces[reference::StopIndex(surfaces)].aperture = lens.ApertureStop()->aperture;
    return surfaces;
}

// The analysis of the ray origin at height originY on the film.
inline ImageAnalysis Analyze(LensSystem& lens, float originY, float coc = kDefaultCocMm,
                             const FilmFormat& format = kFilmFormats[0]) {
    ImageAnalysis analysis;
    AnalysisScratch scratch;
    AnalyzeImage(lens, Point(0.0f, originY, lens.imageZ), coc, scratch, analysis, format);
    return analysis;
}

// The reference's own chief ray from the ray origin, and where it meets the focused object
// plane: the object point.
struct ReferenceObject {
    reference::AimedTrace chief;
    double y = 0.0;
    double z = 0.0;
};

inline ReferenceObject ReferenceObjectPoint(const std::vector<reference::Surface>& surfaces,
                                            const LensSystem& lens, double originY) {
    ReferenceObject object;
    object.chief = reference::ChiefRayFromFilm(surfaces, originY, lens.imageZ);
    object.z = lens.objectDistance;
    object.y = object.chief.found ? reference::HeightAt(object.chief.end, object.z)
                                  : std::numeric_limits<double>::quiet_NaN();
    return object;
}

// The reference's object point of the film point at height h as a skew-ray start: where its own
// chief ray from the film point meets the focused object plane, the axial object point at h = 0.
inline reference::V3 ReferenceObjectOnPlane(const std::vector<reference::Surface>& surfaces,
                                            const LensSystem& lens, double h) {
    if (h == 0.0) return {0, 0, lens.objectDistance};
    const ReferenceObject object = ReferenceObjectPoint(surfaces, lens, h);
    EXPECT_TRUE(object.chief.found) << "film height " << h;
    return {0, object.y, object.z};
}

// The chief ray's object-space angle, in degrees.
inline double ReferenceFieldAngle(const reference::AimedTrace& chief) {
    return std::atan2(std::fabs(chief.end.dy), chief.end.dz) * 180.0 / reference::kPi;
}

// Against double-precision rays of the tests' own: the object point, where the reference's chief
// ray from the ray origin meets the object plane; every fan ray, aimed by the reference from
// that point at the same height on the stop's plane, passes in both or is blocked in both (by
// the same row), unless it comes within a micrometre of a rim; and every passing ray's film
// height. Every aim at a height that some real ray reaches converges; where none does (the ray
// would have to miss a surface or be reflected totally) the fan's ray does not pass.
inline void ExpectFanMatchesReference(const std::string& path, LensSystem& lens, float originY) {
    const LensSystem before = lens;
    const ImageAnalysis a = Analyze(lens, originY);
    lens_state::ExpectSameLens(before, lens);
    ASSERT_TRUE(a.hasFan) << AnalysisFailureText(a.failure);

    const std::vector<reference::Surface> surfaces = SurfacesAsSized(path, lens);
    const ReferenceObject object = ReferenceObjectPoint(surfaces, lens, originY);
    ASSERT_TRUE(object.chief.found);
    EXPECT_NEAR(a.objectPoint.y, object.y, 2e-5 * std::fabs(object.z) + 1e-3);
    EXPECT_EQ(a.objectPoint.z, static_cast<float>(object.z));
    if (object.chief.passed) {
        EXPECT_NEAR(a.fieldAngleDeg, ReferenceFieldAngle(object.chief), 1e-3);
    }
    // A micrometre, but no less than the single-precision trace itself holds to over a long
    // back focus: its slopes agree with double precision to about 2e-6, and the 600 mm
    // telephoto's film lies 605 mm behind its last surface. Twice that, since the trace's float
    // heights on the stop's plane also decide which ray the aim settles on (within its
    // tolerance of the target).
    const double tolerance = std::max(1e-3, 4e-6 * std::fabs(lens.imageZ));
    const double stopRadius = lens.ApertureStop()->aperture / 2;
    int compared = 0;
    // Each aim starts from the last one's ray, the first from the reversed chief ray.
    double startAngle = std::atan2(-object.chief.end.dy, object.chief.end.dz);
    for (int k = 0; k < kAnalysisRays; ++k) {
        SCOPED_TRACE("ray " + std::to_string(k));
        const AnalysisRay& ray = a.fan[k];
        const double pupil = 1.0 - (2.0 * k + 1.0) / kAnalysisRays;
        EXPECT_NEAR(ray.pupil, pupil, 1e-6);
        const reference::AimedTrace hit =
            reference::AimFromObject(surfaces, object.y, object.z, pupil * stopRadius, startAngle);
        if (!hit.found) {
            EXPECT_FALSE(ray.passed);
            continue;
        }
        startAngle = reference::AngleOf(hit.start);
        EXPECT_TRUE(ray.aimed);
        if (std::fabs(hit.clearance) < 1e-3) continue;
        ASSERT_EQ(ray.passed, hit.passed) << "reference blocked by row " << hit.blockedRow;
        if (!hit.passed) {
            EXPECT_EQ(ray.blockedBy, hit.blockedRow);
            continue;
        }
        EXPECT_NEAR(ray.filmHeight, reference::HeightAt(hit.end, lens.imageZ) - originY, tolerance);
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

}  // namespace analysis_checks
