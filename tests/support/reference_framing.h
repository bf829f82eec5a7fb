#pragma once

// What the viewer's f should show, worked out for the tests in double precision from the lens
// file's surfaces and the marks' positions: the box that holds the surfaces (their vertices and
// rims, on the spheres and aspheres of the file), the stop's blades, the principal planes, the
// exit pupil's marks, the image plane and the ray origin, and the object plane where that
// still allows a zoom of at least 1; fitted into an area of the window with a 20-pixel margin
// and 40 pixels below for the labels. A zoom of s shows s/2 pixels per millimetre.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/reference_optics.h"

namespace reference {

// The marks as the prepared lens has them, in mm.
struct FramedMarks {
    double frontPrincipal = 0.0, rearPrincipal = 0.0;
    double imageZ = 0.0, objectZ = 0.0;
    double pupilZ = 0.0, pupilRadius = 0.0;
    double stopAperture = 0.0;
    double originZ = 0.0, originY = 0.0;
};

// Window pixels, y down from the top: x0 <= x < x1, y0 <= y < y1.
struct WindowArea {
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
};

struct Framing {
    double scale = 1.0;
    double panX = 0.0, panY = 0.0;
    bool objectPlane = false;
    bool atLeastOne = false;  // it needed less than a zoom of 1 and got 1: it does not fit
};

// The sag of a surface at height r, along the light (toward -z): the sphere's, or the even
// asphere's of its file lines.
inline double FramedSag(const Surface& s, double r) {
    if (s.aspheric) {
        Asphere a;
        a.radius = IsFlat(s.radius) ? 0.0L : s.radius;
        a.conic = s.conic;
        a.a2 = s.a2;
        for (const double term : s.even) a.even.push_back(term);
        long double sag = 0.0L;
        return Sag(a, r, sag) ? static_cast<double>(sag) : 0.0;
    }
    if (IsFlat(s.radius) || s.radius == 0.0) return 0.0;
    return r * r / (s.radius * (1.0 + std::sqrt(1.0 - r * r / (s.radius * s.radius))));
}

struct Box {
    double zMin = std::numeric_limits<double>::infinity();
    double zMax = -std::numeric_limits<double>::infinity();
    double yMin = std::numeric_limits<double>::infinity();
    double yMax = -std::numeric_limits<double>::infinity();
    void Add(double z, double y) {
        zMin = std::min(zMin, z);
        zMax = std::max(zMax, z);
        yMin = std::min(yMin, y);
        yMax = std::max(yMax, y);
    }
};

// The zoom and pan that put the box's centre at the area's centre, half the label room up.
inline Framing FitBox(const Box& b, int width, int height, const WindowArea& area) {
    const double along = (area.x1 - area.x0 - 40.0) / (b.zMax - b.zMin);
    const double across = (area.y1 - area.y0 - 80.0) / (b.yMax - b.yMin);
    Framing f;
    f.scale = 2.0 * std::min(along, across);
    // Window x = width/2 - scale/2 (z + panX); window y from the top = height/2 - scale/2
    // (y + panY): the centre (zc, yc) goes to ((x0 + x1)/2, (y0 + y1)/2 - 20).
    const double zc = (b.zMin + b.zMax) / 2.0, yc = (b.yMin + b.yMax) / 2.0;
    const double xc = (area.x0 + area.x1) / 2.0, vc = (area.y0 + area.y1) / 2.0 - 20.0;
    f.panX = (width / 2.0 - xc) * 2.0 / f.scale - zc;
    f.panY = (height / 2.0 - vc) * 2.0 / f.scale - yc;
    return f;
}

inline Framing ExpectedFraming(const std::vector<Surface>& surfaces, const FramedMarks& m,
                               int width, int height, const WindowArea& area) {
    double halfMax = 0.0;
    for (const Surface& s : surfaces) halfMax = std::max(halfMax, s.aperture / 2.0);
    Box b;
    for (const Surface& s : surfaces) {
        if (s.isStop) {
            b.Add(s.vertexZ, m.stopAperture / 2.0 + halfMax);
            b.Add(s.vertexZ, -(m.stopAperture / 2.0 + halfMax));
            continue;
        }
        const double r = s.aperture / 2.0;
        b.Add(s.vertexZ, 0.0);
        b.Add(s.vertexZ - FramedSag(s, r), r);
        b.Add(s.vertexZ - FramedSag(s, r), -r);
    }
    for (const double z : {m.frontPrincipal, m.rearPrincipal, m.imageZ}) {
        b.Add(z, halfMax);
        b.Add(z, -halfMax);
    }
    b.Add(m.pupilZ, std::fabs(m.pupilRadius) + halfMax);
    b.Add(m.pupilZ, -(std::fabs(m.pupilRadius) + halfMax));
    b.Add(m.originZ, m.originY);

    Box withObject = b;
    withObject.Add(m.objectZ, halfMax);
    withObject.Add(m.objectZ, -halfMax);
    Framing all = FitBox(withObject, width, height, area);
    if (all.scale >= 1.0) {
        all.objectPlane = true;
        return all;
    }
    Framing f = FitBox(b, width, height, area);
    if (f.scale < 1.0) {  // never below 1: the same centre at a zoom of 1
        const double zc = (b.zMin + b.zMax) / 2.0, yc = (b.yMin + b.yMax) / 2.0;
        const double xc = (area.x0 + area.x1) / 2.0, vc = (area.y0 + area.y1) / 2.0 - 20.0;
        f.scale = 1.0;
        f.atLeastOne = true;
        f.panX = (width / 2.0 - xc) * 2.0 - zc;
        f.panY = (height / 2.0 - vc) * 2.0 - yc;
    }
    return f;
}

}  // namespace reference
