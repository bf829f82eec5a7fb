#include "zmx/glass_resolution.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>

#include "lens/glass_line.h"
#include "lens/printable_text.h"
#include "zmx/conversion_text.h"
#include "zmx/lens_rows.h"

namespace {

// A stored index that differs from the table's by more than this is not the glass's index: the
// file was saved with another glass, or an older catalogue.
constexpr double kStaleIndex = 0.002;

// 0 0 and 1.5 40 are what a file stores for a catalogue glass whose index it leaves to the
// catalogue.
bool IsPlaceholder(double nd, double vd) { return nd == 0.0 || (nd == 1.5 && vd == 40.0); }

bool Lists(const std::vector<std::string>& catalogues, const std::string& name) {
    for (const std::string& c : catalogues) {
        if (Upper(c) == Upper(name)) return true;
    }
    return false;
}

// A name the table has, found by the rules of the format, or the glasses that leave it open.
struct TableGlass {
    enum class Way { None, Listed, Other, Successor, Alias, Ambiguous };
    Way way = Way::None;
    const Glass* glass = nullptr;
    const GlassAlias* alias = nullptr;
    std::vector<const Glass*> candidates;  // for Ambiguous
};

// The catalogues a file's glasses are looked for in first, in words, for the header and messages.
std::string ListedText(const std::vector<std::string>& catalogues) {
    if (catalogues.empty()) return "SCHOTT, taken when the file lists no catalogue";
    std::string text;
    for (const std::string& c : catalogues) text += (text.empty() ? "" : " ") + Clean(c);
    return "the catalogues the file lists (" + text + ")";
}

// What the file stores with a glass's name, when it is an index a lens can have.
bool StoredIndex(const PrescribedGlass& g) {
    return g.hasIndex && UsableIndex(g.index) && !IsPlaceholder(g.index, g.abbe);
}

// A table glass's dispersion at the row's index nd: its formula (or, for one the table gives no
// formula, its table Abbe number).
SurfaceDispersion FromTable(const Glass& glass, double nd) {
    SurfaceDispersion d;
    if (!GlassDispersion(glass, nd, d.dispersion)) {
        d.how = "none: the glass table gives no dispersion for " + glass.name + " (" +
                glass.catalogue + ")";
        return d;
    }
    d.how = glass.name + " (" + glass.catalogue + "), from the glass table's " +
            (glass.formula.kind != 0 ? std::string("formula")
                                     : "Abbe number " + Num(glass.vd) + " (it gives no formula)");
    return d;
}

// A glass taken at the index the file stores: its dispersion from the Abbe number stored with it,
// when that is one.
SurfaceDispersion FromStoredAbbe(const PrescribedGlass& g, double nd, const std::string& what) {
    SurfaceDispersion d;
    const std::string glass = Clean(g.name);
    if (!(g.abbe >= kSmallestAbbeNumber && g.abbe <= kLargestAbbeNumber)) {
        d.how = "none: " + glass + " stores the Abbe number " + Num(g.abbe) + ", not one from " +
                Num(kSmallestAbbeNumber) + " to " + Num(kLargestAbbeNumber);
        return d;
    }
    d.dispersion = AbbeDispersion(nd, g.abbe);
    d.how = glass + ", " + what + ", from the Abbe number " + Num(g.abbe) + " the file stores";
    return d;
}

class GlassResolver {
public:
    GlassResolver(const LensPrescription& lens, const GlassTable* table,
                  const std::vector<GlassOverride>& overrides, ConversionNotes& notes,
                  std::string& why)
        : lens_(lens), table_(table), overrides_(overrides), notes_(notes), why_(why) {}

