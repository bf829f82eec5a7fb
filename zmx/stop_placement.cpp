/*
 * Turns a prescription's surfaces into lens rows, giving the stop a row of its own. PlaceStop runs
 * a RowBuilder on a local result and hands it over only on success. Build walks the surfaces from
 * the object side, carrying the medium in front of each, drops flat surfaces that change nothing,
 * splits a refracting stop surface into two rows, and has KeepAsphere fill in the aspheric data.
 * The surface number stored in each row links these steps.
 */
#include "zmx/stop_placement.h"

#include <cfloat>
#include <cmath>

#include "zmx/conversion_text.h"
#include "zmx/paraxial_rows.h"

namespace {

// Holds references only, so the lens, result, notes and reason must outlive it. Notes are written
// as the rows are built, so a failed build can leave some behind.
class RowBuilder {
public:
    RowBuilder(const LensPrescription& lens, PlacedLens& placed, ConversionNotes& notes,
               std::string& why)
        : lens_(lens), placed_(placed), notes_(notes), why_(why) {}

    bool Fail(const std::string& what) {
        why_ = what;
        return false;
    }

    void AddRow(double radius, double thickness, double index, double aperture, bool isStop,
                int surface) {
        LensRow row;
        row.radius = radius;
        row.thickness = thickness;
        row.index = index;
        row.aperture = aperture;
        row.isStop = isStop;
        row.surface = surface;
        placed_.rows.push_back(row);
        // Kept in step with rows: entry k is true when row k came without an aperture.
        placed_.sized.push_back(aperture == 0.0);
    }

    // Keeps the asphere of an even asphere (CONI and its terms) or of a conic STANDARD surface
    // (CONI) on its rows. The sag is measured along the light in both files, and the base
    // radius has the sign of the row's radius: the terms are taken with their signs. False when
    // a value is beyond what a lens file holds.
    bool KeepAsphere(const PrescribedSurface& s) {
        const std::string name = SurfaceName(s.number);
        std::string terms;
        if (s.conic != 0.0) terms += "conic " + Num(s.conic);
        for (const auto& [i, value] : s.termsAsWritten) {
            terms += (terms.empty() ? "" : ", ") + Printf("r^%d ", 2 * i) + Num(value);
        }
        if (terms.empty()) return true;  // k = 0 and every term 0: the sphere itself
        // Written as a negated comparison so that NaN, which compares false, is refused along with
        // values beyond FLT_MAX.
        if (!(std::fabs(s.conic) <= FLT_MAX)) {
            return Fail(name + ": CONI " + Num(s.conic) + " is out of range");
        }
        for (const auto& [i, value] : s.terms) {
            if (!(std::fabs(value) <= FLT_MAX)) {
                return Fail(name + ": PARM " + std::to_string(i) + " " +
                            Num(s.termsAsWritten.at(i)) + " is out of range");
            }
        }
        std::vector<LensRow>& rows = placed_.rows;
        std::size_t row = 0;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            LensRow& r = rows[k];
            // A split stop surface has two rows with the same number, and only the refracting one
            // takes the asphere. The variable row ends as its position counted from 1, with 0
            // meaning that none was found.
            if (r.surface != s.number || r.isStop) continue;
            r.aspheric = true;
            r.conic = s.conic;
            r.asphericTerms = s.terms;
            row = k + 1;
        }
        if (row == 0) return true;  // a flat stop between equal media: it refracts nothing
        if (RowAsphere(rows[row - 1]).IsSphere()) {
            // Coefficients this small in mm do not change a single-precision sag.
            for (LensRow& r : rows) {
                // Clearing the flag is enough: RowAsphere and ParaxialCurvature ignore the conic
                // and terms of a row without it.
                if (r.surface == s.number) r.aspheric = false;
            }
            notes_.approximations.push_back(
                name + ": its aspheric terms (" + terms +
                ") round to 0 in a lens file's single precision: a sphere");
            return true;
        }
        notes_.aspheres.push_back(
            Printf("row %zu: ", row) + name + ", " +
            (s.evenAsphere ? "an even asphere (" : "a conic (") + terms +
            (lens_.scale == 1.0 ? ""
                                : "; coefficients in " + Clean(lens_.unit) + ", scaled to mm") +
            "), kept exactly in its asphere line" +
            (s.terms.count(1) != 0 ? "s (the r^2 term in \"# asphere A2:\")" : ""));
        return true;
    }

