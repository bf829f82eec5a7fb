#include "lens/lens_system.h"

#include <algorithm>
#include <ostream>

void LensSystem::Reverse() {
    if (elements.empty()) return;
    std::reverse(elements.begin(), elements.end());

    // Each surface takes the index of the medium that now lies behind it in list order: the
    // medium up to the next surface, which before the reversal was recorded on that surface.
    // A stop is not a medium: it is looked past, and keeps its own value (0) wherever it stands,
    // also at either end of the list, so that a trace arriving there still meets it and two
    // reversals in a row give back the list they started from. Behind the last surface lies
    // air. Every read looks ahead at an element that has not yet been rewritten.
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (elements[i].isStop) continue;
        std::size_t next = i + 1;
        while (next < elements.size() && elements[next].isStop) ++next;
        elements[i].refractiveIndex =
            next < elements.size() ? elements[next].refractiveIndex : 1.0f;
    }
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
    os << (e.isStop ? "Stop(" : "Surface(") << "radius " << e.radius << ", vertexZ " << e.vertexZ
       << ", index " << e.refractiveIndex << ", aperture " << e.aperture
       << (e.enabled ? "" : ", disabled") << (e.padding ? ", padding" : "");
    // An aspheric surface also shows its conic and terms (r², r⁴, … r¹⁶).
    if (!e.asphere.IsSphere()) {
        os << ", conic " << e.asphere.conic << ", terms";
        for (const float a : e.asphere.terms) os << " " << a;
    }
    return os << ")";
}

std::ostream& operator<<(std::ostream& os, const LensSystem& lens) {
    os << "LensSystem(" << lens.elements.size() << " elements";
    for (const LensElement& e : lens.elements) os << "\n  " << e;
    return os << ")";
}
