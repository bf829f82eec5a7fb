#include "zmx/zmx_export.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dispersion/medium_dispersion.h"
#include "paraxial/afocal.h"
#include "zmx/aperture_sizing.h"
#include "zmx/conversion_text.h"
#include "zmx/glass_matching.h"
#include "zmx/glass_resolution.h"
#include "zmx/paraxial_rows.h"
#include "zmx/zmx_import.h"

namespace {

// As the import takes lengths: up to 10 km; curvatures up to 1/micrometre.
constexpr double kLongestLength = 1e7;
constexpr double kShortestRadius = 1e-3;

std::string Exact(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

// Vd of the glass whose nd is nearest.
double AbbeNumberFor(double nd, const GlassTable* table) {
    if (table == nullptr || table->glasses().empty()) return 50.0;
    const Glass* best = &table->glasses().front();
    for (const Glass& g : table->glasses()) {
        if (std::fabs(g.nd - nd) < std::fabs(best->nd - nd)) best = &g;
    }
    return best->vd;
}

// A model glass: the file itself gives nd and Vd.
std::string ModelGlassLine(const std::string& name, double nd, double vd) {
    return "  GLAS " + name + " 1 0 " + FloatText(nd) + " " + FloatText(vd) + " 0 0 0 0 0 0\n";
}

// A row's table glass, when it can be written by name: at the row's own index as the lens file
// holds it, and, the import looking for it in `catalogues` (those of the glasses written by name,
// in the order they first come, as GCAT lists them), found again as that very glass; with no
// catalogues given, only the first.
bool ByName(const LensRow& row, double nd, const GlassTable* table,
            const std::vector<std::string>& catalogues) {
    const MediumDispersion& d = row.dispersion;
    if (d.source != MediumDispersion::Source::Glass || d.glass == nullptr || table == nullptr) {
        return false;
    }
    if (static_cast<float>(d.glass->nd) != static_cast<float>(nd)) return false;
    if (catalogues.empty()) return true;  // while the list is being made
    const Glass* found = MatchGlass(*table, d.glass->name, catalogues).glass;
    return found != nullptr && found->name == d.glass->name &&
           found->catalogue == d.glass->catalogue;
}

// The GLAS line of the medium of index nd behind a row, from the row's glass or abbe line: a
// table glass by its name (the file's stored nd and Vd the table's) where the import finds it
// again at that index, otherwise as a model glass with the row's index and the glass's Vd
// (written in a NOTE); a glass known by its Abbe number as a model glass with it; and a medium
// of unknown dispersion as a model glass with the Vd of the table glass nearest in nd, as a
// .zmx model glass must have one.
std::string GlassLine(const LensRow& row, std::size_t number, double nd, bool byName,
                      const GlassTable* table, std::string& notes) {
    const MediumDispersion& d = row.dispersion;
    switch (d.source) {
        case MediumDispersion::Source::Glass:
            if (byName) {
                return "  GLAS " + d.glass->name + " 0 0 " + FloatText(d.glass->nd) + " " +
                       FloatText(d.glass->vd) + " 0 0 0 0 0 0\n";
            }
            notes +=
                Printf("NOTE 0 row %zu: ", number) + d.glass->name + " (" + d.glass->catalogue +
                ") " +
                (static_cast<float>(d.glass->nd) != static_cast<float>(nd)
                     ? "at the lens file's index " + FloatText(nd) + ", not the catalogue's " +
                           FloatText(d.glass->nd)
                     : std::string("would be read as another catalogue's glass of that name")) +
                ": written as a model glass with its Vd\n";
            return ModelGlassLine(d.glass->name, nd, d.Vd());
        case MediumDispersion::Source::Abbe:
            return ModelGlassLine("___BLANK", nd, d.model.vd);
        case MediumDispersion::Source::Unknown:
            break;
    }
    return ModelGlassLine("___BLANK", nd, AbbeNumberFor(nd, table));
}

// The dispersion a row must read back with: its table glass where it was written by name, an
// Abbe number otherwise (the glass's Vd for a table glass written as a model glass), to the six
// digits of an abbe line; nothing to check for a row of unknown dispersion, which reads back
// with the Vd it was given.
bool SameDispersion(const LensRow& written, bool byName, const MediumDispersion& back) {
    const MediumDispersion& d = written.dispersion;
    if (d.source == MediumDispersion::Source::Unknown) return true;
    if (byName) {
        return back.source == MediumDispersion::Source::Glass && back.glass != nullptr &&
               back.glass->name == d.glass->name && back.glass->catalogue == d.glass->catalogue;
    }
    return back.source == MediumDispersion::Source::Abbe &&
           std::fabs(back.model.vd - d.Vd()) <= 1e-5 * d.Vd();
}

bool Refuse(std::string& why, std::size_t row, const std::string& what) {
    why = Printf("row %zu: ", row + 1) + what;
    return false;
}

bool Finite(double value) { return std::isfinite(value); }

// Why the row cannot be written so that the import gives it back, or "" when it can. medium is
// the medium in front of it, behind the medium it must have behind it (as the loader has it).
bool CheckRow(const LensRow& r, std::size_t i, double behind, bool first, std::string& why) {
    const std::string radius = FloatText(r.radius);
    if (!r.isStop) {
        if (!Finite(r.radius)) return Refuse(why, i, "the radius " + radius + " is not finite");
        if (r.radius == 0.0) {
            return Refuse(why, i,
                          "a radius of 0 on a surface that is not the stop, which a .zmx file "
                          "cannot hold (its plane, CURV 0, reads back as the radius 1e8)");
        }
        if (std::fabs(r.radius) < kShortestRadius) {
            return Refuse(
                why, i,
                "the radius " + radius + " is below a micrometre, which the import refuses");
        }
        if (std::fabs(r.radius) > kFlatRadius) {
            return Refuse(why, i,
                          "the radius " + radius +
                              " is beyond 1e8, which the import reads as a plane "
                              "(the radius 1e8)");
        }
    }
    if (!Finite(r.thickness)) {
        return Refuse(why, i, "the thickness " + FloatText(r.thickness) + " is not finite");
    }
    if (std::fabs(r.thickness) > kLongestLength) {
        return Refuse(
            why, i,
            "the thickness " + FloatText(r.thickness) + " is beyond the 10 km the import takes");
    }
    if (!Finite(r.aperture) || r.aperture <= 0.0) {
        return Refuse(why, i,
                      "the aperture " + FloatText(r.aperture) +
                          " is not a clear diameter (a .zmx DIAM must be positive; 0 "
                          "would be sized anew)");
    }
    if (r.aperture / 2.0 > kLongestLength) {
        return Refuse(
            why, i,
            "the aperture " + FloatText(r.aperture) + " is beyond the 10 km the import takes");
    }
    if (r.aperture > WidestClearAperture(r)) {
        return Refuse(why, i,
                      "the aperture " + FloatText(r.aperture) + " is wider than " +
                          FloatText(WidestClearAperture(r)) + ", " + Num(kSphereFraction) +
                          " of its surface's widest diameter, to which the import reduces it");
    }
    if (!r.isStop && behind != 1.0 && !UsableIndex(behind)) {
        return Refuse(why, i,
                      "the index " + FloatText(behind) + " is not one the import takes (1 to 4)");
    }
    // The import leaves out a plane in air in front of the lens (the air before the lens is not
    // part of it).
    const bool paraxiallyFlat = r.radius == kFlatRadius && r.asphericTerms.count(1) == 0;
    if (first && !r.isStop && paraxiallyFlat && behind == 1.0) {
        return Refuse(why, i,
                      "a plane in air in front of the lens, which the import leaves out with the "
                      "air before the lens");
    }
    return true;
}

// The rows as the loader reads them: equal values as floats, the last surface's index aside
// (the loader puts air behind it), the last row's thickness to a few float steps (it has no
// effect, and padding written back may round it).
bool SameRows(const std::vector<LensRow>& a, const std::vector<LensRow>& b, std::string& why) {
    if (a.size() != b.size()) {
        why = Printf("it would read back as %zu rows, not %zu", b.size(), a.size());
        return false;
    }
    std::size_t lastSurface = a.size();
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!a[i].isStop) lastSurface = i;
    }
    auto same = [](double x, double y) { return static_cast<float>(x) == static_cast<float>(y); };
    for (std::size_t i = 0; i < a.size(); ++i) {
        const LensRow& x = a[i];
        const LensRow& y = b[i];
        const double lastThickness =
            std::fabs(x.thickness - y.thickness) <= 1e-6 * std::fabs(x.thickness);
        std::string field;
        if (x.isStop != y.isStop)
            field = "stop";
        else if (!same(x.radius, y.radius))
            field = "radius " + FloatText(y.radius);
        else if (i + 1 < a.size() ? !same(x.thickness, y.thickness) : !lastThickness)
            field = "thickness " + FloatText(y.thickness);
        else if (i != lastSurface && !same(x.index, y.index))
            field = "index " + FloatText(y.index);
        else if (!same(x.aperture, y.aperture))
            field = "aperture " + FloatText(y.aperture);
        else if (!(RowAsphere(x).conic == RowAsphere(y).conic &&
                   RowAsphere(x).terms == RowAsphere(y).terms))
            field = "other aspheric terms";
        else if (x.padding != y.padding)
            field = x.padding ? "no padding" : "padding";
        if (!field.empty()) {
            why = Printf("row %zu would read back with ", i + 1) + field;
            return false;
        }
    }
    return true;
}

}  // namespace

