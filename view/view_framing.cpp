#include "view/view_framing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "lens/surface_profile.h"

namespace {

constexpr int kBarHeight = 25;

// The pan, in world units at `scale`, that takes a point from the window's centre to the centre
// of [low, high) (window pixels, and `room` more pixels toward the window's far edge on the
// first axis: the second axis runs down from the top, the view's up).
float Shift(int size, int low, int high, float room, float scale) {
    return (static_cast<float>(size - low - high) + room) / scale;
}

// A box in world coordinates that grows to take in points.
struct Bounds {
    float zMin = std::numeric_limits<float>::infinity();
    float zMax = -std::numeric_limits<float>::infinity();
    float yMin = std::numeric_limits<float>::infinity();
    float yMax = -std::numeric_limits<float>::infinity();

    void Add(float z, float y) {
        if (!std::isfinite(z) || !std::isfinite(y)) return;
        zMin = std::min(zMin, z);
        zMax = std::max(zMax, z);
        yMin = std::min(yMin, y);
        yMax = std::max(yMax, y);
    }
    bool Empty() const { return zMin > zMax; }
};

// Whether the area has pixels left inside its margins and above the label room: an area without
// them (below a tall panel in a low window) fits the box at no zoom at all.
bool HasRoom(const PixelArea& area) {
    return static_cast<float>(area.x1 - area.x0) > 2.0f * kFrameMargin &&
           static_cast<float>(area.y1 - area.y0) > 2.0f * kFrameMargin + kFrameLabelRoom;
}

// The placement that fits the box into the drawing area; scale may come out below 1. The box's
// centre goes to the area's centre, half the label room up.
ViewPlacement Fit(const Bounds& b, int width, int height, const PixelArea& area) {
    const float areaWidth = static_cast<float>(area.x1 - area.x0) - 2.0f * kFrameMargin;
    const float areaHeight =
        static_cast<float>(area.y1 - area.y0) - 2.0f * kFrameMargin - kFrameLabelRoom;
    const float dz = b.zMax - b.zMin;
    const float dy = b.yMax - b.yMin;
    const float inf = std::numeric_limits<float>::infinity();
    // Pixels per mm that fit each way; a box without extent fits any.
    const float along = dz > 0.0f ? areaWidth / dz : inf;
    const float across = dy > 0.0f ? areaHeight / dy : inf;
    float pixelsPerMm = std::min(along, across);
    if (!std::isfinite(pixelsPerMm) || pixelsPerMm <= 0.0f) pixelsPerMm = 0.5f;
    ViewPlacement p;
    p.scale = 2.0f * pixelsPerMm;
    p.panX = Shift(width, area.x0, area.x1, 0.0f, p.scale) - (b.zMin + b.zMax) / 2.0f;
    p.panY = Shift(height, area.y0, area.y1, kFrameLabelRoom, p.scale) - (b.yMin + b.yMax) / 2.0f;
    return p;
}

}  // namespace

PixelArea BetweenTheBars(int width, int height) {
    return PixelArea{0, kBarHeight, width, height - kBarHeight};
}

ViewPlacement FrameLens(const LensSystem& lens, const Point& rayOrigin, int width, int height) {
    return FrameLensIn(lens, rayOrigin, width, height, BetweenTheBars(width, height));
}

ViewPlacement FrameLensIn(const LensSystem& lens, const Point& rayOrigin, int width, int height,
                          const PixelArea& area) {
    const float halfMax = lens.MaxAperture() * 0.5f;
    Bounds b;
    for (const LensElement& e : lens.elements) {
        if (e.isStop) {
            const float blade = e.aperture * 0.5f + halfMax;
            b.Add(e.vertexZ, blade);
            b.Add(e.vertexZ, -blade);
        } else {
            const Point rim = ProfilePoint(e, e.aperture * 0.5f);
            b.Add(e.vertexZ, 0.0f);
            b.Add(rim.z, rim.y);
            b.Add(rim.z, -rim.y);
        }
    }
    const float pupilEnd = std::fabs(lens.exitPupil.y) + halfMax;
    for (const float z : {lens.frontPrincipalZ, lens.rearPrincipalZ, lens.imageZ}) {
        b.Add(z, halfMax);
        b.Add(z, -halfMax);
    }
    b.Add(lens.exitPupil.z, pupilEnd);
    b.Add(lens.exitPupil.z, -pupilEnd);
    b.Add(rayOrigin.z, rayOrigin.y);
    if (b.Empty()) return ViewPlacement{};

    Bounds withObject = b;
    withObject.Add(lens.objectDistance, halfMax);
    withObject.Add(lens.objectDistance, -halfMax);
    // Without room the object plane is not in the frame, which then needs less than a zoom of 1.
    ViewPlacement all = Fit(withObject, width, height, area);
    if (all.scale >= 1.0f && HasRoom(area)) {
        all.objectPlane = true;
        return all;
    }
    ViewPlacement p = Fit(b, width, height, area);
    if (p.scale < 1.0f) {
        // The zoom never goes below 1: keep the centre.
        const float zCentre = Shift(width, area.x0, area.x1, 0.0f, p.scale) - p.panX;
        const float yCentre = Shift(height, area.y0, area.y1, kFrameLabelRoom, p.scale) - p.panY;
        p.scale = 1.0f;
        p.panX = Shift(width, area.x0, area.x1, 0.0f, p.scale) - zCentre;
        p.panY = Shift(height, area.y0, area.y1, kFrameLabelRoom, p.scale) - yCentre;
    }
    return p;
}