    // The table's glass for the name: in the catalogues the file prefers; Schott's lead- and
    // arsenic-free successor of an old Schott name; in another maker's catalogue when all that
    // have the name agree on its index; a usual spelling of fused silica or calcium fluoride.
    TableGlass Find(const std::string& name) const {
        TableGlass found;
        if (table_ == nullptr) return found;
        const GlassMatch match = MatchGlass(*table_, name, lens_.catalogues);
        if (match.listed) {
            found.way = TableGlass::Way::Listed;
            found.glass = match.glass;
            return found;
        }
        // Schott renamed its glasses when it took lead and arsenic out of them, keeping nd: the
        // old name with "N-" before it is the same glass for the d-line.
        const bool schott = lens_.catalogues.empty() || Lists(lens_.catalogues, "SCHOTT");
        if (schott && Upper(name).rfind("N-", 0) != 0) {
            if (const Glass* successor = table_->FindIn("N-" + name, "SCHOTT")) {
                found.way = TableGlass::Way::Successor;
                found.glass = successor;
                return found;
            }
        }
        if (match.glass != nullptr) {
            found.way = TableGlass::Way::Other;
            found.glass = match.glass;
            return found;
        }
        if (!match.others.empty()) {
            found.way = TableGlass::Way::Ambiguous;
            found.candidates = match.others;
            return found;
        }
        if (const GlassAlias* alias = FindGlassAlias(name)) {
            TableGlass spelled = Find(alias->tableName);
            if (spelled.way != TableGlass::Way::None && spelled.way != TableGlass::Way::Ambiguous) {
                spelled.way = TableGlass::Way::Alias;
                spelled.alias = alias;
            }
            return spelled;
        }
        return found;
    }

    // The index of the glass behind s, and its dispersion. False with the reason in why when
    // none can be found; a glass taken as the file stores it, the table lacking it, is noted in
    // storedOnly.
    bool Resolve(const PrescribedSurface& s, double& nd, SurfaceDispersion& dispersion) {
        const std::string name = SurfaceName(s.number);
        const PrescribedGlass& g = s.glass;
        const std::string glass = Clean(g.name);
        NoteEvidence(s);
        for (const GlassOverride& o : overrides_) {
            if (Upper(o.name) == Upper(g.name)) {
                nd = o.index;
                notes_.glasses.push_back(name + ": " + glass + ", nd " + FloatText(nd) +
                                         " given with --glass");
                dispersion.how = "none: " + glass + "'s index is given with --glass";
                return true;
            }
        }
        const bool stored = StoredIndex(g);
        if (g.model && stored) {
            nd = g.index;
            notes_.glasses.push_back(name + ": " + glass + ", a model glass, nd " + FloatText(nd) +
                                     " as the file stores it");
            dispersion = FromStoredAbbe(g, nd, "a model glass");
            return true;
        }
        const TableGlass found = Find(g.name);
        switch (found.way) {
            case TableGlass::Way::Listed:
                nd = found.glass->nd;
                dispersion = FromTable(*found.glass, nd);
                notes_.glasses.push_back(name + ": " + glass + ", nd " + FloatText(nd) +
                                         " from the glass table (" + found.glass->catalogue + ")");
                return true;
            case TableGlass::Way::Other:
                nd = found.glass->nd;
                dispersion = FromTable(*found.glass, nd);
                notes_.glasses.push_back(name + ": " + glass + ", nd " + FloatText(nd) +
                                         " from the glass table (" + found.glass->catalogue +
                                         "; not in " + ListedText(lens_.catalogues) + ")");
                return true;
            case TableGlass::Way::Successor:
                nd = found.glass->nd;
                dispersion = FromTable(*found.glass, nd);
                notes_.glasses.push_back(name + ": " + glass +
                                         " is not in the glass table; taken as " +
                                         found.glass->name +
                                         " (SCHOTT), its lead- and arsenic-free successor "
                                         "of the same nd, nd " +
                                         FloatText(nd));
                return true;
            case TableGlass::Way::Alias:
                nd = found.glass->nd;
                dispersion = FromTable(*found.glass, nd);
                notes_.glasses.push_back(name + ": " + glass + ", " + found.alias->material +
                                         ", taken as " + found.glass->name + ", nd " +
                                         FloatText(nd) + " from the glass table (" +
                                         found.glass->catalogue + ")");
                return true;
            case TableGlass::Way::Ambiguous:
                return Ambiguous(s, found.candidates);
            case TableGlass::Way::None:
                break;
        }
        if (stored) {
            nd = g.index;
            storedOnly_.push_back(&s);
            notes_.glasses.push_back(name + ": " + glass + " is not in the glass table; nd " +
                                     FloatText(nd) + " as the file stores it");
            dispersion = FromStoredAbbe(g, nd, "not in the glass table");
            return true;
        }
        return Missing(s);
    }

