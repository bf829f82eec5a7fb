/*
 * Looks a lens-design file's glass name up in the glass table. MatchGlass stops at the first
 * preferred catalogue that has the name, and gathers its namesakes elsewhere only after all of
 * those miss. FindGlassAlias consults no table: it translates a spelling, and the caller must look
 * the result up again.
 */
#include "zmx/glass_matching.h"

#include <algorithm>

#include "zmx/conversion_text.h"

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
    match.others = table.FindAll(name);
    if (match.others.empty()) return match;
    double lowest = match.others.front()->nd;
    double highest = lowest;
    for (const Glass* g : match.others) {
        lowest = std::min(lowest, g->nd);
        highest = std::max(highest, g->nd);
    }
    // The whole spread is compared, not neighbouring pairs, so a chain of small steps cannot pass.
    // Indices 1.5168 and 1.5173 are 0.0005 apart and give the first; 1.5168 and 1.5200 are 0.0032
    // apart, so glass stays null while others holds both.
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
    // Only the name asked for is raised to upper case, so an entry spelled with small letters
    // would never match.
    const std::string wanted = Upper(name);
    for (const Spelling& s : spellings) {
        if (wanted == s.name) return &s.alias;
    }
    return nullptr;
}
