/*
 * Turns a parsed lens file into a LensPrescription in mm and refuses what it does not support.
 * CheckFile looks at the file as a whole and finds the scale, which CheckSurfaces then needs for
 * its limits; only when both pass does Surface convert each lens surface. The later steps rely on
 * these checks for a nonzero scale and at least three surfaces. The result is built in a local
 * record and handed over at the end, but notes may already have gained entries when a later check
 * fails.
 */
#include "zmx/zmx_prescription.h"

#include <cmath>
#include <cstddef>

#include "lens/asphere.h"
#include "zmx/conversion_text.h"
#include "zmx/lens_rows.h"

namespace {

// Lengths beyond this (10 km) are not a camera lens; they are refused rather than carried into
// single-precision rows.
constexpr double kLongestLength = 1e7;
// A radius below a micrometre is no lens surface.
constexpr double kStrongestCurvature = 1e3;
// Objects farther than this (in mm) are at infinity for the paraxial sizing.
constexpr double kFarthestObject = 1e10;

// scale is the number of mm in one file unit: lengths are multiplied by it and curvatures divided
// by it. An unknown unit leaves it unset.
bool UnitScale(const std::string& unit, double& scale) {
    const std::string u = Upper(unit);
    if (u == "MM") {
        scale = 1.0;
    } else if (u == "CM") {
        scale = 10.0;
    } else if (u == "IN") {
        scale = 25.4;
    } else if (u == "METER" || u == "M") {
        scale = 1000.0;
    } else {
        return false;
    }
    return true;
}

bool Fail(std::string& why, const std::string& what) {
    why = what;
    return false;
}

bool CheckFile(const ZmxFile& file, LensPrescription& lens, ConversionNotes& notes,
               std::string& why) {
    if (Upper(file.mode) != "SEQ") {
        return Fail(why, "MODE " + Shown(file.mode) +
                             ": only sequential files are supported, not non-sequential ones");
    }
    if (!UnitScale(file.unit, lens.scale)) {
        return Fail(why, "UNIT " + Shown(file.unit) + " is not supported (MM, CM, IN or METER)");
    }
    // Object, one lens surface and image make three. This also makes the first and last entries
    // distinct, so the loops from 1 to the image index run at least once.
    if (file.surfaces.size() < 3) {
        return Fail(why, "no lens surface between the object (SURF 0) and the image surface");
    }
    if (!IsAir(file.surfaces[0].glass)) {
        return Fail(why, "SURF 0: an object in glass (" + Shown(file.surfaces[0].glass) +
                             ") is not supported; the object side must be air");
    }
    if (file.configurations > 1) {
        notes.approximations.push_back(
            Printf("configurations: the file has %d; configuration %d, whose "
                   "values its surfaces hold, is taken",
                   file.configurations, file.storedConfiguration));
    }
    return true;
}

// The checks run surface by surface, so that the message names the first surface that cannot
// be taken. Writes the stop's index in file.surfaces, 0 when the file marks none.
bool CheckSurfaces(const ZmxFile& file, double scale, std::size_t& stop, std::string& why) {
    // The loop covers only the surfaces between object and image, so the TYPE and lengths of those
    // two are not checked here.
    const std::size_t image = file.surfaces.size() - 1;
    // 0 can stand for "none" because it is the object's index and the loop starts at 1.
    stop = 0;
    for (std::size_t k = 1; k < image; ++k) {
        const ZmxSurface& s = file.surfaces[k];
        const std::string name = SurfaceName(s.number);
        const std::string type = Upper(s.type);
        if (type == "COORDBRK") {
            return Fail(why, name +
                                 ": a coordinate break (TYPE COORDBRK): tilted and decentred "
                                 "surfaces are not supported");
        }
        if (type == "TOROIDAL" || type == "BICONICX" || type == "BICONIC") {
            return Fail(why, name + ": a toroidal surface (TYPE " + Shown(s.type) +
                                 ") is not rotationally symmetric: not supported");
        }
        if (type == "CYLINDER" || type == "CYLINDRICAL") {
            return Fail(why, name + ": a cylindrical surface (TYPE " + Shown(s.type) +
                                 ") is not rotationally symmetric: not supported");
        }
        if (type == "GRATING" || type == "DGRATING" || type == "EGRATING") {
            return Fail(why, name + ": a grating (TYPE " + Shown(s.type) + ") is not supported");
        }
        if (type == "NONSEQCO") {
            return Fail(why,
                        name + ": a non-sequential component (TYPE NONSEQCO) is not supported");
        }
        // Refuses every type not named above; the earlier branches only give a more exact message.
        if (type != "STANDARD" && type != "EVENASPH") {
            return Fail(why, name + ": TYPE " + Shown(s.type) +
                                 " is not supported (only STANDARD spheres and EVENASPH)");
        }
        if (s.tiltedOrDecentred) {
            return Fail(why, name + ": tilted or decentred (SCBD): not supported");
        }
        if (Upper(s.glass) == "MIRROR") {
            return Fail(why, name + ": a mirror (GLAS MIRROR): mirrors are not supported");
        }
        if (s.infiniteThickness) {
            return Fail(why, name + ": DISZ INFINITY inside the lens is not supported");
        }
        // The limit applies to the size in mm, so a negative distance may pass: 20000 in metres is
        // 2e7 mm and is refused.
        if (std::fabs(s.thickness * scale) > kLongestLength) {
            return Fail(why, name + ": DISZ " + Num(s.thickness) + " is out of range");
        }
        // Curvature is per file unit, hence the division: CURV 2000 in metres is 2 per mm, a
        // radius of 0.5 mm, and passes.
        if (std::fabs(s.curvature) / scale > kStrongestCurvature) {
            return Fail(why, name + ": CURV " + Num(s.curvature) + " is out of range");
        }
        if (s.hasSemiDiameter &&
            (s.semiDiameter < 0.0 || s.semiDiameter * scale > kLongestLength)) {
            return Fail(why, name + ": DIAM " + Num(s.semiDiameter) + " is out of range");
        }
        if (s.isStop) {
            if (stop != 0) {
                return Fail(why, "two STOP surfaces (" + std::to_string(stop) + " and " +
                                     std::to_string(k) + ")");
            }
            stop = k;
        }
    }
    // Checked after the loop, so a lens surface that cannot be taken is reported before a
    // misplaced stop.
    if (file.surfaces[0].isStop) {
        return Fail(why, "SURF 0: the object surface cannot be the stop");
    }
    if (file.surfaces[image].isStop) {
        return Fail(why, SurfaceName(file.surfaces[image].number) +
                             ": the image surface cannot be the stop");
    }
    return true;
}

// Copies the glass fields as stored, without judging them; the image surface's glass goes through
// here too.
PrescribedGlass GlassOf(const ZmxSurface& s) {
    PrescribedGlass g;
    g.name = s.glass;
    g.model = s.modelGlass;
    g.hasIndex = s.glassHasIndex;
    g.index = s.glassIndex;
    g.abbe = s.glassAbbe;
    return g;
}

// The surface in mm: the base sphere of CURV, an even asphere's terms with a coefficient of
// r^(2i) scaled by unit^(1 - 2i) (with r and the sag both in units of u mm), k unchanged.
PrescribedSurface Surface(const ZmxSurface& s, double scale) {
    PrescribedSurface p;
    p.number = s.number;
    // Testing for zero first avoids a division by zero. A radius longer than kFlatRadius, of
    // either sign, becomes kFlatRadius itself. In cm, CURV 0.02 gives 10 / 0.02 = 500 mm.
    p.radius = s.curvature == 0.0 || std::fabs(scale / s.curvature) > kFlatRadius
                   ? kFlatRadius
                   : scale / s.curvature;
    p.evenAsphere = Upper(s.type) == "EVENASPH";
    // The curvature paraxial rays see: an even asphere's r^2 term bends them too.
    double curvature = s.curvature;
    // Near the axis a sphere's sag is c r^2 / 2, so a term a r^2 adds 2a to the curvature: CURV
    // 0.02 with PARM 1 of 0.001 gives 0.022. Only p.curvature includes this; p.radius stays that
    // of the base sphere. Both parts are still in the file's unit and are scaled together below.
    if (p.evenAsphere) {
        if (const auto r2 = s.parameters.find(1); r2 != s.parameters.end()) {
            curvature += 2.0 * r2->second;
        }
    }
    p.curvature = curvature / scale;
    p.thickness = s.thickness * scale;
    p.glass = GlassOf(s);
    // A DIAM of zero is treated like a missing one: both give 0.0.
    p.semiDiameter = s.hasSemiDiameter && s.semiDiameter > 0.0 ? s.semiDiameter * scale : 0.0;
    p.conic = s.conic;
    if (p.evenAsphere) {
        for (const auto& [i, value] : s.parameters) {
            if (i < 1 || i > Asphere::kTermCount || value == 0.0) continue;
            p.termsAsWritten[i] = value;
            // In cm, the r^4 term (i = 2) is multiplied by 10^(1 - 4) = 0.001, so 0.5 becomes
            // 0.0005. The unscaled value is kept beside it in termsAsWritten.
            p.terms[i] = value * std::pow(scale, 1.0 - 2.0 * i);
        }
    }
    return p;
}

}  // namespace

