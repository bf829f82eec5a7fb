/*
 * Reads the tab-separated glass table into memory and answers lookups by name, ignoring case. Load
 * fills the rows and two parallel lists of upper-case keys, and the lookups scan these in table
 * order and return pointers into the rows. MatchGlass and FindGlassAlias build the rules for a
 * lens file's glass names on top, and Nearest ranks suggestions for a name. LoadedGlassTable ties
 * it together: it tries the candidate paths, loads the first that opens and keeps that one table
 * for the whole program.
 */
#include "zmx/glass_table.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <tuple>

namespace {

std::string Upper(std::string s) {
    // The cast to unsigned char matters: toupper is undefined for the negative values a plain char
    // can hold.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Counts the fewest single-character insertions, deletions and replacements, keeping one row of
// the usual table. BK7 to N-BK7 gives 2, for the two characters inserted.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // Here row[j] still holds the value from the line above, row[j - 1] is already the new
            // one to the left, and diagonal is the old row[j - 1], saved before it was
            // overwritten.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

bool IsFile(const std::string& path) {
    std::ifstream in(path);
    return in.good();
}

}  // namespace

// Rows are gathered aside and swapped in only when there is at least one, so a failed load leaves
// the earlier contents alone. A successful one invalidates each Glass pointer handed out before.
bool GlassTable::Load(const std::string& path) {
    std::ifstream in(path);
    if (!in) return false;
    std::vector<Glass> glasses;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Glass g;
        std::string nd, vd;
        // A line with fewer than four fields is skipped; fields after the fourth are not read.
        if (!std::getline(fields, g.catalogue, '\t') || !std::getline(fields, g.name, '\t') ||
            !std::getline(fields, nd, '\t') || !std::getline(fields, vd, '\t')) {
            continue;
        }
        char* end = nullptr;
        g.nd = std::strtod(nd.c_str(), &end);
        if (end == nd.c_str() || !std::isfinite(g.nd) || g.nd < 1.0) continue;  // the column row
        // Unlike nd, vd is not checked: text that is no number reads as 0 and the row is kept.
        g.vd = std::strtod(vd.c_str(), nullptr);
        glasses.push_back(g);
    }
    if (glasses.empty()) return false;
    glasses_ = std::move(glasses);
    // Both key lists must keep the order and length of glasses_, since the lookups use one index
    // for all three.
    upperNames_.clear();
    upperCatalogues_.clear();
    for (const Glass& g : glasses_) {
        upperNames_.push_back(Upper(g.name));
        upperCatalogues_.push_back(Upper(g.catalogue));
    }
    return true;
}

// When a catalogue has a name twice, the earlier row wins.
const Glass* GlassTable::FindIn(const std::string& name, const std::string& catalogue) const {
    const std::string wantedName = Upper(name);
    const std::string wantedCatalogue = Upper(catalogue);
    for (std::size_t i = 0; i < glasses_.size(); ++i) {
        if (upperCatalogues_[i] == wantedCatalogue && upperNames_[i] == wantedName) {
            return &glasses_[i];
        }
    }
    return nullptr;
}

// The fallback takes the first namesake in the table without comparing indices, where MatchGlass
// would leave differing ones open.
const Glass* GlassTable::Find(const std::string& name,
                              const std::vector<std::string>& catalogues) const {
    for (const std::string& catalogue : catalogues) {
        if (const Glass* g = FindIn(name, catalogue)) return g;
    }
    const std::string wanted = Upper(name);
    for (std::size_t i = 0; i < glasses_.size(); ++i) {
        if (upperNames_[i] == wanted) return &glasses_[i];
    }
    return nullptr;
}

std::vector<const Glass*> GlassTable::Named(const std::string& name) const {
    const std::string wanted = Upper(name);
    std::vector<const Glass*> named;
    for (std::size_t i = 0; i < glasses_.size(); ++i) {
        if (upperNames_[i] == wanted) named.push_back(&glasses_[i]);
    }
    return named;
}

std::vector<std::string> PreferredCatalogues(const std::vector<std::string>& listed) {
    return listed.empty() ? std::vector<std::string>{"SCHOTT"} : listed;
}

GlassMatch MatchGlass(const GlassTable& table, const std::string& name,
                      const std::vector<std::string>& listed) {
    GlassMatch match;
    const std::vector<std::string> preferred = PreferredCatalogues(listed);
    for (const std::string& catalogue : preferred) {
        if (const Glass* g = table.FindIn(name, catalogue)) {
            match.glass = g;
            match.listed = true;
            return match;
        }
    }
    // All preferred catalogues have missed by now, so none of these namesakes comes from them.
    match.others = table.Named(name);
    if (match.others.empty()) return match;
    double lowest = match.others.front()->nd;
    double highest = lowest;
    for (const Glass* g : match.others) {
        lowest = std::min(lowest, g->nd);
        highest = std::max(highest, g->nd);
    }
    // With nd 1.6200 and 1.6206 the spread is 0.0006 and the first in table order is taken; with
    // 1.6200 and 1.6230 it is 0.0030 and glass stays null.
    if (highest - lowest <= kSameGlassIndex) match.glass = match.others.front();
    return match;
}

