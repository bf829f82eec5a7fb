#include "view/lens_cross_section.h"

#include "lens/surface_profile.h"

void DrawSurfaceProfile(LensElement& surface, Canvas& canvas, int requested) {
    if (requested < 1) return;
    const int segments = ProfileSegments(surface, requested);
    // Equal steps in height from the lower rim to the upper one.
    const float dy = surface.aperture / static_cast<float>(segments);
    float y = -surface.aperture / 2.0f;
    Point from = ProfilePoint(surface, y);
    for (int k = 1; k <= segments; ++k) {
        y = y + dy;
        const Point to = ProfilePoint(surface, y);
        canvas.Segment(from.z, from.y, to.z, to.y);
        from = to;
    }
    surface.rimZ = from.z;
    surface.rimY = from.y;
}

namespace {

// The L-shaped edge between the rims of two surfaces bounding glass, and its mirror image: a
// line parallel to the axis at the wider rim's height to the narrower rim's z, then down to
// the narrower rim. With equal apertures cur counts as the wider.
void DrawEdge(const LensElement& cur, const LensElement& next, Canvas& canvas) {
    const float cz = cur.rimZ, cy = cur.rimY, nz = next.rimZ, ny = next.rimY;
    for (const float side : {1.0f, -1.0f}) {
        if (cur.aperture < next.aperture) {
            canvas.Segment(cz, side * cy, cz, side * ny);
            canvas.Segment(nz, side * ny, cz, side * ny);
        } else {
            canvas.Segment(cz, side * cy, nz, side * cy);
            canvas.Segment(nz, side * ny, nz, side * cy);
        }
    }
}

}  // namespace

void DrawLensLines(LensSystem& lens, Canvas& canvas, int segments) {
    if (segments < 1) return;
    const float halfMax = lens.MaxAperture() * 0.5f;

    canvas.SetColor(0.75f, 0.75f, 0.75f);
    canvas.SetLineWidth(1.0f);
    // Padding rows only fill a lens to five rows: in air, they are no surface to draw.
    for (LensElement& e : lens.elements) {
        if (e.enabled && !e.isStop && !e.padding) DrawSurfaceProfile(e, canvas, segments);
    }
    for (std::size_t i = 0; i + 1 < lens.elements.size(); ++i) {
        const LensElement& cur = lens.elements[i];
        const LensElement& next = lens.elements[i + 1];
        if (next.isStop || cur.isStop || cur.refractiveIndex == 1.0f || !cur.enabled) continue;
        DrawEdge(cur, next, canvas);
    }

    if (const LensElement* stop = lens.ApertureStop()) {
        const float halfStop = stop->aperture * 0.5f;
        canvas.SetColor(1.0f, 1.0f, 1.0f);
        canvas.SetLineWidth(2.0f);
        canvas.Segment(stop->vertexZ, halfStop, stop->vertexZ, halfStop + halfMax);
        canvas.Segment(stop->vertexZ, -halfStop, stop->vertexZ, -(halfStop + halfMax));
        canvas.SetLineWidth(1.0f);
    }

    canvas.SetColor(1.0f, 1.0f, 0.0f);
    canvas.Dot(lens.frontFocalZ, 0.0f, 5.0f);
    canvas.Dot(lens.rearFocalZ, 0.0f, 5.0f);

    canvas.SetColor(1.0f, 0.0f, 0.0f);
    canvas.SetLineWidth(2.0f);
    canvas.Segment(lens.frontPrincipalZ, halfMax, lens.frontPrincipalZ, -halfMax);
    canvas.Segment(lens.rearPrincipalZ, halfMax, lens.rearPrincipalZ, -halfMax);

    const float r = lens.exitPupil.y;
    const float ze = lens.exitPupil.z;
    canvas.SetColor(0.0f, 1.0f, 0.0f);
    canvas.Segment(ze, r, ze, r + halfMax);
    canvas.Segment(ze, -r, ze, -r - halfMax);

    canvas.SetColor(1.0f, 0.0f, 1.0f);
    canvas.Segment(lens.imageZ, halfMax, lens.imageZ, -halfMax);
    canvas.Segment(lens.objectDistance, halfMax, lens.objectDistance, -halfMax);
}

std::array<MarkLabel, kMarkCount> MarkLabels(const LensSystem& lens) {
    const float halfMax = lens.MaxAperture() * 0.5f;
    const float r = lens.exitPupil.y;
    return {{
        {"F", 1.0f, 1.0f, 0.0f, lens.frontFocalZ, 0.0f},
        {"F'", 1.0f, 1.0f, 0.0f, lens.rearFocalZ, 0.0f},
        {"P", 1.0f, 0.0f, 0.0f, lens.frontPrincipalZ, -halfMax},
        {"P'", 1.0f, 0.0f, 0.0f, lens.rearPrincipalZ, -halfMax},
        {"ep", 0.0f, 1.0f, 0.0f, lens.exitPupil.z, -r - halfMax},
        {"I", 1.0f, 0.0f, 1.0f, lens.imageZ, -halfMax},
        {"O", 1.0f, 0.0f, 1.0f, lens.objectDistance, -halfMax},
    }};
}