bool ReadZmxPrescription(const ZmxFile& file, LensPrescription& lens, ConversionNotes& notes,
                         std::string& why) {
    LensPrescription read;
    if (!CheckFile(file, read, notes, why)) return false;
    const double scale = read.scale;
    std::size_t stop = 0;
    if (!CheckSurfaces(file, scale, stop, why)) return false;
    // Surface 1 exists because CheckFile requires three surfaces.
    if (stop == 0) {
        stop = 1;
        notes.approximations.push_back(
            "stop: the file marks none (no STOP); surface 1 is taken as the stop, "
            "as the format does by default");
    }
    // The negated comparison refuses NaN as well as negative values. Zero passes, but further down
    // it sets no diameter; FNUM and OBNA of zero are treated the same way.
    if (file.hasEntrancePupil && (!(file.entrancePupilDiameter >= 0.0) ||
                                  file.entrancePupilDiameter * scale > kLongestLength)) {
        return Fail(why, "ENPD " + Num(file.entrancePupilDiameter) + " is out of range");
    }
    // An f-number is a ratio, as is the numerical aperture below, so neither is scaled.
    if (file.hasFNumber && !(file.fNumber >= 0.0 && file.fNumber < 1e6)) {
        return Fail(why, "FNUM " + Num(file.fNumber) + " is out of range");
    }
    if (file.hasObjectNA && !(file.objectNA >= 0.0 && file.objectNA < 1.0)) {
        return Fail(why, "OBNA " + Num(file.objectNA) +
                             " is out of range (a numerical aperture in air is below 1)");
    }

    read.name = file.name;
    read.notes = file.notes;
    read.unit = file.unit;
    const ZmxSurface& object = file.surfaces[0];
    read.objectAtInfinity =
        object.infiniteThickness || std::fabs(object.thickness * scale) > kFarthestObject;
    // An object marked infinite gets distance 0.0, so objectAtInfinity must be tested before this
    // value is used.
    read.objectDistance = object.infiniteThickness ? 0.0 : object.thickness * scale;
    const std::size_t image = file.surfaces.size() - 1;
    for (std::size_t k = 1; k < image; ++k) {
        read.surfaces.push_back(Surface(file.surfaces[k], scale));
        // Compares with the chosen index rather than copying the file's flag, so that a stop taken
        // by default is marked too and exactly one surface carries it.
        read.surfaces.back().isStop = k == stop;
    }
    // The image surface is not among read.surfaces; only its number and glass are kept.
    read.imageSurface = file.surfaces[image].number;
    read.imageGlass = GlassOf(file.surfaces[image]);
    read.catalogues = file.catalogues;

    // True for ENPD 0 as well, although no diameter is set in that case.
    read.namesEntrancePupil = file.hasEntrancePupil;
    if (file.hasEntrancePupil && file.entrancePupilDiameter > 0.0) {
        read.entrancePupilDiameter = file.entrancePupilDiameter * scale;
        read.entrancePupilText = "ENPD " + Num(file.entrancePupilDiameter);
    }
    if (file.hasFNumber && file.fNumber > 0.0) read.fNumber = file.fNumber;
    if (file.hasObjectNA && file.objectNA > 0.0) read.objectNA = file.objectNA;

    // The largest field of those the file counts, by its distance from the axis.
    double field = 0.0;
    // Fills the shorter list with zeros, so a file with only YFLN still gives complete points.
    auto value = [](const std::vector<double>& values, std::size_t i) {
        return i < values.size() ? values[i] : 0.0;
    };
    std::size_t count = std::max(file.xFields.size(), file.yFields.size());
    // Values beyond the file's count are ignored: with YFLN 0 10 14 20 and a count of 3, the
    // largest field is 14. A count of 0 or -1 sets no limit.
    if (file.fieldCount > 0) count = std::min(count, static_cast<std::size_t>(file.fieldCount));
    for (std::size_t i = 0; i < count; ++i) {
        // The distance combines both axes: x = 3 and y = 4 give 5.
        field = std::max(field, std::hypot(value(file.xFields, i), value(file.yFields, i)));
    }
    // Heights are lengths and are scaled to mm; angles are taken as they stand.
    switch (file.fieldType) {
        case 0:
        case 4:  // read as an angle, as the real files show it
            read.fieldKind = LensPrescription::Field::Angle;
            read.largestField = field;
            break;
        case 1:
            read.fieldKind = LensPrescription::Field::ObjectHeight;
            read.largestField = field * scale;
            break;
        case 2:
            read.fieldKind = LensPrescription::Field::ParaxialImageHeight;
            read.largestField = field * scale;
            break;
        case 3:
            read.fieldKind = LensPrescription::Field::RealImageHeight;
            read.largestField = field * scale;
            break;
        // An unknown field type is no failure here: its kind and a description are passed on in
        // the prescription, with the value unscaled.
        default:
            read.fieldKind = LensPrescription::Field::Unsupported;
            read.largestField = field;
            read.unsupportedField = "field type " + std::to_string(file.fieldType) + " (FTYP)";
    }
    lens = std::move(read);
    return true;
}
