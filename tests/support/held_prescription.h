#pragma once

// The reference's rows of a lens file (reference_optics.h) holding the numbers as the loaded
// lens holds them: each rounded to a float, the vertices where the loader put them, every
// aperture (the stop's as the program sized it) as the lens has it now. The file's decimals
// differ from those by up to a micrometre, which is not a trace's doing, so a test of a trace
// against the reference starts both from the same numbers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lens/lens_system.h"
#include "tests/support/reference_optics.h"

namespace reference {

// Through a volatile float: GCC 12's vectorizer at -O2 drops the rounding of a double-to-float-
// to-double round trip done on neighbouring fields.
inline double AsFloat(double v) {
    const volatile float rounded = static_cast<float>(v);
    return double(rounded);
}

inline std::vector<Surface> HeldRows(const std::string& path, const LensSystem& lens) {
    std::vector<Surface> rows = ReadLayout(path);
    const std::size_t n = rows.size();
    EXPECT_EQ(lens.elements.size(), n) << path;
    for (std::size_t i = 0; i < n && i < lens.elements.size(); ++i) {
        Surface& s = rows[i];
        const LensElement& held = lens.elements[n - 1 - i];  // stored from the image side
        s.vertexZ = held.vertexZ;
        s.aperture = held.aperture;
        if (!s.isStop) s.radius = held.radius;
        s.indexInFront = AsFloat(s.indexInFront);
        s.indexBehind = AsFloat(s.indexBehind);
        s.conic = AsFloat(s.conic);
        s.a2 = AsFloat(s.a2);
        for (double& term : s.even) term = AsFloat(term);
    }
    return rows;
}

}  // namespace reference
