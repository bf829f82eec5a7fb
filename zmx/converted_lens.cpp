/*
 * Turns placed and sized rows into the final lens and its text. WriteConvertedLens first pads a
 * short lens to five rows, then checks that the values survive rounding to single precision, and
 * only then copies the rows and builds the header. The stages share the placed rows and the notes:
 * padding changes both, and the header reports what the notes have gathered by then. LensText is a
 * separate step that needs only the finished ConvertedLens, and writes the header, the per-row
 * lines and the number table in that order.
 */
#include "zmx/converted_lens.h"

#include <algorithm>
#include <cmath>

#include "lens/asphere_line.h"
#include "lens/design_lines.h"
#include "lens/glass_line.h"
#include "lens/padding_line.h"
#include "zmx/conversion_text.h"
#include "zmx/paraxial_rows.h"

namespace {

// Lengths beyond this (10 km) are not a camera lens.
constexpr double kLongestLength = 1e7;

// Flat air rows at the film side, between the last surface's rim and the rear focal point, so
// that the loader finds its five rows; they refract nothing and block nothing.
// They are placed from the rows as the lens file holds them, in single precision, so that the
// lens written back as .zmx and converted again is padded exactly the same.
void Pad(PlacedLens& placed, ConversionNotes& notes) {
    // Works on the caller's rows in place and needs at least one, since the last row is read
    // below. With five or more it changes nothing, so a second call adds no further padding.
    std::vector<LensRow>& rows = placed.rows;
    if (rows.size() >= 5) return;
    const std::size_t missing = 5 - rows.size();
    // The rounded copy serves only to measure positions; the rows in placed keep their double
    // values, apart from the last one's thickness.
    std::vector<LensRow> held = rows;
    for (LensRow& r : held) {
        r.radius = static_cast<float>(r.radius);
        r.thickness = static_cast<float>(r.thickness);
        r.index = static_cast<float>(r.index);
        r.aperture = static_cast<float>(r.aperture);
        r.conic = static_cast<float>(r.conic);
        for (auto& term : r.asphericTerms) term.second = static_cast<float>(term.second);
    }
    const LensRow last = held.back();
    double rim = 0.0;
    // Distances here count from the last surface's vertex. A rim that bends toward the film has a
    // positive sag, and the padding must start beyond it; a rim that bends the other way, or a
    // stop, counts as 0.
    if (!last.isStop) rim = std::max(0.0, RowSag(last, last.aperture / 2.0));
    const double backFocus = ParaxialBackFocus(held);
    double widest = 0.0;
    for (const LensRow& r : rows) widest = std::max(widest, r.aperture);
    std::vector<double> at;
    for (std::size_t k = 1; k <= missing; ++k) {
        // The rows share the first half of the way from the rim to the focus. With two missing,
        // the rim at 0 and the focus at 30 mm, they stand at 30 * 0.5 * 1/3 = 5 mm and 30 * 0.5 *
        // 2/3 = 10 mm.
        if (std::isfinite(backFocus) && backFocus > rim && backFocus - rim < kLongestLength) {
            at.push_back(rim + (backFocus - rim) * 0.5 * static_cast<double>(k) /
                                   static_cast<double>(missing + 1));
        } else {
            // With no usable focus beyond the rim, fixed half-millimetre steps do instead: two
            // missing rows stand 0.5 and 1 mm past the rim.
            at.push_back(rim + 0.5 * static_cast<double>(k));
        }
    }
    // Kept before the last row's thickness is overwritten, because the final padding row needs it
    // to make up the original distance.
    const double fileGap = last.thickness;
    rows.back().thickness = at[0];
    for (std::size_t k = 0; k < missing; ++k) {
        LensRow pad;
        pad.radius = kFlatRadius;
        pad.index = 1.0;
        pad.aperture = widest;
        pad.padding = true;
        // Positions become gaps, and the last gap takes what remains, so the total to the film
        // stays as it was: for rows at 5 and 10 mm in a gap of 40, the thicknesses are 5, 5 and
        // 30.
        pad.thickness = k + 1 < missing ? at[k + 1] - at[k] : fileGap - at[k];
        rows.push_back(pad);
        // sized runs parallel to rows, so each added row needs its entry; false because its
        // aperture was not sized from the rays.
        placed.sized.push_back(false);
    }
    notes.approximations.push_back(
        Printf("padding: %zu flat air row%s added at the film side, %s mm "
               "behind the last surface (the loader needs five rows); they "
               "refract nothing and are as wide as the widest surface",
               missing, missing == 1 ? "" : "s", Num(at[0]).c_str()));
}

// The loader reads single-precision values and takes a row of four zeros for the end of a
// broken file: a stop of no size at no distance, after rounding, cannot be written.
bool CheckWritable(const std::vector<LensRow>& rows, std::string& why) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const LensRow& r = rows[i];
        for (double value : {r.radius, r.thickness, r.index, r.aperture}) {
            // Tested after the cast, since a finite double can still be too large for a float:
            // 1e39 becomes infinite.
            if (!std::isfinite(static_cast<float>(value))) {
                why = Printf(
                    "row %zu (surface %d): a value beyond the range of a lens "
                    "file (the file's numbers are out of range)",
                    i + 1, r.surface);
                return false;
            }
        }
        // All four must round to 0 together; a stop has radius and index 0 anyway, so a nonzero
        // thickness or diameter is enough to keep its row distinct from the loader's end mark.
        if (static_cast<float>(r.radius) == 0.0f && static_cast<float>(r.thickness) == 0.0f &&
            static_cast<float>(r.index) == 0.0f && static_cast<float>(r.aperture) == 0.0f) {
            why = Printf("row %zu (surface %d): the stop's diameter rounds to 0", i + 1, r.surface);
            return false;
        }
    }
    return true;
}

