#include "analysis/traced_lens.h"

#include <cmath>
#include <limits>

namespace {

constexpr float kOpen = std::numeric_limits<float>::infinity();

void OpenEveryRim(LensSystem& lens) {
    for (LensElement& e : lens.elements) e.aperture = kOpen;
}

// Switches off the stop and every element after it in list order: what is left carries a ray up
// to the stop's plane.
void KeepOnlyElementsBeforeStop(LensSystem& lens) {
    bool past = false;
    for (LensElement& e : lens.elements) {
        if (e.isStop && !past) {
            past = true;
            e.enabled = false;  // the trace is aimed at its plane, not through it
            continue;
        }
        if (past) e.enabled = false;
    }
}

}  // namespace

void PrepareTracedLens(const LensSystem& lens, TracedLens& traced) {
    const LensElement* stop = lens.ApertureStop();
    const std::size_t stopIndex = static_cast<std::size_t>(stop - lens.elements.data());
    traced.stopZ = stop->vertexZ;
    traced.stopRadius = 0.5f * stop->aperture;
    traced.stopRow = static_cast<int>(lens.elements.size() - stopIndex);
    traced.startZ = lens.elements.back().vertexZ + lens.MaxAperture();

    traced.fromFilm.elements = lens.elements;
    traced.fromFilm.elements[stopIndex].enabled = false;
    traced.fromFilmOpen.elements = lens.elements;
    OpenEveryRim(traced.fromFilmOpen);
    traced.fromFilmToStop.elements = traced.fromFilmOpen.elements;
    KeepOnlyElementsBeforeStop(traced.fromFilmToStop);

    // The same stop (the first in stored order, whatever other stop rows there are) seen from
    // the front stands at the mirrored position.
    traced.fromFront.elements = lens.elements;
    traced.fromFront.Reverse();
    const std::size_t frontStop = lens.elements.size() - 1 - stopIndex;
    traced.stopFromFront = frontStop;
    traced.fromFrontToStop.elements = traced.fromFront.elements;
    OpenEveryRim(traced.fromFrontToStop);
    traced.fromFront.elements[frontStop].enabled = false;
    for (std::size_t i = frontStop; i < traced.fromFrontToStop.elements.size(); ++i) {
        traced.fromFrontToStop.elements[i].enabled = false;
    }
}

bool HeightOnPlane(const LensSystem& lens, const Ray& ray, float planeZ, RayPath& path,
                   double& height) {
    path.clear();
    Ray out;
    if (!lens.Trace(ray, out, path)) return false;
    const double plane = planeZ;
    // The last point is the trace's extension along the outgoing ray, not a crossing: the
    // segments up to the last surface, then the outgoing line.
    for (std::size_t i = 0; i + 2 < path.size(); ++i) {
        const Point& a = path[i];
        const Point& b = path[i + 1];
        if ((a.z - plane) * (b.z - plane) > 0.0) continue;
        height = a.z == b.z ? a.y
                            : a.y + (plane - a.z) * (static_cast<double>(b.y) - a.y) /
                                        (static_cast<double>(b.z) - a.z);
        return std::isfinite(height);
    }
    const double slope = static_cast<double>(out.direction.y) / out.direction.z;
    height = out.origin.y + (plane - out.origin.z) * slope;
    return std::isfinite(height);
}

int BlockingRow(const LensSystem& lens, const RayPath& path, bool fromFront) {
    // Walk the list as the trace does (disabled elements and changes into the same medium are
    // passed over) to the surface after the last refraction the path recorded.
    const std::size_t refractions = path.empty() ? 0 : path.size() - 1;
    const std::size_t count = lens.elements.size();
    float nCur = 1.0f;
    std::size_t crossed = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const LensElement& e = lens.elements[i];
        if (!e.enabled || e.refractiveIndex == nCur || e.isStop) continue;
        if (crossed == refractions) return static_cast<int>(fromFront ? i + 1 : count - i);
        ++crossed;
        nCur = e.refractiveIndex;
    }
    return 0;
}
