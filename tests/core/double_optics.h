#pragma once

// Independent double-precision optics for checking the library's single-precision results:
// the lens file read afresh, a paraxial (y, u) trace and an exact ray trace, written from the
// textbook formulas without any of the library's code.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace double_optics {

// One row of a lens file, in file order (object side first), with its vertex position.
struct Surface {
    bool isStop = false;
    double radius = 0.0;
    double vertexZ = 0.0;
    double indexAfter = 1.0;  // index of the medium on the image side of the surface
    double aperture = 0.0;
};

// Rows of four numbers, a lone "#" where a row begins commenting out the rest of its line.
// Vertices step toward -z by each row's thickness; a stop does not change the medium.
inline std::vector<Surface> ReadPrescription(const std::string& path) {
    std::ifstream file(path);
    std::vector<Surface> surfaces;
    std::string line;
    double z = 0.0;
    double medium = 1.0;
    while (std::getline(file, line)) {
        std::istringstream row(line);
        std::string first;
        if (!(row >> first) || first == "#") continue;
        double thickness = 0.0, index = 0.0, aperture = 0.0;
        row >> thickness >> index >> aperture;
        Surface s;
        s.radius = std::stod(first);
        s.isStop = s.radius == 0.0 && index == 0.0;
        s.vertexZ = z;
        s.aperture = aperture;
        if (!s.isStop) medium = index;
        s.indexAfter = medium;
        surfaces.push_back(s);
        z -= thickness;
    }
    return surfaces;
}

inline std::size_t StopIndex(const std::vector<Surface>& surfaces) {
    for (std::size_t i = 0; i < surfaces.size(); ++i) {
        if (surfaces[i].isStop) return i;
    }
    return surfaces.size();
}

inline double IndexBefore(const std::vector<Surface>& surfaces, std::size_t i) {
    return i == 0 ? 1.0 : surfaces[i - 1].indexAfter;
}

// The exit pupil as the paraxial image of the stop through the surfaces behind it: a ray from
// the stop's centre traced with n'u' = nu - y(n' - n)/R and y += u'·gap toward -z; the image
// lies where the emerging ray, extended back, meets the axis, and m = n u / (n' u').
struct PupilImage {
    double z = 0.0;
    double diameter = 0.0;
    double magnification = 0.0;
};

inline PupilImage ParaxialExitPupil(const std::vector<Surface>& surfaces) {
    const std::size_t stop = StopIndex(surfaces);
    double y = 0.0;
    double nu = IndexBefore(surfaces, stop) * 1.0;  // unit angle in the stop's medium
    const double nuStart = nu;
    double z = surfaces[stop].vertexZ;
    double n = IndexBefore(surfaces, stop);
    for (std::size_t i = stop + 1; i < surfaces.size(); ++i) {
        const Surface& s = surfaces[i];
        y += (nu / n) * (z - s.vertexZ);  // travel is toward -z: the gap is z - vertexZ
        z = s.vertexZ;
        if (s.isStop) continue;
        nu -= y * (s.indexAfter - n) / s.radius;
        n = s.indexAfter;
    }
    PupilImage image;
    const double u = nu / n;
    image.z = z + y / u;  // where the emerging ray, extended either way, meets the axis
    image.magnification = nuStart / nu;
    image.diameter = image.magnification * surfaces[stop].aperture;
    return image;
}

// A ray in the y-z plane: position and unit direction.
struct Ray2 {
    double y = 0.0, z = 0.0;
    double dy = 0.0, dz = 0.0;
};

// Moves the ray onto the sphere of the surface (the sheet through its vertex) and refracts it
// from index n1 into n2 by the vector form of Snell's law. False when it misses or is totally
// reflected.
inline bool RefractAt(const Surface& s, double n1, double n2, Ray2& ray) {
    // To the vertex plane, then along the ray to the sphere c(x² + w²) + 2w = 0 (w = z - vertexZ),
    // taking the root nearest the vertex plane in a form that stays exact for flat surfaces.
    const double toPlane = (s.vertexZ - ray.z) / ray.dz;
    const double qy = ray.y + toPlane * ray.dy;
    const double c = 1.0 / s.radius;
    const double b = c * qy * ray.dy + ray.dz;
    const double disc = b * b - c * c * qy * qy;
    if (disc < 0.0) return false;
    const double root = b + std::copysign(std::sqrt(disc), b);
    const double along = root == 0.0 ? 0.0 : -c * qy * qy / root;
    ray.y = qy + along * ray.dy;
    ray.z = s.vertexZ + along * ray.dz;

    const double w = ray.z - s.vertexZ;
    double ny = c * ray.y;
    double nz = 1.0 + c * w;
    const double len = std::hypot(ny, nz);
    ny /= len;
    nz /= len;
    double cosI = ny * ray.dy + nz * ray.dz;
    if (cosI < 0.0) {
        ny = -ny;
        nz = -nz;
        cosI = -cosI;
    }
    const double mu = n1 / n2;
    const double k = 1.0 - mu * mu * (1.0 - cosI * cosI);
    if (k < 0.0) return false;
    const double a = std::sqrt(k) - mu * cosI;
    ray.dy = mu * ray.dy + a * ny;
    ray.dz = mu * ray.dz + a * nz;
    return true;
}

// An exact trace from a point on the axis behind the lens toward the object, leaving at angle
// theta to the axis. The stop's aperture is not applied (as when the stop is being sized):
// the height at which the ray crosses the stop's plane is recorded instead. clearance is the
// smallest margin aperture/2 - |y| over the refracting surfaces; passed is false when a
// surface blocks the ray, it misses one, or it is totally reflected.
struct ImageSideTrace {
    bool passed = false;
    double stopHeight = std::numeric_limits<double>::quiet_NaN();
    double clearance = std::numeric_limits<double>::infinity();
};

inline ImageSideTrace TraceFromImageSide(const std::vector<Surface>& surfaces, double startZ,
                                         double theta) {
    ImageSideTrace result;
    Ray2 ray{0.0, startZ, std::sin(theta), std::cos(theta)};
    for (std::size_t k = surfaces.size(); k-- > 0;) {
        const Surface& s = surfaces[k];
        if (s.isStop) {
            result.stopHeight = ray.y + (s.vertexZ - ray.z) / ray.dz * ray.dy;
            continue;
        }
        // Crossing toward the object: from the medium after the surface into the one before.
        if (!RefractAt(s, s.indexAfter, IndexBefore(surfaces, k), ray)) return result;
        const double margin = s.aperture * 0.5 - std::fabs(ray.y);
        result.clearance = std::min(result.clearance, margin);
        if (margin < 0.0) return result;
    }
    result.passed = true;
    return result;
}

}  // namespace double_optics
