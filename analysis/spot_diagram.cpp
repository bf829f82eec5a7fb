// Spot diagrams of three image points from a hexapolar grid of real rays over the stop.
#include "analysis/spot_diagram.h"

#include <cmath>

#include "analysis/chief_ray.h"
#include "analysis/run_aiming.h"
#include "analysis/stop_grid.h"
#include "dispersion/wavelengths.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

// The first index of ring k (k >= 1) in the grid's order.
int RingStart(int k) { return 1 + 3 * k * (k - 1); }

// The traced half of the grid, x >= 0, with the index each ray stands for and its mirror's (-1
// when the point lies on x = 0): ring by ring, each ring one run, every other ring traced the
// other way round so that a run starts beside the last one's end.
struct HalfGrid {
    static constexpr int kCapacity = kSpotRays;
    StopGridPoint points[kCapacity];
    int index[kCapacity];
    int mirror[kCapacity];
    int count = 0;
};

void BuildHalfGrid(double radius, HalfGrid& half) {
    half.count = 0;
    auto add = [&](double x, double y, double t, bool newRun, int index, int mirror) {
        StopGridPoint& p = half.points[half.count];
        p.x = x;
        p.y = y;
        p.t = t;
        p.newRun = newRun;
        half.index[half.count] = index;
        half.mirror[half.count] = mirror;
        ++half.count;
    };
    add(0.0, 0.0, 0.0, true, 0, -1);
    for (int k = 1; k <= kSpotRings; ++k) {
        const int n = 6 * k;
        const int reach = (3 * k) / 2;  // j from -reach to reach: the angles from -90 to 90 deg
        for (int step = 0; step <= 2 * reach; ++step) {
            const int j = k % 2 == 1 ? -reach + step : reach - step;
            const int jm = ((j % n) + n) % n;
            const int mirrored = (((3 * k - j) % n) + n) % n;
            double x = 0.0, y = 0.0;
            HexapolarPoint(RingStart(k) + jm, radius, x, y);
            add(x, y, j, step == 0, RingStart(k) + jm,
                mirrored == jm ? -1 : RingStart(k) + mirrored);
        }
    }
}

// The centroid, RMS and largest radius of the passing rays.
void SpotNumbers(Spot& spot) {
    double sx = 0.0, sy = 0.0;
    int n = 0;
    for (const SpotRay& r : spot.rays) {
        if (!r.passed) continue;
        sx += r.xUm;
        sy += r.yUm;
        ++n;
    }
    spot.raysPassed = n;
    if (n == 0) {
        spot.rmsRadiusUm = spot.geoRadiusUm = spot.centroidXUm = spot.centroidYUm = kNaNf;
        return;
    }
    const double cx = sx / n, cy = sy / n;
    double sum = 0.0, largest = 0.0;
    for (const SpotRay& r : spot.rays) {
        if (!r.passed) continue;
        const double d2 = (r.xUm - cx) * (r.xUm - cx) + (r.yUm - cy) * (r.yUm - cy);
        sum += d2;
        largest = std::fmax(largest, d2);
    }
    spot.centroidXUm = static_cast<float>(cx);
    spot.centroidYUm = static_cast<float>(cy);
    spot.rmsRadiusUm = static_cast<float>(std::sqrt(sum / n));
    spot.geoRadiusUm = static_cast<float>(std::sqrt(largest));
}

void Land(const GridRay& ray, const PointD& image, SpotRay& out) {
    out.passed = ray.passed;
    out.xUm = ray.passed ? static_cast<float>((ray.film.x - image.x) * 1000.0) : 0.0f;
    out.yUm = ray.passed ? static_cast<float>((ray.film.y - image.y) * 1000.0) : 0.0f;
}