bool ZmxText(const LensFileRows& lens, const std::string& name, const GlassTable* table,
             std::string& zmx, std::string& why) {
    const std::vector<LensRow>& rows = lens.rows;
    std::size_t stops = 0;
    for (const LensRow& r : rows) stops += r.isStop ? 1 : 0;
    if (stops != 1) {
        why = stops == 0 ? "the lens has no stop row; a .zmx file needs its STOP"
                         : "the lens has " + std::to_string(stops) +
                               " stop rows; a .zmx file has one STOP";
        return false;
    }
    using Aperture = DesignConditions::Aperture;
    const DesignConditions& design = lens.design;
    if (design.aperture == Aperture::ObjectNA &&
        !(design.hasObjectDistance && design.apertureValue < 1.0)) {
        why = "the aperture line gives OBNA " + FloatText(design.apertureValue) +
              ", which needs a finite object (an object distance line) and an NA below 1";
        return false;
    }
    // The medium behind the last refracting row is air, whatever its index column says.
    std::size_t lastSurface = rows.size();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].isStop && !rows[i].padding) lastSurface = i;
    }

    // The rows written: padding left out, its length given to the row before it.
    struct Written {
        LensRow row;
        std::size_t from;  // the lens file's row
        double behind;     // the medium behind it
    };
    std::vector<Written> written;
    double medium = 1.0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const LensRow& r = rows[i];
        if (r.padding) {
            if (written.empty()) {
                return Refuse(why, i,
                              "a padding row in front of the lens, which a .zmx file has "
                              "no place for");
            }
            written.back().row.thickness += r.thickness;
            continue;
        }
        const double behind = r.isStop || i >= lastSurface ? (r.isStop ? medium : 1.0) : r.index;
        if (!CheckRow(r, i, behind, written.empty(), why)) return false;
        written.push_back({r, i, behind});
        if (!r.isStop) written.back().row.index = behind;
        medium = behind;
    }

    // The import takes no afocal lens.
    std::vector<LensRow> surfaces;
    for (const Written& w : written) surfaces.push_back(w.row);
    const double focalLength = ParaxialFocalLength(surfaces);
    if (!(std::fabs(focalLength) <= kAfocalFocalLength)) {
        why = "the lens is afocal (" +
              (std::isfinite(focalLength)
                   ? "a paraxial focal length of " + Num(focalLength) + " mm, beyond 10^6 mm"
                   : std::string("no finite paraxial focal length")) +
              "), and the import takes no afocal lens";
        return false;
    }

    // The catalogues of the glasses that can be written by name, for GCAT: in the order, of
    // all the orders of up to six catalogues, in which the import finds the most of them by name
    // (the order they first come in when several do as well); then which it finds.
    std::vector<std::string> first;
    for (const Written& w : written) {
        if (w.behind == 1.0 || !ByName(w.row, w.behind, table, {})) continue;
        const std::string& c = w.row.dispersion.glass->catalogue;
        if (std::find(first.begin(), first.end(), c) == first.end()) first.push_back(c);
    }
    const auto found = [&](const std::vector<std::string>& order, std::vector<bool>& byName) {
        int count = 0;
        for (std::size_t k = 0; k < written.size(); ++k) {
            byName[k] = written[k].behind != 1.0 && !order.empty() &&
                        ByName(written[k].row, written[k].behind, table, order);
            count += byName[k] ? 1 : 0;
        }
        return count;
    };
    std::vector<std::string> catalogues = first;
    std::vector<bool> byName(written.size(), false);
    int best = found(catalogues, byName);
    constexpr std::size_t kOrderedCatalogues = 6;
    if (first.size() > 1 && first.size() <= kOrderedCatalogues) {
        std::vector<std::size_t> order(first.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::vector<bool> trial(written.size(), false);
        while (std::next_permutation(order.begin(), order.end())) {
            std::vector<std::string> list;
            for (std::size_t i : order) list.push_back(first[i]);
            const int count = found(list, trial);
            if (count > best) {
                best = count;
                catalogues = list;
                byName = trial;
            }
        }
    }
    std::string glassNotes;
    std::vector<std::string> glassLines(written.size());
    for (std::size_t k = 0; k < written.size(); ++k) {
        if (written[k].behind == 1.0) continue;
        glassLines[k] = GlassLine(written[k].row, written[k].from + 1, written[k].behind, byName[k],
                                  table, glassNotes);
    }

    std::string out;
    out += "VERS 1\n";
    out += "MODE SEQ\n";
    out += "NAME " + name + "\n";
    out += "NOTE 0 exported by kavoptic-convert from a lens description file\n";
    out += glassNotes;
    out += "UNIT MM X W X CM MR CPMM\n";
    if (!catalogues.empty()) {
        out += "GCAT";
        for (const std::string& c : catalogues) out += " " + c;
        out += "\n";
    }
    switch (design.aperture) {
        case Aperture::EntrancePupilDiameter:
            out += "ENPD " + FloatText(design.apertureValue) + "\n";
            break;
        case Aperture::FNumber:
            out += "FNUM " + FloatText(design.apertureValue) + " 0\n";
            break;
        case Aperture::ObjectNA:
            out += "OBNA " + FloatText(design.apertureValue) + " 0\n";
            break;
        case Aperture::None:
            out += "FLOA\n";
    }
    out += "FTYP 0 0 1 1 0 0 0\n";
    out += "XFLN 0\n";
    out += "YFLN 0\n";
    out += "WAVM 1 0.5875618 1\n";
    out += "PWAV 1\n";
    out += "SURF 0\n  TYPE STANDARD\n  CURV 0.0\n  DISZ " +
           (design.hasObjectDistance ? FloatText(design.objectDistance) : std::string("INFINITY")) +
           "\n";
    for (std::size_t k = 0; k < written.size(); ++k) {
        const LensRow& r = written[k].row;
        out += "SURF " + std::to_string(k + 1) + "\n";
        if (r.isStop) out += "  STOP\n";
        const bool aspheric = !r.isStop && r.aspheric;
        out += aspheric ? "  TYPE EVENASPH\n" : "  TYPE STANDARD\n";
        const bool flat = r.isStop || r.radius == kFlatRadius;
        out += "  CURV " + (flat ? std::string("0.0") : Exact(1.0 / r.radius)) + "\n";
        if (aspheric) {
            // PARM i is the coefficient of r^(2i); the sag runs along the light in both files.
            for (int i = 1; i <= Asphere::kTermCount; ++i) {
                const auto term = r.asphericTerms.find(i);
                out +=
                    "  PARM " + std::to_string(i) + " " +
                    (term == r.asphericTerms.end() ? std::string("0") : FloatText(term->second)) +
                    "\n";
            }
            out += "  CONI " + FloatText(r.conic) + "\n";
        }
        out += "  DISZ " + FloatText(r.thickness) + "\n";
        out += glassLines[k];
        out += "  DIAM " + FloatText(r.aperture / 2.0) + " 0 0 0 1 \"\"\n";
    }
    out +=
        "SURF " + std::to_string(written.size() + 1) + "\n  TYPE STANDARD\n  CURV 0.0\n  DISZ 0\n";

    // What the import makes of it must be this lens: a last guard for any case the checks above
    // do not foresee.
    std::string text, failure;
    LensFileRows back;
    if (!ConvertZmxBytes(out, name + ".zmx", {}, text, failure) ||
        !ReadLensRowsFromText(text, back, failure)) {
        why = "the .zmx file would not read back: " + failure;
        return false;
    }
    if (!SameRows(rows, back.rows, failure)) {
        why = "the .zmx file would not read back as this lens: " + failure;
        return false;
    }
    for (std::size_t k = 0; k < written.size(); ++k) {
        const std::size_t i = written[k].from;
        if (written[k].behind == 1.0 || i >= back.rows.size()) continue;
        if (!SameDispersion(written[k].row, byName[k], back.rows[i].dispersion)) {
            why = Printf(
                "the .zmx file would not read back as this lens: row %zu would read back "
                "with another dispersion",
                i + 1);
            return false;
        }
    }
    zmx = out;
    return true;
}

bool ExportLensFile(const std::string& path, std::string& zmx, std::string& why) {
    LensFileRows lens;
    if (!ReadLensRows(path, lens, why)) return false;
    if (lens.rows.empty()) {
        why = "the lens file has no rows";
        return false;
    }
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
        name.resize(dot);
    }
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';  // NAME is one line
    }
    return ZmxText(lens, name, LoadedGlassTable(), zmx, why);
}