    // Expects media to hold one entry per surface, in the same order: the index of the medium
    // behind it.
    bool Build(const std::vector<double>& media) {
        placed_.objectAtInfinity = lens_.objectAtInfinity;
        placed_.objectDistance = lens_.objectDistance;
        double medium = 1.0;
        for (std::size_t k = 0; k < lens_.surfaces.size(); ++k) {
            const PrescribedSurface& s = lens_.surfaces[k];
            const double after = media[k];
            const std::string name = SurfaceName(s.number);
            const bool flat = s.curvature == 0.0;
            const double aperture = 2.0 * s.semiDiameter;

            if (!s.isStop && flat && medium == after) {
                // Before any row exists such a surface goes even if it has a diameter, and its
                // thickness joins the object distance: 200 with a 10 mm gap becomes 210.
                if (placed_.rows.empty()) {
                    placed_.objectDistance += s.thickness;
                    notes_.approximations.push_back(
                        name +
                        ": a flat surface in front of the lens with the same "
                        "medium on both sides, left out with the air space "
                        "before the lens");
                    medium = after;
                    continue;
                }
                // Once there are rows, a surface with a diameter stays, as its aperture can limit
                // the beam. One without only lengthens the row before it, so spacings of 2 and 3
                // become 5.
                if (aperture == 0.0) {
                    placed_.rows.back().thickness += s.thickness;
                    notes_.approximations.push_back(name +
                                                    ": a flat dummy surface (the same medium on "
                                                    "both sides, no DIAM) left out");
                    medium = after;
                    continue;
                }
            }
            if (s.isStop && flat && medium == after) {
                AddRow(0.0, s.thickness, 0.0, aperture, true, s.number);
                notes_.stop = "stop: " + name + ", a flat surface of its own";
            } else if (s.isStop && (flat ? s.radius : s.curvature) > 0.0) {
                // With positive curvature the rim lies behind the vertex, so light meets the
                // vertex plane first and the stop row goes in front. A plane takes its sign from
                // its radius, 1e8, and lands here too. The spacing to the next surface stays with
                // the surface row.
                AddRow(0.0, 0.0, 0.0, aperture, true, s.number);
                AddRow(s.radius, s.thickness, after, aperture, false, s.number);
                notes_.stop = "stop: on " + name +
                              " (curved or glass): a stop row of thickness 0 "
                              "at its vertex, in front of it";
            } else if (s.isStop) {
                // With negative curvature the rim reaches forward of the vertex, so light meets
                // the surface first. The thickness moves to the stop row, which keeps the total
                // spacing.
                AddRow(s.radius, 0.0, after, aperture, false, s.number);
                AddRow(0.0, s.thickness, 0.0, aperture, true, s.number);
                notes_.stop = "stop: on " + name +
                              " (curved): a stop row of thickness 0 at its "
                              "vertex, behind it";
            } else {
                AddRow(s.radius, s.thickness, after, aperture, false, s.number);
            }
            // Must follow AddRow, because it finds the rows by surface number.
            if (!KeepAsphere(s)) return false;
            medium = after;
        }
        const std::vector<LensRow>& rows = placed_.rows;
        if (rows.empty() || StopRow(rows) == rows.size()) {
            return Fail("no lens surface between the object and the image");
        }
        bool refracting = false;
        for (const LensRow& r : rows) refracting = refracting || !r.isStop;
        // A flat stop between equal media adds no surface row, so a lens made of that alone ends
        // here.
        if (!refracting) return Fail("no refracting surface: the lens is only its stop");
        return true;
    }

private:
    const LensPrescription& lens_;
    PlacedLens& placed_;
    ConversionNotes& notes_;
    std::string& why_;
};

}  // namespace

bool PlaceStop(const LensPrescription& lens, const std::vector<double>& media, PlacedLens& placed,
               ConversionNotes& notes, std::string& why) {
    PlacedLens built;
    RowBuilder builder(lens, built, notes, why);
    if (!builder.Build(media)) return false;
    placed = std::move(built);
    return true;
}
