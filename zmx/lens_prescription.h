#pragma once

#include <map>
#include <string>
#include <vector>

// A rotationally symmetric lens as a lens-design file describes it, read out of the file's own
// keywords and scaled to mm. The stages of a conversion after the first (glasses, stop, clear
// apertures, rows) work on this and know no file format: a reader of another format fills it
// and reuses them.

// The medium behind a surface, as the file names it.
struct PrescribedGlass {
    std::string name;       // as written; empty for air
    bool model = false;     // a model glass: the file itself gives its nd
    bool hasIndex = false;  // the file stores an nd and a Vd with the name
    double index = 0.0;     // nd as stored (0, or a placeholder, for a catalogue glass)
    double abbe = 0.0;      // Vd as stored
};

// One surface between the object and the image, lengths in mm.
struct PrescribedSurface {
    int number = 0;             // as the file numbers it, for messages
    double radius = 0.0;        // of its base sphere; 1e8 for a plane
    double curvature = 0.0;     // paraxial: 1/radius and twice an r^2 term, in 1/mm
    double thickness = 0.0;     // to the next surface
    PrescribedGlass glass;      // the medium behind it
    double semiDiameter = 0.0;  // its clear semi-diameter; 0 where the file gives none
    bool isStop = false;
    // Aspheric terms: the conic constant and the coefficients of r^(2i) by i (1 the r^2 term,
    // 2 r^4, ... 8 r^16), as the file writes them and in mm. An even asphere may have both; a
    // conic surface only the conic.
    bool evenAsphere = false;
    double conic = 0.0;
    std::map<int, double> termsAsWritten;
    std::map<int, double> terms;
};

// The lens, object side first.
struct LensPrescription {
    std::string name;                // the lens's name, as the file gives it
    std::vector<std::string> notes;  // the file's notes on it
    std::string unit;                // the file's length unit, as written, for the header
    double scale = 1.0;              // its length in mm
    bool objectAtInfinity = true;
    double objectDistance = 0.0;  // from the object to the first surface, when finite
    std::vector<PrescribedSurface> surfaces;
    int imageSurface = 0;                 // the image surface's number
    PrescribedGlass imageGlass;           // a medium the file names behind the image surface
    std::vector<std::string> catalogues;  // glass catalogues in order of preference
    // The design's aperture: an entrance pupil diameter (mm) and an f-number where the file
    // gives them (0 where not), each as written for the header; with neither, the stop's own
    // semi-diameter sets it.
    double entrancePupilDiameter = 0.0;
    std::string entrancePupilText;  // "ENPD 8.33333"
    double fNumber = 0.0;
    bool namesEntrancePupil = false;  // the file gives ENPD at all (0 included)
    double objectNA = 0.0;            // the object-space numerical aperture; 0 where not given
    // The largest field: an angle in degrees, an object height or an image height in mm.
    enum class Field { Angle, ObjectHeight, ParaxialImageHeight, RealImageHeight, Unsupported };
    Field fieldKind = Field::Angle;
    double largestField = 0.0;     // 0 for an axial field only
    std::string unsupportedField;  // what the file gives when fieldKind is Unsupported
};

// What the stages say for the header of the converted lens, in the order they say it.
struct ConversionNotes {
    std::vector<std::string> glasses;  // one per surface in glass: where its index came from
    // One per glass row, after the stop is placed: where its dispersion came from (the row's
    // glass or abbe line), or why it has none; and the rows that have none.
    std::vector<std::string> dispersion;
    std::vector<int> dispersionMissing;
    std::string stop;  // where the stop row was placed
    std::vector<std::string> aspheres;
    std::string apertures;                    // where the clear apertures came from
    std::vector<std::string> approximations;  // each step that changed what the file says
    bool reducedSized = false;                // a sized aperture was reduced
    double focalLength = 0.0;                 // paraxial, of the converted rows
    double fNumber = 0.0;                     // 0 when the file gives no aperture
    std::string fNumberFrom;
};
