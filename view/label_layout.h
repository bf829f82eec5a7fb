#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The cell of the 9-by-15 bitmap font: each character advances 9 pixels; a line of text reaches
// 12 pixels above its baseline and 3 below.
constexpr float kCharWidth = 9.0f;
constexpr float kTextAscent = 12.0f;
constexpr float kTextDescent = 3.0f;
constexpr float kTextLine = kTextAscent + kTextDescent;

// A piece of text at window pixel (x, y) from the bottom-left corner, y its baseline.
struct PlacedText {
    std::string text;
    float x = 0.0f;
    float y = 0.0f;
};

// The box a text covers: [x0, x1) by [y0, y1), window pixels from the bottom-left corner.
struct TextBox {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
};
TextBox BoxOf(const PlacedText& text);
bool Overlap(const TextBox& a, const TextBox& b);

// Whether text at (x, y) is drawn at all: its first raster position must lie in the window.
bool InWindow(float x, float y, int width, int height);

// Moves labels, in their order, so that no two overlap: a label that would overlap one placed
// before it, or one of the fixed texts, steps down one text line at a time until it has room
// (room here includes one blank character after each text, so that neighbours stay apart). A
// label with room keeps its place. Labels outside the window are not drawn and take no room;
// one stepped out of the window stays there.
void LayOutLabels(std::vector<PlacedText>& labels, const std::vector<PlacedText>& fixed, int width,
                  int height);
// The same over arrays, as a frame calls it: after the first call it allocates nothing.
void LayOutLabels(PlacedText* labels, std::size_t labelCount, const PlacedText* fixed,
                  std::size_t fixedCount, int width, int height);
