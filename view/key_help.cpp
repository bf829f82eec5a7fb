/*
 * Holds the wording of the help overlay as a fixed table; it describes the bindings and does not
 * handle input.
 */
#include "view/key_help.h"

const std::vector<HelpLine>& HelpLines() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and frames do not rebuild it. Spaces align the descriptions, at 9 characters for keys
    // and 14 for the mouse, which relies on a fixed-width font; the empty entry leaves a gap.
    static const std::vector<HelpLine> lines = {
        {"Keys", true},
        {"r        ray origin back to the axis", false},
        {"d        show or hide the rays", false},
        {"m        exact or thick-lens trace", false},
        {"c        colour: fans at F, d, C (blue, green, red)", false},
        {"= / -    f-number up / down by 0.1", false},
        {"f        frame lens, image plane and ray origin; again: start view", false},
        {"a        show or hide the analysis panel", false},
        {"Tab      next panel page (Shift+Tab: the one before)", false},
        {"< / >    MTF page: 5/15, 10/30, 20/40, 40/80 lp/mm", false},
        {"k        MTF page: times diffraction, or geometric", false},
        {"[ / ]    circle of confusion smaller / larger", false},
        {"g        film format: 36x24, APS-C, 4/3, 1in, 6x6, 4x5in", false},
        {"p        save the view as a PNG in the working directory", false},
        {"s        save the view as an SVG in the working directory", false},
        {"h or ?   this help; the next key or click hides it", false},
        {"Escape   quit", false},
        {"", false},
        {"Mouse", true},
        {"left drag     pan", false},
        {"middle drag   left-right: focus; up-down: ray origin", false},
        {"right drag    zoom (to the right: in)", false},
    };
    return lines;
}