// The spot of `object` through `fromObject`, landings relative to `image` on its film plane.
// An object on the axis has a rotationally symmetric spot: one ray per ring, along +y, each
// ring's landings that ray's turned to the ring's angles. Off the axis, the half x >= 0
// mirrored.
void TraceSpot(const LensSequence& fromObject, const PointD& object, const RayD& chiefGuess,
               const PointD& image, Spot& spot) {
    spot = Spot{};
    const double radius = 0.5 * fromObject[fromObject.StopIndex()].aperture;
    StopAimer aimer(fromObject, ObjectPoint::At(object), kRunAimTolerance);
    RayD chief;
    AimChiefRayFrom(aimer, chiefGuess, chief);  // the grid's rays start from it
    if (object.x == 0.0 && object.y == 0.0) {
        StopGridPoint points[kSpotRings + 1];
        for (int k = 0; k <= kSpotRings; ++k) {
            points[k].y = radius * k / kSpotRings;
            points[k].t = k;
            points[k].newRun = k == 0;
        }
        GridRay rays[kSpotRings + 1];
        TraceStopGrid(fromObject, aimer, points, kSpotRings + 1, image.z, rays);
        Land(rays[0], image, spot.rays[0]);
        for (int k = 1; k <= kSpotRings; ++k) {
            SpotRay along;
            Land(rays[k], image, along);
            for (int j = 0; j < 6 * k; ++j) {
                // Turned from +y (90 degrees) to the point's angle.
                const double turn = 2.0 * kPi * j / (6 * k) - 0.5 * kPi;
                const double c = std::cos(turn), s = std::sin(turn);
                SpotRay& r = spot.rays[RingStart(k) + j];
                r.passed = along.passed;
                r.xUm = static_cast<float>(c * along.xUm - s * along.yUm);
                r.yUm = static_cast<float>(s * along.xUm + c * along.yUm);
            }
        }
    } else {
        HalfGrid half;
        BuildHalfGrid(radius, half);
        GridRay rays[HalfGrid::kCapacity];
        TraceStopGrid(fromObject, aimer, half.points, static_cast<std::size_t>(half.count), image.z,
                      rays);
        for (int i = 0; i < half.count; ++i) {
            Land(rays[i], image, spot.rays[half.index[i]]);
            if (half.mirror[i] >= 0) {
                SpotRay& m = spot.rays[half.mirror[i]];
                m = spot.rays[half.index[i]];
                m.xUm = -m.xUm;
            }
        }
    }
    spot.traced = true;
    SpotNumbers(spot);
}

}  // namespace

void HexapolarPoint(int i, double radius, double& x, double& y) {
    x = y = 0.0;
    if (i <= 0) return;
    int k = 1;
    while (k < kSpotRings && RingStart(k + 1) <= i) ++k;
    const int j = i - RingStart(k);
    const double phi = 2.0 * kPi * j / (6 * k);
    const double rho = radius * k / kSpotRings;
    x = rho * std::cos(phi);
    y = rho * std::sin(phi);
}

void ComputeSpotDiagrams(const LensSystem& lens, const Point& rayOrigin, const FilmFormat& format,
                         const ColourLenses* colour, SpotScratch& scratch, SpotDiagrams& result) {
    result = SpotDiagrams{};
    if (lens.ApertureStop() == nullptr) return;
    scratch.fromObject.Assign(lens, LightTravel::FromObjectSide);
    scratch.fromImage.Assign(lens, LightTravel::FromImageSide);
    const LensSequence& fromObject = scratch.fromObject;
    const LensSequence& fromImage = scratch.fromImage;
    result.valid = true;

    const double filmZ = lens.imageZ;
    const double objectZ = lens.objectDistance;
    const ParaxialPupil& exit = fromImage.Pupil();
    if (exit.finite) {
        const double diameter = exit.magnification * fromImage[fromImage.StopIndex()].aperture;
        const double n = std::fabs((exit.z - filmZ) / diameter);
        result.workingFStop = static_cast<float>(n);
        result.airyRadiusUm = static_cast<float>(1.22 * (kDLineNm / 1000.0) * n);
    }

    const bool withColour = colour != nullptr && colour->Ready();
    result.colour = withColour;
    if (withColour) {
        for (int c = 0; c < kSpotColours; ++c) {
            result.wavelengthsNm[c] = colour->wavelengthsNm[c];
            if (colour->wavelengthsNm[c] != kDLineNm) {
                scratch.colours[c].Assign(colour->At(c), LightTravel::FromObjectSide);
            }
        }
    }

    const double corner = HalfDiagonalMm(format);
    const SpotPlace places[kSpotImagePoints] = {SpotPlace::Axis, SpotPlace::RayOrigin,
                                                SpotPlace::Corner};
    const double heights[kSpotImagePoints] = {0.0, rayOrigin.y, corner};
    for (int p = 0; p < kSpotImagePoints; ++p) {
        SpotImage& image = result.images[p];
        image.place = places[p];
        double height = heights[p];
        for (int attempt = 0; attempt < 2; ++attempt) {
            image.imageHeightMm = static_cast<float>(height);
            const PointD film(0.0, height, filmZ);
            PointD object(0.0, 0.0, objectZ);
            RayD chief;  // along the axis for an object on it
            chief.direction = VectorD(0.0, 0.0, -1.0);
            const bool onAxis = height == 0.0 && object.z > fromObject[0].vertexZ;
            image.spot = Spot{};
            if (onAxis ||
                ObjectPointOfFilmPoint(fromImage, fromObject, film, objectZ, object, chief)) {
                TraceSpot(fromObject, object, chief, film, image.spot);
                for (int c = 0; withColour && c < kSpotColours; ++c) {
                    if (colour->wavelengthsNm[c] == kDLineNm) {
                        image.colours[c] = image.spot;
                    } else {
                        TraceSpot(scratch.colours[c], object, chief, film, image.colours[c]);
                    }
                }
            }
            // The corner's spot when something of it reaches the film, else 0.7 of the corner.
            if (places[p] != SpotPlace::Corner || image.spot.raysPassed > 0) break;
            image.place = SpotPlace::SevenTenthsCorner;
            height = 0.7 * corner;
        }
    }
}
