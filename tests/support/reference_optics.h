#pragma once

// Optics written for the tests only, in double precision and without any of the program's
// code: a prescription reader, a meridional real-ray trace by the angle form of Snell's law, and
// a paraxial y-nu trace. The program's single-precision results are checked against these.

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
    double radius;
    double vertexZ;
    double aperture;
    bool isStop;
    double indexInFront;  // object side
    double indexBehind;   // image side
};

inline std::vector<Surface> Layout(const std::vector<Row>& rows) {
    std::vector<Surface> surfaces;
    double z = 0.0;
    double medium = 1.0;
    for (const Row& r : rows) {
        const double behind = r.IsStop() ? medium : r.index;
        surfaces.push_back({r.radius, z, r.aperture, r.IsStop(), medium, behind});
        medium = behind;
        z -= r.thickness;
    }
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

}  // namespace reference
