#pragma once

#include <string>

// Two comment lines of a lens file that keep what a lens-design file says of the conditions the
// lens was designed for, so that a lens converted from one can be written back with them:
//
//   # object distance: 500      (mm from the object to the first row; none: at infinity)
//   # aperture: ENPD 10         (the entrance pupil's diameter in mm; or FNUM 2.8, the
//                                f-number; or OBNA 0.1, the object-space numerical aperture)
//
// They are comments: the loader takes nothing from them. A line of that start that does not
// read as a number (or a kind and a number) is free text, as before.

struct DesignConditions {
    bool hasObjectDistance = false;
    double objectDistance = 0.0;
    enum class Aperture { None, EntrancePupilDiameter, FNumber, ObjectNA };
    Aperture aperture = Aperture::None;
    double apertureValue = 0.0;
};

// Reads the text of a comment line (what follows its "#") into design, a line of each kind
// taken the first time only. True when the line is one of the two.
bool ReadDesignLine(const std::string& comment, DesignConditions& design);

// The keyword of an aperture kind as the lines write it (ENPD, FNUM, OBNA); "" for None.
const char* DesignApertureKeyword(DesignConditions::Aperture aperture);
