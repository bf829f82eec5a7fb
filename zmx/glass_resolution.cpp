#include "zmx/glass_resolution.h"

#include <cmath>
#include <cstdlib>

#include "zmx/conversion_text.h"
#include "zmx/lens_rows.h"

namespace {

// 0 0 and 1.5 40 are what a file stores for a catalogue glass whose index it leaves to the
// catalogue.
bool IsPlaceholder(double nd, double vd) { return nd == 0.0 || (nd == 1.5 && vd == 40.0); }

bool Lists(const std::vector<std::string>& catalogues, const std::string& name) {
    for (const std::string& c : catalogues) {
        if (Upper(c) == Upper(name)) return true;
    }
    return false;
}

class GlassResolver {
public:
    GlassResolver(const LensPrescription& lens, const GlassTable* table,
                  const std::vector<GlassOverride>& overrides, ConversionNotes& notes,
                  std::string& why)
        : lens_(lens), table_(table), overrides_(overrides), notes_(notes), why_(why) {}

    bool Resolve(const PrescribedSurface& s, double& nd) {
        const std::string name = SurfaceName(s.number);
        const PrescribedGlass& g = s.glass;
        const std::string glass = Clean(g.name);
        for (const GlassOverride& o : overrides_) {
            if (Upper(o.name) == Upper(g.name)) {
                nd = o.index;
                notes_.glasses.push_back(name + ": " + glass + ", nd " + FloatText(nd) +
                                         " given with --glass");
                return true;
            }
        }
        const bool stored = g.hasIndex && UsableIndex(g.index) && !IsPlaceholder(g.index, g.abbe);
        if (g.model && stored) {
            nd = g.index;
            notes_.glasses.push_back(name + ": " + glass + ", a model glass, nd " + FloatText(nd) +
                                     " as the file stores it");
            return true;
        }
        if (table_ != nullptr) {
            if (const Glass* found = table_->Find(g.name, lens_.catalogues)) {
                nd = found->nd;
                notes_.glasses.push_back(name + ": " + glass + ", nd " + FloatText(nd) +
                                         " from the glass table (" + found->catalogue + ")");
                return true;
            }
            // Schott renamed its glasses when it took lead and arsenic out of them, keeping nd:
            // the old name with "N-" before it is the same glass for the d-line.
            const bool schott = lens_.catalogues.empty() || Lists(lens_.catalogues, "SCHOTT");
            if (schott && Upper(g.name).rfind("N-", 0) != 0) {
                if (const Glass* successor = table_->FindIn("N-" + g.name, "SCHOTT")) {
                    nd = successor->nd;
                    notes_.glasses.push_back(name + ": " + glass +
                                             " is not in the glass table; taken as " +
                                             successor->name +
                                             " (SCHOTT), its lead- and arsenic-free successor "
                                             "of the same nd, nd " +
                                             FloatText(nd));
                    return true;
                }
            }
        }
        if (stored) {
            nd = g.index;
            notes_.glasses.push_back(name + ": " + glass + " is not in the glass table; nd " +
                                     FloatText(nd) + " as the file stores it");
            return true;
        }
        std::string message = name + ": glass " + glass;
        if (table_ == nullptr) {
            message += " needs the glass table, which was not found (glass/optical_glass.tsv)";
        } else {
            message += " is not in the glass table and the file stores no index for it";
            const std::vector<const Glass*> nearest = table_->Nearest(g.name, 5);
            std::string names;
            for (const Glass* n : nearest) {
                names += (names.empty() ? "" : ", ") + n->name + " (" + n->catalogue + ")";
            }
            if (!names.empty()) message += " (nearest: " + names + ")";
        }
        why_ = message + "; give its index with --glass " + glass + "=INDEX";
        return false;
    }

private:
    const LensPrescription& lens_;
    const GlassTable* table_;
    const std::vector<GlassOverride>& overrides_;
    ConversionNotes& notes_;
    std::string& why_;
};

}  // namespace

bool UsableIndex(double nd) { return std::isfinite(nd) && nd >= 1.0 && nd <= 4.0; }

bool ParseGlassOverride(const std::string& text, GlassOverride& glass, std::string& why) {
    const std::size_t equals = text.rfind('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) {
        why = "--glass needs NAME=INDEX, not '" + text + "'";
        return false;
    }
    const std::string number = text.substr(equals + 1);
    char* end = nullptr;
    const double index = std::strtod(number.c_str(), &end);
    if (end != number.c_str() + number.size() || !UsableIndex(index)) {
        why = "--glass " + text + ": the index must be a number from 1 to 4";
        return false;
    }
    glass.name = text.substr(0, equals);
    glass.index = index;
    return true;
}

bool ResolveGlasses(const LensPrescription& lens, const GlassTable* table,
                    const std::vector<GlassOverride>& overrides, std::vector<double>& media,
                    ConversionNotes& notes, std::string& why) {
    GlassResolver resolver(lens, table, overrides, notes, why);
    std::vector<double> resolved(lens.surfaces.size(), 1.0);
    for (std::size_t k = 0; k < lens.surfaces.size(); ++k) {
        const PrescribedSurface& s = lens.surfaces[k];
        if (IsAir(s.glass.name)) continue;
        if (!resolver.Resolve(s, resolved[k])) return false;
    }
    if (!IsAir(lens.imageGlass.name)) {
        why = SurfaceName(lens.imageSurface) + ", the last in the file, has glass " +
              Clean(lens.imageGlass.name) +
              " behind it; the image surface lies in air (is the file cut short?)";
        return false;
    }
    // The lens model has air behind its last surface; a file whose image lies in glass is
    // either not a camera lens or cut short after a GLAS line.
    if (!lens.surfaces.empty() && resolved.back() != 1.0) {
        const PrescribedSurface& last = lens.surfaces.back();
        why = SurfaceName(last.number) + ": glass " + Clean(last.glass.name) +
              " reaches the image surface; the image must lie in air (is the file cut short?)";
        return false;
    }
    media = std::move(resolved);
    return true;
}
