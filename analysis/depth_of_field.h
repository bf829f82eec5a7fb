#pragma once

// Depth of field from the cone of light that converges through the exit pupil onto the film.
// All positions are absolute z in mm (object side +z); the object-space results are object
// positions, on the same axis as objectDistance.

// The first-order lens and the state the depth of field depends on.
struct DepthOfFieldInput {
    double frontFocalZ = 0.0;      // F
    double rearFocalZ = 0.0;       // F'
    double frontPrincipalZ = 0.0;  // P
    double rearPrincipalZ = 0.0;   // P'
    double exitPupilZ = 0.0;
    double exitPupilDiameter = 0.0;  // of the stop as it is sized now
    double filmZ = 0.0;              // the image of the focused object
    double cocMm = 0.03;             // the largest blur circle accepted as sharp
};

// nearLimit and farLimit bound the objects whose blur on the film stays within cocMm; farLimit
// is +infinity when every object beyond nearLimit is sharp enough. hyperfocal is the object
// position whose far limit just reaches infinity. Any of them is not a number when the input
// gives none (no pupil, no power).
struct DepthOfField {
    double nearLimit = 0.0;
    double farLimit = 0.0;
    double hyperfocal = 0.0;
};

// A point imaged at z' blurs on the film into a circle of diameter
// D·|z' - film| / (exitPupilZ - z'); setting that to cocMm gives the two limiting image
// positions, which Newton's relation x·x' = f·f' takes back into object space.
DepthOfField ComputeDepthOfField(const DepthOfFieldInput& in);