    // Stored indices are a fallback that the file itself can show to be stale: when a glass the
    // table has stores another index than the table's, the stored index of a glass the table
    // lacks is not trusted either. False, naming both, in that case.
    bool CheckStoredIndices() {
        if (storedOnly_.empty() || stale_.empty()) return true;
        std::vector<std::string> untrusted;  // glass names, each once, in file order
        std::map<std::string, std::string> surfaces;
        for (const PrescribedSurface* s : storedOnly_) {
            const std::string key = Upper(s->glass.name);
            if (surfaces.count(key) == 0) untrusted.push_back(s->glass.name);
            surfaces[key] += (surfaces[key].empty() ? "" : ", ") + std::to_string(s->number);
        }
        std::string staleText;
        for (const Stale& s : stale_) {
            staleText += (staleText.empty() ? "" : "; ") + Shown(s.glass) + " (surface " +
                         std::to_string(s.surface) + ") stores nd " + FloatText(s.stored) +
                         " where the glass table has " + FloatText(s.table) + " (" + s.catalogue +
                         ")";
        }
        std::string lacking;
        std::string options;
        for (std::size_t i = 0; i < untrusted.size(); ++i) {
            const std::string& glass = untrusted[i];
            const std::string& numbers = surfaces[Upper(glass)];
            lacking += (i == 0                      ? ""
                        : i + 1 == untrusted.size() ? " and "
                                                    : ", ") +
                       Shown(glass) + " (surface" +
                       (numbers.find(',') == std::string::npos ? " " : "s ") + numbers + ")";
            options += " --glass " + Shown(glass) + "=INDEX";
        }
        why_ = "the file's stored indices are out of date: " + staleText + "; so the stored " +
               (untrusted.size() == 1 ? "index" : "indices") + " of " + lacking +
               ", which the glass table lacks, cannot be trusted; give " +
               (untrusted.size() == 1 ? "it" : "them") + " with" + options;
        return false;
    }

private:
    struct Stale {
        std::string glass;
        int surface = 0;
        double stored = 0.0;
        double table = 0.0;
        std::string catalogue;
    };

    // A catalogue glass whose stored index the table contradicts.
    void NoteEvidence(const PrescribedSurface& s) {
        const PrescribedGlass& g = s.glass;
        if (g.model || !StoredIndex(g)) return;
        const TableGlass found = Find(g.name);
        if (found.glass == nullptr) return;
        if (std::fabs(found.glass->nd - g.index) > kStaleIndex) {
            stale_.push_back({g.name, s.number, g.index, found.glass->nd, found.glass->catalogue});
        }
    }

    bool Ambiguous(const PrescribedSurface& s, const std::vector<const Glass*>& candidates) {
        const std::string glass = Shown(s.glass.name);
        std::string list;
        for (const Glass* g : candidates) {
            list += (list.empty() ? "" : ", ") + g->name + " (" + g->catalogue + ") nd " +
                    FloatText(g->nd);
        }
        why_ = SurfaceName(s.number) + ": glass " + glass + " is in none of " +
               PrintableText(ListedText(lens_.catalogues)) +
               " but in several others, with indices more than " + Num(kSameGlassIndex) +
               " apart: " + list + "; give its index with --glass " + glass + "=INDEX";
        return false;
    }