const GlassAlias* FindGlassAlias(const std::string& name) {
    struct Spelling {
        const char* name;
        GlassAlias alias;
    };
    // Crystal quartz is not among them: it is birefringent, with an nd of its own.
    static const Spelling spellings[] = {
        {"F_SILICA", {"SILICA", "fused silica"}},
        {"F-SILICA", {"SILICA", "fused silica"}},
        {"FSILICA", {"SILICA", "fused silica"}},
        {"FUSED_SILICA", {"SILICA", "fused silica"}},
        {"FUSED-SILICA", {"SILICA", "fused silica"}},
        {"FUSEDSILICA", {"SILICA", "fused silica"}},
        {"FUSED_QUARTZ", {"SILICA", "fused silica"}},
        {"FUSEDQUARTZ", {"SILICA", "fused silica"}},
        {"SIO2", {"SILICA", "fused silica"}},
        {"CALCIUM_FLUORIDE", {"CAF2", "calcium fluoride"}},
        {"CALCIUM-FLUORIDE", {"CAF2", "calcium fluoride"}},
        {"CALCIUMFLUORIDE", {"CAF2", "calcium fluoride"}},
        {"CA_F2", {"CAF2", "calcium fluoride"}},
        {"FLUORITE", {"CAF2", "calcium fluoride"}},
    };
    const std::string wanted = Upper(name);
    for (const Spelling& s : spellings) {
        if (wanted == s.name) return &s.alias;
    }
    return nullptr;
}

std::vector<const Glass*> GlassTable::Nearest(const std::string& name, std::size_t count) const {
    // Glass names are short: a longer name is compared by its start, which keeps the edit
    // distances cheap for any input.
    const std::string wanted = Upper(name.substr(0, 40));
    // (kinship, distance, name) ranks each distinct name once: names that contain the one
    // asked for (N-BK7 for BK7) first, then names it contains (L-TIM28 for L-TIM28_MOLD).
    std::vector<std::tuple<int, std::size_t, std::string, const Glass*>> ranked;
    for (std::size_t i = 0; i < glasses_.size(); ++i) {
        const Glass& g = glasses_[i];
        const std::string& candidate = upperNames_[i];
        int kinship = 2;
        // An empty string is found inside any name, so without the first test an empty request
        // would count as contained in all of them.
        if (!wanted.empty() && candidate.find(wanted) != std::string::npos) {
            kinship = 0;
        } else if (wanted.find(candidate) != std::string::npos) {
            kinship = 1;
        }
        ranked.emplace_back(kinship, EditDistance(wanted, candidate), candidate, &g);
    }
    // The pointer is left out of the keys, so rows of one name from several catalogues tie, and
    // the stable sort keeps them in table order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a), std::get<2>(a)) <
               std::tie(std::get<0>(b), std::get<1>(b), std::get<2>(b));
    });
    std::vector<const Glass*> nearest;
    std::string last;
    for (const auto& r : ranked) {
        if (nearest.size() == count) break;
        // Kinship and distance depend on the upper-case name alone, so equal names stand next to
        // each other and comparing with the last one taken is enough.
        if (!nearest.empty() && std::get<2>(r) == last) continue;
        last = std::get<2>(r);
        nearest.push_back(std::get<3>(r));
    }
    return nearest;
}

// Lists paths in order of precedence without checking that they exist: the environment variable,
// places near the executable, then the path set at build time.
std::vector<std::string> GlassTableCandidates(const std::string& executableDir) {
    std::vector<std::string> candidates;
    if (const char* env = std::getenv("KAVOPTIC_GLASS_TABLE"); env != nullptr && *env != '\0') {
        candidates.emplace_back(env);
    }
    if (!executableDir.empty()) {
        // For /opt/app/bin this tries /opt/app/bin/glass, /opt/app/glass and /opt/glass.
        for (const char* up : {"/", "/../", "/../../"}) {
            candidates.push_back(executableDir + up + "glass/optical_glass.tsv");
        }
    }
#ifdef KAVOPTIC_GLASS_TABLE_PATH
    candidates.emplace_back(KAVOPTIC_GLASS_TABLE_PATH);
#endif
    return candidates;
}

std::string ExecutableDir() {
    char buffer[4096];
    // readlink adds no terminating zero, so the string is built from the returned length. On
    // failure the result is empty and GlassTableCandidates leaves out the paths near the
    // executable.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return "";
    const std::string path(buffer, static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

// The first candidate that opens is the answer, even if Load then finds no usable row in it; later
// ones are not tried.
std::string FindGlassTable() {
    for (const std::string& candidate : GlassTableCandidates(ExecutableDir())) {
        if (IsFile(candidate)) return candidate;
    }
    return "";
}

const GlassTable* LoadedGlassTable() {
    static GlassTable table;
    // Runs once, on the first call, and a failure is remembered too: later calls return nullptr
    // without looking again. When no file is found the path is empty, and Load fails to open it.
    static const bool loaded = table.Load(FindGlassTable());
    return loaded ? &table : nullptr;
}
