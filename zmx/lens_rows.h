#pragma once

#include <map>
#include <string>
#include <vector>

// One row of a lens description file (lengths in mm), object side first, with what a
// conversion knows about where it came from.
struct LensRow {
    double radius = 0.0;     // 0 for the stop; 1e8 for a plane
    double thickness = 0.0;  // to the next row
    double index = 1.0;      // of the medium behind the row; 0 for the stop
    double aperture = 0.0;   // clear diameter; 0 while still to be sized
    bool isStop = false;
    bool padding = false;  // a flat air row added so that the loader has five rows
    int surface = -1;      // the .zmx surface it came from; -1 for added rows
    // The surface's aspheric description as the file gives it, in mm, kept for a lens model
    // that holds aspheres: the radius of CURV's own sphere (radius above may have an r^2 term
    // folded in), the conic constant, and the coefficients of r^(2i) by i.
    bool aspheric = false;
    double baseRadius = 0.0;
    double conic = 0.0;
    std::map<int, double> asphericTerms;
};

// The radius a lens file gives a plane.
constexpr double kFlatRadius = 1e8;

// The rows of a lens description file, read by the loader's rules (whitespace-separated tokens,
// four a row, a lone "#" where a row begins commenting out its line, numbers as atof reads
// them). False when the file cannot be read or a row is four zeros.
bool ReadLensRows(const std::string& path, std::vector<LensRow>& rows);

// The shortest decimal form that reads back as the same single-precision value, as the loader
// stores it (12.5, 1e+08, 0.000123).
std::string FloatText(double value);
