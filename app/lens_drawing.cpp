// The lens cross-section: surface profiles, the edges closing each glass element, the stop's
// blades, and the marks F, F', P, P', ep, I and O with their labels.
#include <GL/gl.h>

#include "app/gl_primitives.h"
#include "lens/lens_system.h"
#include "lens/surface_profile.h"

void LensElement::DrawProfile(int requested) {
    if (requested < 1) return;
    const int segments = ProfileSegments(*this, requested);
    // Equal steps in height from the lower rim to the upper one.
    const float dy = aperture / static_cast<float>(segments);
    float y = -aperture / 2.0f;
    Point from = ProfilePoint(*this, y);
    for (int k = 1; k <= segments; ++k) {
        y = y + dy;
        const Point to = ProfilePoint(*this, y);
        DrawSegment(from.z, from.y, to.z, to.y);
        from = to;
    }
    rimZ = from.z;
    rimY = from.y;
}

namespace {

// The L-shaped edge between the rims of two surfaces bounding glass, and its mirror image: a
// line parallel to the axis at the wider rim's height to the narrower rim's z, then down to
// the narrower rim. With equal apertures cur counts as the wider.
void DrawEdge(const LensElement& cur, const LensElement& next) {
    const float cz = cur.rimZ, cy = cur.rimY, nz = next.rimZ, ny = next.rimY;
    for (const float side : {1.0f, -1.0f}) {
        if (cur.aperture < next.aperture) {
            DrawSegment(cz, side * cy, cz, side * ny);
            DrawSegment(nz, side * ny, cz, side * ny);
        } else {
            DrawSegment(cz, side * cy, nz, side * cy);
            DrawSegment(nz, side * ny, nz, side * cy);
        }
    }
}

// A mark across the axis, from +halfMax to -halfMax, labelled below it.
void DrawPlane(float z, float halfMax, float labelGap, const char* label) {
    DrawSegment(z, halfMax, z, -halfMax);
    DrawLabel(z, -labelGap - halfMax, label);
}

}  // namespace

void LensSystem::Draw(int segments, float inv) {
    if (segments < 1) return;
    const float halfMax = MaxAperture() * 0.5f;
    const float labelGap = 40.0f * inv;  // 20 pixels at every zoom

    glColor3f(0.75f, 0.75f, 0.75f);
    glLineWidth(1.0f);
    for (LensElement& e : elements) {
        if (e.enabled && !e.isStop) e.DrawProfile(segments);
    }
    for (std::size_t i = 0; i + 1 < elements.size(); ++i) {
        const LensElement& cur = elements[i];
        const LensElement& next = elements[i + 1];
        if (next.isStop || cur.isStop || cur.refractiveIndex == 1.0f || !cur.enabled) continue;
        DrawEdge(cur, next);
    }

    if (const LensElement* stop = ApertureStop()) {
        const float halfStop = stop->aperture * 0.5f;
        glColor3f(1.0f, 1.0f, 1.0f);
        glLineWidth(2.0f);
        DrawSegment(stop->vertexZ, halfStop, stop->vertexZ, halfStop + halfMax);
        DrawSegment(stop->vertexZ, -halfStop, stop->vertexZ, -(halfStop + halfMax));
        glLineWidth(1.0f);
    }

    glColor3f(1.0f, 1.0f, 0.0f);
    DrawDot(frontFocalZ, 0.0f, 5.0f);
    DrawLabel(frontFocalZ, -labelGap, "F");
    DrawDot(rearFocalZ, 0.0f, 5.0f);
    DrawLabel(rearFocalZ, -labelGap, "F'");

    glColor3f(1.0f, 0.0f, 0.0f);
    glLineWidth(2.0f);
    DrawPlane(frontPrincipalZ, halfMax, labelGap, "P");
    DrawPlane(rearPrincipalZ, halfMax, labelGap, "P'");

    const float r = exitPupil.y;
    const float ze = exitPupil.z;
    glColor3f(0.0f, 1.0f, 0.0f);
    DrawSegment(ze, r, ze, r + halfMax);
    DrawSegment(ze, -r, ze, -r - halfMax);
    DrawLabel(ze, -labelGap - r - halfMax, "ep");
    glLineWidth(1.0f);

    glColor3f(1.0f, 0.0f, 1.0f);
    glLineWidth(2.0f);
    DrawPlane(imageZ, halfMax, labelGap, "I");
    DrawPlane(objectDistance, halfMax, labelGap, "O");
}
