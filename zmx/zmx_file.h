#pragma once

#include <map>
#include <string>
#include <vector>

// A sequential .zmx lens file as it is written: the header keywords that matter for a
// rotationally symmetric lens, and one record per SURF with its values in the file's unit.
// Nothing is judged here beyond the form of the lines; the conversion decides what it can take.

struct ZmxSurface {
    int number = 0;  // n of "SURF n"; 0 is the object
    std::string type = "STANDARD";
    double curvature = 0.0;          // CURV: 1/radius, 0 for a plane; positive: centre toward +z
    double thickness = 0.0;          // DISZ: distance to the next surface
    bool infiniteThickness = false;  // DISZ INFINITY
    std::string glass;               // GLAS name; empty for air
    bool modelGlass = false;         // GLAS with 1 as the field after the name: nd is in the file
    bool glassHasIndex = false;  // GLAS carries nd and Vd (the 4th and 5th fields after the name)
    double glassIndex = 0.0;     // nd as stored (may be 0 or a placeholder for a catalogue glass)
    double glassAbbe = 0.0;      // Vd as stored
    bool hasSemiDiameter = false;
    double semiDiameter = 0.0;         // DIAM (a semi-diameter)
    bool isStop = false;               // STOP
    double conic = 0.0;                // CONI
    std::map<int, double> parameters;  // PARM i v (for EVENASPH: 2 is r^4, 3 r^6, ...)
    bool tiltedOrDecentred = false;    // a coordinate-break line with a value that is not 0
};

struct ZmxFile {
    std::string name;                // NAME
    std::vector<std::string> notes;  // NOTE lines, their text
    std::string mode = "SEQ";        // MODE
    std::string unit = "MM";         // first value of UNIT
    bool hasEntrancePupil = false;
    double entrancePupilDiameter = 0.0;  // ENPD, in the file's unit
    bool hasFNumber = false;
    double fNumber = 0.0;  // FNUM: image-space f-number
    bool hasObjectNA = false;
    double objectNA = 0.0;                // OBNA: the object-space numerical aperture
    bool floatByStop = false;             // FLOA: the stop's DIAM sets the aperture
    std::vector<std::string> catalogues;  // GCAT, in order of preference
    int fieldType = 0;                    // first value of FTYP: 0 angle, 1 object height,
                                          // 2 paraxial image height, 3 real image height
    int fieldCount = -1;                  // third value of FTYP; -1 when not given
    std::vector<double> xFields;          // XFLN
    std::vector<double> yFields;          // YFLN
    int configurations = 1;               // MNUM: number of configurations
    int storedConfiguration = 1;          // MNUM: the one whose values the surfaces hold
    std::vector<ZmxSurface> surfaces;     // SURF 0 (object) .. the image surface
};

// Reads the text (UTF-8, any line ends) into file. False, with a one-line reason in why (the
// line number and what is wrong), when a line cannot be read: a number that is not a finite
// number where one is needed, surfaces out of order, a keyword given twice, no SURF 0.
bool ParseZmx(const std::string& text, ZmxFile& file, std::string& why);
