#pragma once

#include "trace/lens_sequence.h"

// The lens's first-order imaging of the focused object plane, by paraxial rays traced in double
// through a sequence from the object side: the reference the distortion is measured against.
// Lengths in mm, positions absolute z (object side +z).
struct ParaxialImaging {
    // The rear focal length, P' − F' (positive for a lens that forms a real image of a far
    // object); not a number for an afocal lens.
    double focalLength = 0.0;
    // The paraxial image of the axial object point, and the lateral magnification between the
    // object plane and that image (negative: inverted); not numbers when the image lies at
    // infinity.
    double imageZ = 0.0;
    double magnification = 0.0;
    // The image height a paraxial chief ray of object-space slope tan θ reaches, per unit tan θ:
    // |magnification| · (objectZ − entrance pupil), which is the focal length for an object at
    // infinity; not a number without an entrance pupil.
    double imageScale = 0.0;
};

// The paraxial imaging of the plane z = objectZ, which must lie in front of the lens, through
// `lens` (a sequence from the object side): y-nu rays by n'·m' = n·m + (n' − n)·c·y and
// y += m·Δz (slopes m = dy/dz, c the paraxial curvature 1/radius + 2·A2), one from the axial
// object point and one parallel to the axis. By the Lagrange invariant the magnification is
// n·m / (n'·m'), the slopes in object and image space (air on both sides).
ParaxialImaging ImagePlaneParaxially(const LensSequence& lens, double objectZ);
