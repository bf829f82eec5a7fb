#pragma once

// Optics written for the tests only, in double precision and without any of the program's
// code: a prescription reader, meridional real-ray traces (by the angle form of Snell's law, and
// by its vector form where the ray may start very far away), and paraxial y-nu traces. The
// program's single-precision results are checked against these.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/reference_asphere.h"

namespace reference {

constexpr double kPi = 3.14159265358979323846;

// One row of a lens description, object side first, as the file states it.
struct Row {
    double radius;     // signed; the centre of curvature is at vertexZ - radius
    double thickness;  // to the next row
    double index;      // of the medium behind the row; 0 for the stop
    double aperture;   // clear diameter
    bool IsStop() const { return radius == 0.0 && index == 0.0; }
};

// The rows of a lens file: four numbers a row, lines starting with "#" skipped.
inline std::vector<Row> ReadRows(const std::string& path) {
    std::vector<Row> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string first;
        if (!(fields >> first) || first[0] == '#') continue;
        Row r{};
        r.radius = std::stod(first);
        fields >> r.thickness >> r.index >> r.aperture;
        rows.push_back(r);
    }
    return rows;
}

// Where each row lies and which media border it, in the program's axes (front vertex at z = 0,
// the image side at negative z). A stop borders the same medium on both sides.
struct Surface {
    double radius = 0.0;
    double vertexZ = 0.0;
    double aperture = 0.0;
    bool isStop = false;
    double indexInFront = 1.0;  // object side
    double indexBehind = 1.0;   // image side
    // An even asphere from the file's "# asphere:" lines: conic constant, r² term, and the
    // coefficients of r⁴, r⁶, ... (sag along the light).
    bool aspheric = false;
    double conic = 0.0;
    double a2 = 0.0;
    std::vector<double> even = {};
};

inline std::vector<Surface> Layout(const std::vector<Row>& rows) {
    std::vector<Surface> surfaces;
    double z = 0.0;
    double medium = 1.0;
    for (const Row& r : rows) {
        const double behind = r.IsStop() ? medium : r.index;
        Surface surface;
        surface.radius = r.radius;
        surface.vertexZ = z;
        surface.aperture = r.aperture;
        surface.isStop = r.IsStop();
        surface.indexInFront = medium;
        surface.indexBehind = behind;
        surfaces.push_back(surface);
        medium = behind;
        z -= r.thickness;
    }
    return surfaces;
}

// Gives the surfaces the aspheric terms of the file's comment lines "# asphere: ROW k A4 A6 ..."
// and "# asphere A2: ROW A2" (rows counted from 1 at the front); a line whose first word after
// the colon is no number is an ordinary comment.
inline void ReadAsphereLines(const std::string& path, std::vector<Surface>& surfaces) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string hash, keyword;
        if (!(fields >> hash >> keyword) || hash != "#") continue;
        bool secondForm = false;
        if (keyword == "asphere") {
            std::string a2;
            if (!(fields >> a2) || a2 != "A2:") continue;
            secondForm = true;
        } else if (keyword != "asphere:") {
            continue;
        }
        std::size_t row = 0;
        if (!(fields >> row) || row < 1 || row > surfaces.size()) continue;
        Surface& s = surfaces[row - 1];
        s.aspheric = true;
        if (secondForm) {
            fields >> s.a2;
            continue;
        }
        fields >> s.conic;
        for (double term; fields >> term;) s.even.push_back(term);
    }
}

// The surfaces of a lens file, object side first.
inline std::vector<Surface> ReadLayout(const std::string& path) {
    std::vector<Surface> surfaces = Layout(ReadRows(path));
    ReadAsphereLines(path, surfaces);
    return surfaces;
}

// A ray in the y-z plane; (dy, dz) is a unit vector.
struct MeridionalRay {
    double y, z, dy, dz;
};

// Radii this large are the files' way of writing a plane.
inline bool IsFlat(double radius) { return std::fabs(radius) > 1e6; }

