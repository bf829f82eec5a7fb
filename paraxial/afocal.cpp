#include "paraxial/afocal.h"

#include <cmath>
#include <limits>

double ParaxialLensFocalLength(const LensSystem& lens) {
    // The list runs from the image side: the ray enters there, travelling toward +z, and each
    // element's refractiveIndex is the medium it enters. A radius r, centre at vertexZ - r, is
    // a curvature of -1/r for that direction of travel.
    double y = 1.0;
    double nu = 0.0;
    double n = 1.0;
    const std::vector<LensElement>& elements = lens.elements;
    for (std::size_t k = 0; k < elements.size(); ++k) {
        const LensElement& e = elements[k];
        if (!e.isStop) {
            const double curvature =
                AsphereCurvature(e.radius) + 2.0 * static_cast<double>(e.asphere.terms[0]);
            nu -= y * (e.refractiveIndex - n) * -curvature;
            n = e.refractiveIndex;
        }
        if (k + 1 < elements.size()) {
            y += nu / n * (static_cast<double>(elements[k + 1].vertexZ) - e.vertexZ);
        }
    }
    return nu == 0.0 ? std::numeric_limits<double>::infinity() : -1.0 / nu;
}

bool IsAfocal(const LensSystem& lens) {
    const double cardinal =
        static_cast<double>(lens.rearPrincipalZ) - static_cast<double>(lens.rearFocalZ);
    return !(std::fabs(cardinal) <= kAfocalFocalLength) ||
           !(std::fabs(ParaxialLensFocalLength(lens)) <= kAfocalFocalLength);
}
