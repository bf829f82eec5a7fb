// The paraxial image of the focused object, by the y-nu trace.
#include "paraxial/paraxial_image.h"

#include <cmath>
#include <cstddef>

#include "lens/asphere.h"

bool ParaxialImageZ(const LensSystem& lens, double& imageZ) {
    // The list runs from the film side: element i has the medium in front of it (its object
    // side) as its index, so a ray toward the film crosses from elements[i]'s index into the
    // next surface's behind it, and from the last surface into air.
    const std::vector<LensElement>& elements = lens.elements;
    const auto surface = [&](std::size_t i) { return elements[i].enabled && !elements[i].isStop; };
    std::size_t i = elements.size();
    while (i > 0 && !surface(i - 1)) --i;
    if (i == 0) return false;
    double z = elements[i - 1].vertexZ;
    const double distance = static_cast<double>(lens.objectDistance) - z;
    if (!(distance > 0.0)) return false;

    // Heights y and slopes u along the light's travel toward -z, u > 0 rising toward +y.
    double y = 1.0;
    double u = 1.0 / distance;
    while (i > 0) {
        const LensElement& e = elements[--i];
        if (!surface(i)) continue;
        y += u * (z - static_cast<double>(e.vertexZ));
        z = e.vertexZ;
        std::size_t behind = i;
        while (behind > 0 && !surface(behind - 1)) --behind;
        const double n = e.refractiveIndex;
        const double nNext = behind > 0 ? elements[behind - 1].refractiveIndex : 1.0;
        const double curvature = AsphereCurvature(e.radius) + 2.0 * e.asphere.terms[0];
        u = (n * u - y * (nNext - n) * curvature) / nNext;
    }
    const double z0 = z + y / u;
    if (!std::isfinite(z0)) return false;
    imageZ = z0;
    return true;
}
