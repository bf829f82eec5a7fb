// Sizing the stop for an f-number: the marginal ray of the image-space cone, sin θ = 1/(2N),
// is sent from F' back through the lens and the stop is opened exactly wide enough to pass it.
#include <cmath>
#include <cstddef>
#include <vector>

#include "lens/lens_system.h"

namespace {

// SetFStop past its check against minFStop, for the lens's stop, already found: the search
// tries up to 2101 f-numbers (none below its minFStop of 1) and finds the stop once rather
// than scanning the list on every try.
bool SetFStopWith(LensSystem& lens, LensElement* stop, float n) {
    if (stop == nullptr) return false;  // nothing to size

    const float theta = static_cast<float>(std::asin(1.0 / (2.0 * static_cast<double>(n))));
    const float l = lens.elements.front().vertexZ - lens.rearFocalZ;  // F' to the rearmost surface
    const Vector v(0.0f, std::fabs(l * std::tan(theta)), l);
    const Ray marginal(Point(0.0f, 0.0f, lens.rearFocalZ), v * (1.0f / v.Length()));

    stop->enabled = false;  // the stop must not block the ray that sizes it
    RayPath scratch = RayPath::Discarding();
    Ray out;
    bool sized = false;
    if (lens.Trace(marginal, out, scratch)) {
        lens.ToggleObjectSideGroup();
        if (lens.Trace(marginal, out, scratch)) {
            // Where the ray, through the image-side group alone, crosses the stop's plane.
            const float t = std::fabs((stop->vertexZ - out.origin.z) / out.direction.z);
            const Point p = out.origin + out.direction * t;
            stop->aperture = 2.0f * std::fabs(p.y);
            sized = true;
        }
        lens.ToggleObjectSideGroup();
    }
    lens.fStop = n;
    stop->enabled = true;
    return sized;
}

// The search's tries, from f/1 up in float steps of 0.01, for the lens's stop.
void SearchFStops(LensSystem& lens, LensElement* stop) {
    float n = 1.0f;
    if (SetFStopWith(lens, stop, n)) return;
    while (n < lens.maxFStop) {
        n = n + 0.01f;
        if (SetFStopWith(lens, stop, n)) return;
    }
}

// Calls keep(e) for each element that a sizing's traces can meet. The exact trace passes over an
// enabled surface that enters the medium the ray is already in (an air row behind air, say)
// whatever the ray, and so does every trace of the search: the stop being sized is off, and the
// object-side group is only ever switched off, so every element before a surface meets the same
// media in both traces. Kept: the first element (its position fixes the marginal ray and the
// trace's last segment), every stop, every disabled element (the group's toggle may switch it
// on), and every surface where the medium changes. The traces over what is kept are those over
// the whole list.
template <typename Keep>
void ForEachElementTheTracesMeet(const std::vector<LensElement>& elements, Keep&& keep) {
    float medium = 1.0f;  // the trace starts in air
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const LensElement& e = elements[i];
        const bool refracts = e.enabled && !e.isStop && e.refractiveIndex != medium;
        if (i == 0 || e.isStop || !e.enabled || refracts) keep(e);
        if (refracts) medium = e.refractiveIndex;
    }
}

}  // namespace

bool LensSystem::SetFStop(float n) {
    if (n < minFStop) return false;
    return SetFStopWith(*this, ApertureStop(), n);
}

void LensSystem::FindMinFStop() {
    maxFStop = 22.0f;
    minFStop = 1.0f;
    // Without a stop every try is refused and changes nothing.
    LensElement* const stop = ApertureStop();
    if (stop != nullptr) {
        std::size_t met = 0;
        ForEachElementTheTracesMeet(elements, [&met](const LensElement&) { ++met; });
        if (met == elements.size()) {
            SearchFStops(*this, stop);
        } else {
            // Up to 2101 tries, each tracing the whole list: over a lens with a million rows that
            // no ray refracts at, search over the rest. Swapping keeps `stop` pointing into the
            // full list.
            std::vector<LensElement> kept;
            kept.reserve(met);
            ForEachElementTheTracesMeet(elements,
                                        [&kept](const LensElement& e) { kept.push_back(e); });
            elements.swap(kept);
            SearchFStops(*this, ApertureStop());
            const float aperture = ApertureStop()->aperture;
            elements.swap(kept);
            stop->aperture = aperture;
            stop->enabled = true;
        }
    }
    minFStop = fStop;
}