// Carries the ray across one surface into the medium of index n2 from n1: the intersection on
// the half of the sphere that holds the vertex, ahead of the ray, then Snell's law by angles.
// False when the ray misses, passes outside the clear aperture, or is totally reflected.
inline bool CrossSurface(const Surface& s, double n1, double n2, MeridionalRay& ray) {
    if (s.isStop) {
        const double t = (s.vertexZ - ray.z) / ray.dz;
        return std::fabs(ray.y + t * ray.dy) <= s.aperture / 2;
    }
    double y, z, normalAngle;
    if (IsFlat(s.radius)) {
        const double t = (s.vertexZ - ray.z) / ray.dz;
        y = ray.y + t * ray.dy;
        z = s.vertexZ;
        normalAngle = 0.0;  // along the axis
    } else {
        const double centreZ = s.vertexZ - s.radius;
        const double oz = ray.z - centreZ;
        const double b = ray.y * ray.dy + oz * ray.dz;
        const double c = ray.y * ray.y + oz * oz - s.radius * s.radius;
        const double disc = b * b - c;
        if (disc < 0) return false;
        bool found = false;
        double best = 0.0;
        for (double t : {-b - std::sqrt(disc), -b + std::sqrt(disc)}) {
            const bool vertexHalf = (ray.z + t * ray.dz - centreZ) * s.radius > 0;
            if (t > 1e-9 && vertexHalf && (!found || t < best)) {
                best = t;
                found = true;
            }
        }
        if (!found) return false;
        y = ray.y + best * ray.dy;
        z = ray.z + best * ray.dz;
        normalAngle = std::atan2(y, z - centreZ);
    }
    if (std::fabs(y) > s.aperture / 2) return false;

    // Angles from the z axis toward +y. Turn the normal to point along the ray's travel.
    const double rayAngle = std::atan2(ray.dy, ray.dz);
    double incidence = rayAngle - normalAngle;
    incidence = std::remainder(incidence, 2 * kPi);
    if (std::fabs(incidence) > kPi / 2) {
        normalAngle += kPi;
        incidence = std::remainder(rayAngle - normalAngle, 2 * kPi);
    }
    const double sinOut = n1 / n2 * std::sin(incidence);
    if (std::fabs(sinOut) >= 1) return false;
    const double outAngle = normalAngle + std::asin(sinOut);
    ray = {y, z, std::sin(outAngle), std::cos(outAngle)};
    return true;
}

// Traces from the object side (toward -z) through the surfaces in file order, or from the image
// side (toward +z) in the reverse order. Each crossing point is appended to points if given.
inline bool TraceFromObjectSide(const std::vector<Surface>& lens, MeridionalRay& ray,
                                std::vector<MeridionalRay>* points = nullptr) {
    for (const Surface& s : lens) {
        if (!CrossSurface(s, s.indexInFront, s.indexBehind, ray)) return false;
        if (points && !s.isStop) points->push_back(ray);
    }
    return true;
}

inline bool TraceFromImageSide(const std::vector<Surface>& lens, MeridionalRay& ray,
                               std::vector<MeridionalRay>* points = nullptr) {
    for (auto s = lens.rbegin(); s != lens.rend(); ++s) {
        if (!CrossSurface(*s, s->indexBehind, s->indexInFront, ray)) return false;
        if (points && !s->isStop) points->push_back(ray);
    }
    return true;
}

// Absolute z positions of F, F', P, P'.
struct CardinalPoints {
    double front, rear, frontPrincipal, rearPrincipal;
};

// The construction with real rays parallel to the axis at height h: one from the object side at
// +h, one from the image side at -h; each emerging ray's crossing of the axis is a focal point,
// its return to the entry height a principal plane. False if either ray is blocked.
inline bool RealRayCardinalPoints(const std::vector<Surface>& lens, double h, CardinalPoints& cp) {
    MeridionalRay a{h, 1e3, 0, -1};
    MeridionalRay b{-h, -1e3, 0, 1};
    if (!TraceFromObjectSide(lens, a) || !TraceFromImageSide(lens, b)) return false;
    cp.rear = a.z - a.y / a.dy * a.dz;
    cp.rearPrincipal = a.z + (h - a.y) / a.dy * a.dz;
    cp.front = b.z - b.y / b.dy * b.dz;
    cp.frontPrincipal = b.z + (-h - b.y) / b.dy * b.dz;
    return true;
}