// The design's object distance and aperture as the lens file keeps them (lens/design_lines.h),
// in mm: lines the export reads back.
void DesignLines(const LensPrescription& lens, const PlacedLens& placed,
                 std::vector<std::string>& h) {
    if (!placed.objectAtInfinity && placed.objectDistance > 0.0) {
        h.push_back("object distance: " + FloatText(placed.objectDistance));
    }
    using Aperture = DesignConditions::Aperture;
    // At most one aperture line is written, in the order of preference SizeApertures uses: pupil
    // diameter, then f-number, then object NA. A file that gives none of them gets no line.
    if (lens.entrancePupilDiameter > 0.0) {
        h.push_back(std::string("aperture: ") +
                    DesignApertureKeyword(Aperture::EntrancePupilDiameter) + " " +
                    FloatText(lens.entrancePupilDiameter));
    } else if (lens.fNumber > 0.0) {
        h.push_back(std::string("aperture: ") + DesignApertureKeyword(Aperture::FNumber) + " " +
                    FloatText(lens.fNumber));
    } else if (lens.objectNA > 0.0) {
        h.push_back(std::string("aperture: ") + DesignApertureKeyword(Aperture::ObjectNA) + " " +
                    FloatText(lens.objectNA));
    }
}

std::vector<std::string> Header(const LensPrescription& lens, const std::string& origin,
                                const PlacedLens& placed, const ConversionNotes& notes) {
    std::vector<std::string> h;
    h.push_back(origin);
    // Each entry becomes one comment line in LensText, so names and notes from the file pass
    // through Clean; a line break left in them would end the comment and put the rest among the
    // numbers.
    if (!lens.name.empty()) h.push_back("NAME: " + Clean(lens.name));
    for (const std::string& note : lens.notes) h.push_back("NOTE: " + Clean(note));
    h.push_back("unit: " + Clean(lens.unit) +
                (lens.scale == 1.0 ? ", lengths as in the file"
                                   : ", every length multiplied by " + Num(lens.scale) + " to mm"));
    DesignLines(lens, placed, h);
    h.push_back("indices at the d-line (587.6 nm), of the medium behind each surface:");
    if (notes.glasses.empty()) h.push_back("  all air: the file names no glass");
    for (const std::string& g : notes.glasses) h.push_back("  " + g);
    if (!notes.dispersion.empty()) {
        h.push_back("dispersion of each glass row, in its glass or abbe line:");
        for (const std::string& d : notes.dispersion) h.push_back("  " + d);
    }
    if (!notes.dispersionMissing.empty()) {
        // Joins the row numbers with commas: rows 2 and 5 give "2, 5; no dispersion is known for
        // them".
        std::string rows;
        for (int row : notes.dispersionMissing) {
            rows += (rows.empty() ? "" : ", ") + std::to_string(row);
        }
        h.push_back("dispersion missing: " + rows + "; no dispersion is known for " +
                    (notes.dispersionMissing.size() == 1 ? "it" : "them") + " (see above)");
    }
    if (!notes.stop.empty()) h.push_back(notes.stop);
    for (const std::string& a : notes.aspheres) h.push_back("aspheric surface: " + a);
    h.push_back(notes.apertures);
    for (const std::string& n : notes.approximations) h.push_back("approximation: " + n);
    if (notes.reducedSized) {
        h.push_back(
            "approximation: sized clear apertures were reduced, so the file's full "
            "beam does not pass them all: the smallest f-number the program finds "
            "is above the f-number line");
    }
    h.push_back("focal length: " + Num(notes.focalLength));
    // Both lines are left out together when no positive, finite f-number was found.
    if (notes.fNumber > 0.0 && std::isfinite(notes.fNumber)) {
        h.push_back("f-number: " + Num(notes.fNumber));
        h.push_back("f-number from: " + notes.fNumberFrom);
    }
    h.push_back("focal length and f-number computed paraxially from the converted rows");
    h.push_back("units mm; flat surfaces written as radius 1e8; stop row = radius 0, index 0");
    return h;
}

}  // namespace

