#pragma once

#include <map>
#include <string>
#include <vector>

#include "dispersion/medium_dispersion.h"
#include "lens/asphere.h"
#include "lens/design_lines.h"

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
    // An aspheric surface (the lens file's asphere lines), in mm: radius above is its base
    // radius, conic its conic constant, asphericTerms the coefficients of r^(2i) by i (1 the r^2
    // term, 2 r^4, ... 8 r^16), the sag measured along the light as the lens file measures it.
    bool aspheric = false;
    double conic = 0.0;
    std::map<int, double> asphericTerms;
    // How the index of the medium behind the row varies with wavelength (the lens file's glass
    // and abbe lines): a table glass, an Abbe number, or unknown (air and the stop included).
    MediumDispersion dispersion;
};

// The row's asphere as the lens file holds it (single precision); a sphere for a row that is
// not aspheric.
Asphere RowAsphere(const LensRow& row);

// The radius a lens file gives a plane.
constexpr double kFlatRadius = 1e8;

// A lens description file as the .zmx export reads it: its rows, each aspheric row with its
// asphere lines' values and each padding row marked, and the design conditions its comment lines
// keep.
struct LensFileRows {
    std::vector<LensRow> rows;
    DesignConditions design;
};

// Reads the file with the loader's own reader (lens/lens_table.h) and rules. False, with the
// reason in why, when the file cannot be read whole, a row is four zeros, or a comment line the
// loader reads is malformed or cannot be applied (its own reason then: a glass line naming a
// glass the table lacks, say). Glass and abbe lines are checked but not kept.
bool ReadLensRows(const std::string& path, LensFileRows& lens, std::string& why);

// Reads lens text (the converted lens, say) the same way.
bool ReadLensRowsFromText(const std::string& text, LensFileRows& lens, std::string& why);

// The shortest decimal form that reads back as the same single-precision value, as the loader
// stores it (12.5, 1e+08, 0.000123).
std::string FloatText(double value);
