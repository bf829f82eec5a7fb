#include "analysis/depth_of_field.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The object position whose image lies at imageZ: x' = F' - z' behind F', x = f·f'/x' in front
// of F (light runs toward -z, so "behind" is -z).
double ObjectOfImage(const DepthOfFieldInput& in, double imageZ) {
    const double f = in.frontFocalZ - in.frontPrincipalZ;
    const double fRear = in.rearPrincipalZ - in.rearFocalZ;
    const double xImage = in.rearFocalZ - imageZ;
    return in.frontFocalZ + f * fRear / xImage;
}

}  // namespace

DepthOfField ComputeDepthOfField(const DepthOfFieldInput& in) {
    DepthOfField dof{kNaN, kNaN, kNaN};
    const double d = std::fabs(in.exitPupilDiameter);
    const double k = in.cocMm / d;  // blur per unit of relative defocus
    const double toFilm = in.exitPupilZ - in.filmZ;
    if (!std::isfinite(k) || !(k > 0.0) || !std::isfinite(toFilm) || !(toFilm > 0.0)) return dof;

    // An image point at distance L behind the pupil blurs by D·|L - toFilm| / L on the film.
    // Nearer objects image farther back: L = toFilm / (1 - k); farther ones: toFilm / (1 + k).
    dof.nearLimit = k < 1.0 ? ObjectOfImage(in, in.exitPupilZ - toFilm / (1.0 - k))
                            : in.frontFocalZ;  // every image behind the film is sharp enough
    const double farImageZ = in.exitPupilZ - toFilm / (1.0 + k);
    // An image at or in front of F' belongs to no real object: the far limit has gone past
    // infinity.
    dof.farLimit = in.rearFocalZ - farImageZ > 0.0 ? ObjectOfImage(in, farImageZ) : kInfinity;

    // Focused at the hyperfocal distance, the far limit's image is F' itself.
    const double hyperfocalImageZ = in.exitPupilZ - (in.exitPupilZ - in.rearFocalZ) * (1.0 + k);
    dof.hyperfocal = ObjectOfImage(in, hyperfocalImageZ);
    return dof;
}