// Paraxial cardinal points by the y-nu trace: n'u' = nu - y·(n' - n)/R, then y += u'·t, for a
// ray entering parallel to the axis from each side. Heights and slopes along the direction of
// travel; the radius seen by a ray travelling toward +z is the negated file radius.
inline CardinalPoints ParaxialCardinalPoints(const std::vector<Surface>& lens) {
    struct Pass {
        double focalOffset;  // from the last vertex crossed, along the travel
        double focalLength;
    };
    auto trace = [](const std::vector<const Surface*>& order, bool towardPlusZ) {
        double y = 1.0, nu = 0.0;
        for (std::size_t i = 0; i < order.size(); ++i) {
            const Surface& s = *order[i];
            const double n1 = towardPlusZ ? s.indexBehind : s.indexInFront;
            const double n2 = towardPlusZ ? s.indexInFront : s.indexBehind;
            const double curvature =
                s.isStop || IsFlat(s.radius) ? 0.0 : (towardPlusZ ? -1.0 : 1.0) / s.radius;
            nu -= y * (n2 - n1) * curvature;
            if (i + 1 < order.size()) {
                y += nu / n2 * std::fabs(order[i + 1]->vertexZ - s.vertexZ);
            }
        }
        const double u = nu;  // in air behind the lens
        return Pass{-y / u, -1.0 / u};
    };
    std::vector<const Surface*> forward, backward;
    for (const Surface& s : lens) forward.push_back(&s);
    for (auto s = lens.rbegin(); s != lens.rend(); ++s) backward.push_back(&*s);

    const Pass a = trace(forward, false);
    const Pass b = trace(backward, true);
    CardinalPoints cp;
    cp.rear = lens.back().vertexZ - a.focalOffset;
    cp.rearPrincipal = cp.rear + a.focalLength;
    cp.front = lens.front().vertexZ + b.focalOffset;
    cp.frontPrincipal = cp.front - b.focalLength;
    return cp;
}

// A paraxial ray traced from the object side toward -z by n'u' = nu - y(n' - n)/R and
// y += u' t: it meets the first surface at height y with slope u (rising toward +y as it goes
// toward -z); the heights at every surface's vertex plane, the stop's included, object side
// first. A stop refracts nothing.
struct ParaxialTrace {
    std::vector<double> heights;
    double exitSlope = 0.0;  // u' behind the last surface
};

inline ParaxialTrace ParaxialFromObjectSide(const std::vector<Surface>& surfaces, double y,
                                            double u) {
    ParaxialTrace trace;
    double nu = u;  // in air in front of the lens
    for (std::size_t i = 0; i < surfaces.size(); ++i) {
        const Surface& s = surfaces[i];
        trace.heights.push_back(y);
        if (!s.isStop && !IsFlat(s.radius)) nu -= y * (s.indexBehind - s.indexInFront) / s.radius;
        if (i + 1 < surfaces.size())
            y += nu / s.indexBehind * (s.vertexZ - surfaces[i + 1].vertexZ);
    }
    trace.exitSlope = nu / surfaces.back().indexBehind;
    return trace;
}

// The first stop in file order, or surfaces.size() if there is none.
inline std::size_t StopIndex(const std::vector<Surface>& surfaces) {
    for (std::size_t i = 0; i < surfaces.size(); ++i) {
        if (surfaces[i].isStop) return i;
    }
    return surfaces.size();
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
    double n = surfaces[stop].indexInFront;
    double nu = n * 1.0;  // unit angle in the stop's medium
    const double nuStart = nu;
    double y = 0.0;
    double z = surfaces[stop].vertexZ;
    for (std::size_t i = stop + 1; i < surfaces.size(); ++i) {
        const Surface& s = surfaces[i];
        y += (nu / n) * (z - s.vertexZ);  // travel is toward -z: the gap is z - vertexZ
        z = s.vertexZ;
        if (s.isStop) continue;
        nu -= y * (s.indexBehind - n) / s.radius;
        n = s.indexBehind;
    }
    PupilImage image;
    const double u = nu / n;
    image.z = z + y / u;  // where the emerging ray, extended either way, meets the axis
    image.magnification = nuStart / nu;
    image.diameter = image.magnification * surfaces[stop].aperture;
    return image;
}

