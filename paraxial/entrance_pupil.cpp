// The entrance pupil: the image of the aperture stop formed by the elements in front of it, the
// counterpart of the exit pupil seen from the object side.
#include "lens/lens_system.h"
#include "paraxial/near_axis_pupil.h"

// A near-axis ray from the stop's centre, traced out through the object-side group. The group's
// cardinal points would serve too, but object-side groups of telephoto designs are nearly
// afocal, and their focal points then lie hundreds of metres away where a float keeps no useful
// digits.
bool LensSystem::ComputeEntrancePupil(Point& entrancePupil) {
    return NearAxisPupil(*this, PupilSide::Entrance, entrancePupil);
}