    bool Missing(const PrescribedSurface& s) {
        const PrescribedGlass& g = s.glass;
        const std::string glass = Shown(g.name);
        std::string message = SurfaceName(s.number) + ": glass " + glass;
        if (table_ == nullptr) {
            message += " needs the glass table, which was not found (glass/optical_glass.tsv)";
        } else {
            message += " is not in the glass table and ";
            if (g.hasIndex && !IsPlaceholder(g.index, g.abbe)) {
                message += "the index it stores, " + Num(g.index) + ", is not an index from 1 to 4";
            } else {
                message += "the file stores no index for it";
            }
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

    const LensPrescription& lens_;
    const GlassTable* table_;
    const std::vector<GlassOverride>& overrides_;
    ConversionNotes& notes_;
    std::string& why_;
    std::vector<const PrescribedSurface*> storedOnly_;
    std::vector<Stale> stale_;
};

// A decimal number as a user types one: digits with an optional point and exponent.
bool IsDecimal(const std::string& text) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '+') ++i;
    std::size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            ++exponent;
        }
        if (exponent == 0) return false;
    }
    return i == text.size();
}

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

bool UsableIndex(double nd) { return std::isfinite(nd) && nd >= 1.0 && nd <= 4.0; }

bool ParseGlassOverride(const std::string& text, GlassOverride& glass, std::string& why) {
    const std::string shown = PrintableText(text);
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) {
        why = "--glass needs NAME=INDEX, not '" + shown + "'";
        return false;
    }
    if (text.find('=', equals + 1) != std::string::npos) {
        why = "--glass '" + shown + "': one '=' between the glass's name and its index";
        return false;
    }
    const std::string name = text.substr(0, equals);
    if (IsSpace(name.front()) || IsSpace(name.back())) {
        why = "--glass '" + shown + "': the glass's name has blanks around it";
        return false;
    }
    const std::string number = text.substr(equals + 1);
    const double index = IsDecimal(number) ? std::strtod(number.c_str(), nullptr) : 0.0;
    if (!UsableIndex(index)) {
        why = "--glass " + shown + ": the index must be a decimal number from 1 to 4";
        return false;
    }
    glass.name = name;
    glass.index = index;
    return true;
}

bool ResolveGlasses(const LensPrescription& lens, const GlassTable* table,
                    const std::vector<GlassOverride>& overrides, std::vector<double>& media,
                    ConversionNotes& notes, std::string& why,
                    std::vector<SurfaceDispersion>* dispersion) {
    GlassResolver resolver(lens, table, overrides, notes, why);
    std::vector<double> resolved(lens.surfaces.size(), 1.0);
    std::vector<SurfaceDispersion> dispersions(lens.surfaces.size());
    for (std::size_t k = 0; k < lens.surfaces.size(); ++k) {
        const PrescribedSurface& s = lens.surfaces[k];
        if (IsAir(s.glass.name)) continue;
        if (!resolver.Resolve(s, resolved[k], dispersions[k])) return false;
    }
    if (!resolver.CheckStoredIndices()) return false;
    // Nothing lies behind the image: a medium named there changes nothing.
    if (!IsAir(lens.imageGlass.name)) {
        notes.glasses.push_back(SurfaceName(lens.imageSurface) + ", the image surface: GLAS " +
                                Clean(lens.imageGlass.name) +
                                " ignored (no light goes on past the image)");
    }
    // The lens model has air behind its last surface.
    if (!lens.surfaces.empty() && resolved.back() != 1.0) {
        const PrescribedSurface& last = lens.surfaces.back();
        why = SurfaceName(last.number) + ", the last in front of the image, has " +
              Shown(last.glass.name) + " (nd " + FloatText(resolved.back()) +
              ") behind it: the image would lie in that medium, and a lens file has air behind "
              "its last surface";
        return false;
    }
    media = std::move(resolved);
    if (dispersion != nullptr) *dispersion = std::move(dispersions);
    return true;
}