// The exit pupil as the viewer's start-up finds it: the stop imaged by the cardinal points of
// the group from the stop to the film, those found with real rays parallel to the axis at
// height h (RealRayCardinalPoints), the group's object side in the medium the stop stands in.
// Gaussian imaging between media n and n' = 1 (air behind the lens): 1/s' = 1/f' + n/s,
// distances along the light from P and P', and m = n·s'/s. False when a ray is blocked.
inline bool RealRayExitPupil(const std::vector<Surface>& surfaces, double h, PupilImage& image) {
    const std::size_t stop = StopIndex(surfaces);
    const std::vector<Surface> group(surfaces.begin() + static_cast<std::ptrdiff_t>(stop),
                                     surfaces.end());
    CardinalPoints cp{};
    if (!RealRayCardinalPoints(group, h, cp)) return false;
    const double n = surfaces[stop].indexInFront;
    const double rearFocalLength = cp.rearPrincipal - cp.rear;    // along the light, from P'
    const double s = cp.frontPrincipal - surfaces[stop].vertexZ;  // negative: the stop is in front
    const double sImage = 1.0 / (1.0 / rearFocalLength + n / s);
    image.z = cp.rearPrincipal - sImage;
    image.magnification = n * sImage / s;
    image.diameter = image.magnification * surfaces[stop].aperture;
    return true;
}

// Moves the ray onto the sphere of the surface (the sheet through its vertex) and refracts it
// from index n1 into n2 by the vector form of Snell's law. Unlike CrossSurface it does not
// depend on how far away the ray starts, and applies no aperture. False when the ray misses or
// is totally reflected.
inline bool RefractAtAsphere(const Surface& s, double n1, double n2, MeridionalRay& ray);

inline bool RefractAt(const Surface& s, double n1, double n2, MeridionalRay& ray) {
    if (s.aspheric) return RefractAtAsphere(s, n1, n2, ray);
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

// An aspheric surface crossed by the long-double solver of reference_asphere.h: the line is
// scanned from one aperture in front of the vertex plane to one aperture behind it.
inline bool RefractAtAsphere(const Surface& s, double n1, double n2, MeridionalRay& ray) {
    Asphere a;
    a.radius = IsFlat(s.radius) ? 0 : s.radius;
    a.vertexZ = s.vertexZ;
    a.conic = s.conic;
    a.a2 = s.a2;
    for (double term : s.even) a.even.push_back(term);
    a.aperture = s.aperture;
    const V3 origin{0, ray.y, ray.z};
    const V3 d{0, ray.dy, ray.dz};
    const long double reach = std::max(s.aperture, 1.0);
    const long double t0 = (s.vertexZ + std::copysign(reach, -ray.dz) - ray.z) / ray.dz;
    const long double t1 = (s.vertexZ - std::copysign(reach, -ray.dz) - ray.z) / ray.dz;
    const Crossing hit = FirstCrossing(a, origin, d, std::max(t0, 0.0L), t1);
    if (!hit.found) return false;
    V3 out{0, 0, 0};
    if (!Snell(Unit(d), Normal(a, hit.point), n1, n2, out)) return false;
    ray = {static_cast<double>(hit.point.y), static_cast<double>(hit.point.z),
           static_cast<double>(out.y), static_cast<double>(out.z)};
    return true;
}

// An exact trace from a point on the axis behind the lens toward the object, leaving at angle
// theta to the axis, by RefractAt. The stop's aperture is not applied (as when the stop is
// being sized): the height at which the ray crosses the stop's plane is recorded instead.
// clearance is the smallest margin aperture/2 - |y| over the refracting surfaces; passed is
// false when a surface blocks the ray, it misses one, or it is totally reflected.
struct OpenStopTrace {
    bool passed = false;
    double stopHeight = std::numeric_limits<double>::quiet_NaN();
    double clearance = std::numeric_limits<double>::infinity();
};

inline OpenStopTrace TraceFromImageSideStopOpen(const std::vector<Surface>& surfaces, double startZ,
                                                double theta) {
    OpenStopTrace result;
    MeridionalRay ray{0.0, startZ, std::sin(theta), std::cos(theta)};
    for (std::size_t k = surfaces.size(); k-- > 0;) {
        const Surface& s = surfaces[k];
        if (s.isStop) {
            result.stopHeight = ray.y + (s.vertexZ - ray.z) / ray.dz * ray.dy;
            continue;
        }
        if (!RefractAt(s, s.indexBehind, s.indexInFront, ray)) return result;
        const double margin = s.aperture * 0.5 - std::fabs(ray.y);
        result.clearance = std::min(result.clearance, margin);
        if (margin < 0.0) return result;
    }
    result.passed = true;
    return result;
}

}  // namespace reference
