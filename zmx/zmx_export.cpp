#include "zmx/zmx_export.h"

#include <cmath>
#include <cstdio>

namespace {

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

std::string GlassLine(double nd, const GlassTable* table) {
    return "  GLAS ___BLANK 1 0 " + FloatText(nd) + " " + FloatText(AbbeNumberFor(nd, table)) +
           " 0 0 0 0 0 0\n";
}

}  // namespace

bool ZmxText(const std::vector<LensRow>& rows, const std::string& name, const GlassTable* table,
             std::string& zmx, std::string& why) {
    std::size_t stops = 0;
    for (const LensRow& r : rows) stops += r.isStop ? 1 : 0;
    if (stops != 1) {
        why = stops == 0 ? "the lens has no stop row; a .zmx file needs its STOP"
                         : "the lens has " + std::to_string(stops) +
                               " stop rows; a .zmx file has one STOP";
        return false;
    }
    std::string out;
    out += "VERS 1\n";
    out += "MODE SEQ\n";
    out += "NAME " + name + "\n";
    out += "NOTE 0 exported by kavoptic-convert from a lens description file\n";
    out += "UNIT MM X W X CM MR CPMM\n";
    out += "FLOA\n";
    out += "FTYP 0 0 1 1 0 0 0\n";
    out += "XFLN 0\n";
    out += "YFLN 0\n";
    out += "WAVM 1 0.5875618 1\n";
    out += "PWAV 1\n";
    out += "SURF 0\n  TYPE STANDARD\n  CURV 0.0\n  DISZ INFINITY\n";
    double medium = 1.0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const LensRow& r = rows[i];
        out += "SURF " + std::to_string(i + 1) + "\n";
        if (r.isStop) out += "  STOP\n";
        const bool aspheric = !r.isStop && r.aspheric;
        out += aspheric ? "  TYPE EVENASPH\n" : "  TYPE STANDARD\n";
        const bool flat = r.isStop || r.radius == kFlatRadius || r.radius == 0.0;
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
        const double behind = r.isStop ? medium : r.index;
        if (behind != 1.0) out += GlassLine(behind, table);
        out += "  DIAM " + FloatText(r.aperture / 2.0) + " 0 0 0 1 \"\"\n";
        medium = behind;
    }
    out += "SURF " + std::to_string(rows.size() + 1) + "\n  TYPE STANDARD\n  CURV 0.0\n  DISZ 0\n";
    zmx = out;
    return true;
}

bool ExportLensFile(const std::string& path, std::string& zmx, std::string& why) {
    std::vector<LensRow> rows;
    std::string asphereError;
    if (!ReadLensRows(path, rows, &asphereError)) {
        why = asphereError.empty() ? "cannot read the lens file (or a row is four zeros)"
                                   : asphereError;
        return false;
    }
    if (rows.empty()) {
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
    return ZmxText(rows, name, LoadedGlassTable(), zmx, why);
}
