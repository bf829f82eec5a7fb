#pragma once

#include <cstddef>
#include <vector>

#include "lens/asphere.h"
#include "lens/lens_system.h"

// The lens as the analyses trace it: a read-only copy of its rows in double precision, in the
// order in which light travelling one way meets them, each with the media on both of its sides
// for that way. Built from a `const LensSystem&`, which it never changes (no reversal, no
// switching of elements), so the analyses trace in double without touching the shared lens.

// Which way light crosses the lens.
enum class LightTravel {
    FromObjectSide,  // toward −z: the front row first, as light from the object meets the lens
    FromImageSide,   // toward +z: the rear row first, as a ray traced back from the film does
};

// One row of the lens, a refracting surface or the aperture stop, as a ray travelling the
// sequence's way meets it. Lengths in mm; the axis is z, the object side +z.
struct SequenceSurface {
    int row = 0;           // the lens file's row, 1 at the front, the stop's row included
    bool isStop = false;   // the aperture stop: a flat round opening at vertexZ
    double vertexZ = 0.0;  // axial position of the vertex (of the stop's plane)
    // Signed radius of curvature as in the file (centre at vertexZ − radius, so positive bulges
    // toward the object); 0 for the stop and for a flat base under asphere terms.
    double radius = 0.0;
    double curvature = 0.0;    // 1 / radius; 0 where radius is 0
    bool aspheric = false;     // traced by the asphere's solution (asphere not its base sphere)
    AsphereD asphere;          // conic and polynomial terms, sag along the light toward −z
    double aperture = 0.0;     // clear diameter; the stop's opening
    double indexBefore = 1.0;  // medium the ray arrives in
    double indexAfter = 1.0;   // medium it goes on in; the stop's own medium on both sides
};

// The paraxial image of the stop seen from where the sequence's light comes from: the entrance
// pupil from the object side, the exit pupil from the image side. A stop point (x, y) is seen at
// (magnification·x, magnification·y, z). `finite` is false when the image lies at infinity (the
// rows before the stop are afocal for it) or there is no stop; z and magnification are then NaN.
struct ParaxialPupil {
    bool finite = false;
    double z = 0.0;
    double magnification = 0.0;
};

class LensSequence {
public:
    LensSequence() = default;
    LensSequence(const LensSystem& lens, LightTravel travel) { Assign(lens, travel); }

    // Rebuilds the sequence from the lens, whose element list must be in its stored order (the
    // image side first, as every LensSystem operation leaves it). Every element is taken,
    // whatever its `enabled` flag: the sequence is the lens as loaded, and a group of it is
    // traced by a range of positions (SkewTraceOptions). The media come from the elements'
    // indices (behind the rear row lies air). Keeps its storage, so rebuilding every frame
    // allocates nothing once it has held as many rows.
    void Assign(const LensSystem& lens, LightTravel travel);

    LightTravel Travel() const { return travel_; }
    // −1 when the light travels toward −z (from the object side), +1 toward +z.
    double TravelSign() const { return travel_ == LightTravel::FromObjectSide ? -1.0 : 1.0; }

    std::size_t size() const { return surfaces_.size(); }
    bool empty() const { return surfaces_.empty(); }
    const SequenceSurface& operator[](std::size_t i) const { return surfaces_[i]; }
    const SequenceSurface* begin() const { return surfaces_.data(); }
    const SequenceSurface* end() const { return surfaces_.data() + surfaces_.size(); }

    // The position in the sequence of the stop (the first row flagged as one), or -1.
    int StopIndex() const { return stopIndex_; }

    // The stop seen through the rows before it, by a paraxial trace from its centre.
    const ParaxialPupil& Pupil() const { return pupil_; }

    // The largest clear diameter of all rows, the stop's included; 0 when empty.
    double MaxAperture() const { return maxAperture_; }

    // True when `other` holds the same rows, every field equal, for the same way of travel: an
    // analysis of one traces exactly as of the other (for keeping results while the lens does
    // not change).
    bool SameAs(const LensSequence& other) const;

private:
    void FindPupil();

    std::vector<SequenceSurface> surfaces_;
    LightTravel travel_ = LightTravel::FromObjectSide;
    int stopIndex_ = -1;
    ParaxialPupil pupil_;
    double maxAperture_ = 0.0;
};
