#pragma once

#include <string>
#include <vector>

#include "dispersion/dispersion_formula.h"

// One catalogue glass: nd and Vd at the d-line (587.6 nm), and its dispersion formula.
struct Glass {
    std::string catalogue;  // maker, as the table writes it (SCHOTT, OHARA, ...)
    std::string name;       // as the maker writes it (N-BK7)
    double nd = 0.0;
    double vd = 0.0;
    DispersionFormula formula;  // kind 0 for the few glasses the table gives no formula for
};

// The table of catalogue glasses (glass/optical_glass.tsv): tab-separated catalogue, name, nd,
// Vd, the number of the dispersion formula and its coefficients.
class GlassTable {
public:
    // Reads the table. False when the file cannot be read or holds no glass.
    bool Load(const std::string& path);

    const std::vector<Glass>& glasses() const { return glasses_; }

    // The glass of that name (case is ignored), looked for first in the catalogues given, in
    // their order, then in the others in table order; nullptr when no catalogue has it.
    const Glass* Find(const std::string& name, const std::vector<std::string>& catalogues) const;

    // The glass of that name in one catalogue, or nullptr.
    const Glass* FindIn(const std::string& name, const std::string& catalogue) const;

    // Every glass of that name (case is ignored), one per catalogue that has it, in table order.
    std::vector<const Glass*> FindAll(const std::string& name) const;

    // The catalogue of that name as the table writes it (case is ignored), or "" when no glass
    // is in it.
    std::string CatalogueNamed(const std::string& catalogue) const;

    // The table's catalogues, each once, in table order.
    std::vector<std::string> Catalogues() const;

    // Up to `count` glasses whose names are nearest to `name`: names that contain it first, then
    // names contained in it, then the rest, each group by edit distance; one entry per name.
    std::vector<const Glass*> Nearest(const std::string& name, std::size_t count) const;

private:
    std::vector<Glass> glasses_;
    // The names and catalogues in upper case, in the order of glasses_, for lookups that
    // ignore case without converting every row on every lookup.
    std::vector<std::string> upperNames_;
    std::vector<std::string> upperCatalogues_;
};

// Where the program looks for the glass table, in order: $KAVOPTIC_GLASS_TABLE; glass/
// optical_glass.tsv in the executable's folder, its parent and its grandparent; the copy in the
// source tree the program was built from.
std::vector<std::string> GlassTableCandidates(const std::string& executableDir);

// The first candidate that exists, for the running executable; "" when none does.
std::string FindGlassTable();

// The table at FindGlassTable(), read on the first call and kept for the process; nullptr when
// none is found or it cannot be read.
const GlassTable* LoadedGlassTable();

// The folder of the running executable ("" when it cannot be told).
std::string ExecutableDir();