bool WriteConvertedLens(const LensPrescription& lens, const std::string& origin, PlacedLens& placed,
                        ConversionNotes& notes, ConvertedLens& converted, std::string& why) {
    // Padding has to come first: the check must see the added rows, and the header must include
    // the padding note. On failure converted is left untouched, but placed and notes already hold
    // the padding.
    Pad(placed, notes);
    if (!CheckWritable(placed.rows, why)) return false;
    converted.rows = placed.rows;
    converted.header = Header(lens, origin, placed, notes);
    return true;
}

std::string LensText(const ConvertedLens& lens) {
    std::string text;
    for (const std::string& line : lens.header) text += "# " + line + "\n";
    std::vector<long> padding;
    for (std::size_t i = 0; i < lens.rows.size(); ++i) {
        const LensRow& row = lens.rows[i];
        // Rows are numbered from 1, in the order of the table below, so the asphere, glass, abbe
        // and padding lines refer to the right row.
        const long number = static_cast<long>(i + 1);
        text += FormatAsphereLines(number, RowAsphere(row));
        // The glass pointer is followed only for a Glass source, which must therefore have it set.
        // A row whose source is neither Glass nor Abbe gets no dispersion line.
        if (row.dispersion.source == MediumDispersion::Source::Glass) {
            text += FormatGlassLine(number, *row.dispersion.glass);
        } else if (row.dispersion.source == MediumDispersion::Source::Abbe) {
            text += FormatAbbeLine(number, row.dispersion.model.vd);
        }
        if (row.padding) padding.push_back(number);
    }
    text += FormatPaddingLine(padding);
    text += "# radius        thickness      index          aperture\n";
    for (const LensRow& r : lens.rows) {
        // The widths only align the columns; a longer number is not cut, and the blank after each
        // field still separates it from the next.
        text += Printf("%-14s %-14s %-14s %s\n", FloatText(r.radius).c_str(),
                       FloatText(r.thickness).c_str(), FloatText(r.index).c_str(),
                       FloatText(r.aperture).c_str());
    }
    return text;
}
