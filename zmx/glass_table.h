#pragma once

#include <string>
#include <vector>

// One catalogue glass: nd and Vd at the d-line (587.6 nm).
struct Glass {
    std::string catalogue;  // maker, as the table writes it (SCHOTT, OHARA, ...)
    std::string name;       // as the maker writes it (N-BK7)
    double nd = 0.0;
    double vd = 0.0;
};

// The table of catalogue glasses (glass/optical_glass.tsv): tab-separated catalogue, name, nd,
// Vd, then the dispersion formula, which is not needed for d-line indices.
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

    // Every glass of that name (case is ignored), in table order.
    std::vector<const Glass*> Named(const std::string& name) const;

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

// How a lens file's glass name is found in the table, by the rules of .zmx files: first in the
// catalogues the file lists, in their order, SCHOTT standing in for the list when the file
// lists none (the format's default); then, for a name in none of them, among the other makers,
// if every glass of that name there has the same d-line index to within kSameGlassIndex.
struct GlassMatch {
    const Glass* glass = nullptr;  // the glass taken; nullptr when none is, or it is ambiguous
    bool listed = false;           // glass is in a catalogue the file lists
    // The glasses of that name outside the listed catalogues, when glass is not in one of them
    // (one entry: glass itself; several with indices apart: the choice the file leaves open).
    std::vector<const Glass*> others;
};

// Two makers' glasses of one name whose indices differ by no more than this are the same glass
// for the d-line.
constexpr double kSameGlassIndex = 0.001;

// The catalogues a file's glasses are looked for in first: those it lists, or SCHOTT.
std::vector<std::string> PreferredCatalogues(const std::vector<std::string>& listed);

GlassMatch MatchGlass(const GlassTable& table, const std::string& name,
                      const std::vector<std::string>& listed);

// The table's name for one of the other usual spellings of fused silica (F_SILICA, FUSED_SILICA,
// SIO2, ...: SILICA) or of calcium fluoride (CALCIUM_FLUORIDE, FLUORITE, ...: CAF2), with the
// material's name in words; nullptr for any other name. Case is ignored.
struct GlassAlias {
    const char* tableName;
    const char* material;
};
const GlassAlias* FindGlassAlias(const std::string& name);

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
