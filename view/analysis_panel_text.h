#pragma once

#include <array>

#include "analysis/image_analysis.h"
#include "view/trace_mode.h"

// The analysis panel's words: its title and the lines of numbers under the plot, composed from
// an analysis without any drawing, and broken to fit the panel's width.

constexpr int kPanelTextLines = 9;       // the title and eight lines of numbers
constexpr int kPanelLineCapacity = 200;  // characters a composed line may hold, with its 0

struct PanelText {
    std::array<std::array<char, kPanelLineCapacity>, kPanelTextLines> lines{};
};

// A page's title: its name and "exact trace" (in thick-lens mode with "(the model has none)":
// the model images every point perfectly, so the panel analyses the real lens in both modes).
void ComposePageTitle(const char* pageName, TraceMode mode,
                      std::array<char, kPanelLineCapacity>& line);

// The ray-aberration page's title (ComposePageTitle) and the numbers' lines, in the panel's
// order: rays and blockers (every blocking row,
// most rays first, then front first), RMS and blur, best focus, magnification, working
// f-number and field, angle of view on the analysis's format, depth of field, hyperfocal
// distance. A value that cannot be had is "--", without its unit; the reason follows in
// parentheses the first time it is the reason ("RMS --  (no ray reaches the film)").
void ComposePanelText(const ImageAnalysis& analysis, TraceMode mode, PanelText& text);

// Breaks a line into pieces of at most maxChars characters at its spaces (a word longer than
// that is cut), each piece after the first indented by two characters within the width. Calls
// piece(indent, begin, length) for each, indent in characters, with the spaces at a break left
// out. Nothing for maxChars < 1.
template <typename Piece>
void WrapLine(const char* text, int maxChars, Piece&& piece) {
    if (maxChars < 1) return;
    constexpr int kIndent = 2;
    const char* rest = text;
    bool first = true;
    while (*rest != '\0') {
        const int indent = first || maxChars <= 2 * kIndent ? 0 : kIndent;
        const int width = maxChars - indent;
        int length = 0;
        while (rest[length] != '\0' && length <= width) ++length;
        int cut = length;
        if (length > width) {
            // Too long: break at the last space within the width, or cut the word.
            cut = width;
            for (int i = width; i > 0; --i) {
                if (rest[i] == ' ') {
                    cut = i;
                    break;
                }
            }
        }
        int end = cut;
        while (end > 0 && rest[end - 1] == ' ') --end;  // no spaces at the end of a piece
        piece(indent, rest, end);
        rest += cut;
        while (*rest == ' ') ++rest;
        first = false;
    }
}
