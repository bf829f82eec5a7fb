#pragma once

#include <vector>

// One line of the help overlay; headings are drawn in the axis-label colour.
struct HelpLine {
    const char* text;
    bool heading;
};

// Every key and mouse binding of the viewer, as the help overlay (h or ?) lists them.
const std::vector<HelpLine>& HelpLines();
