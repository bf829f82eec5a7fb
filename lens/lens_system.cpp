#include "lens/lens_system.h"

#include <algorithm>
#include <ostream>

void LensSystem::Reverse() {
    if (elements.empty()) return;
    std::reverse(elements.begin(), elements.end());

    // Each element takes the index of the medium that now lies behind it in list order, which
    // before the reversal was recorded on the element after it (past a stop, on the element
    // after the stop). Every read looks ahead at an element not yet rewritten.
    const std::size_t last = elements.size() - 1;
    std::size_t i = 0;
    while (i < last) {
        if (elements[i + 1].isStop) {
            if (i + 2 > last) {
                // A stop at the very end: nothing lies beyond it but air.
                elements[i].refractiveIndex = 1.0f;
                break;
            }
            elements[i].refractiveIndex = elements[i + 2].refractiveIndex;
            i += 2;
        } else {
            elements[i].refractiveIndex = elements[i + 1].refractiveIndex;
            i += 1;
        }
    }

    // Air beyond the last surface. A stop in the last place keeps its own marker 0 instead, so
    // that a trace arriving there in air still meets it and is limited by it.
    elements[last].refractiveIndex = elements[last].isStop ? 0.0f : 1.0f;
}

LensElement* LensSystem::ApertureStop() {
    for (LensElement& e : elements) {
        if (e.isStop) return &e;
    }
    return nullptr;
}

const LensElement* LensSystem::ApertureStop() const {
    return const_cast<LensSystem*>(this)->ApertureStop();
}

float LensSystem::MaxAperture() const {
    float largest = 0.0f;
    for (const LensElement& e : elements) {
        if (e.aperture > largest) largest = e.aperture;
    }
    return largest;
}

std::ostream& operator<<(std::ostream& os, const LensElement& e) {
    return os << (e.isStop ? "Stop(" : "Surface(") << "radius " << e.radius << ", vertexZ "
              << e.vertexZ << ", index " << e.refractiveIndex << ", aperture " << e.aperture
              << (e.enabled ? "" : ", disabled") << ")";
}

std::ostream& operator<<(std::ostream& os, const LensSystem& lens) {
    os << "LensSystem(" << lens.elements.size() << " elements";
    for (const LensElement& e : lens.elements) os << "\n  " << e;
    return os << ")";
}
