#pragma once

#include <array>
#include <cstddef>

// A picture of an analysis page composed without drawing: line segments and pieces of text in
// window pixels (x from the left, y down from the top edge), each in one of the page's inks,
// held in fixed storage so that composing a page every frame allocates nothing. The window's
// canvas draws it; a test reads it.

// What a piece is drawn in; the drawing gives each its colour.
enum class PageInk {
    Title,   // a page's title
    Text,    // its words and numbers
    Dim,     // scale labels
    Axis,    // a plot's box and zero line
    First,   // the first curve of a plot (the lower frequency of the MTF chart)
    Second,  // the second (the higher frequency)
    Marker,  // a mark on a plot (the best focus)
};

struct PageSegment {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    PageInk ink = PageInk::Axis;
};

constexpr int kPageTextCapacity = 48;  // characters a piece of text holds, with its 0

struct PageText {
    float x = 0.0f;  // where its first character starts
    float y = 0.0f;  // its baseline
    PageInk ink = PageInk::Text;
    std::array<char, kPageTextCapacity> text{};
};

struct PagePicture {
    static constexpr int kMaxSegments = 4096;
    static constexpr int kMaxTexts = 64;

    std::array<PageSegment, kMaxSegments> segments{};
    int segmentCount = 0;
    std::array<PageText, kMaxTexts> texts{};
    int textCount = 0;
    // Pieces that did not fit; 0 for every page as composed.
    int dropped = 0;

    void Clear() { segmentCount = textCount = dropped = 0; }
    void Segment(float x0, float y0, float x1, float y1, PageInk ink) {
        if (segmentCount == kMaxSegments) {
            ++dropped;
            return;
        }
        segments[static_cast<std::size_t>(segmentCount++)] = PageSegment{x0, y0, x1, y1, ink};
    }
    // Text cut to its capacity.
    void Text(float x, float y, PageInk ink, const char* text) {
        if (textCount == kMaxTexts) {
            ++dropped;
            return;
        }
        PageText& t = texts[static_cast<std::size_t>(textCount++)];
        t.x = x;
        t.y = y;
        t.ink = ink;
        std::size_t i = 0;
        for (; i + 1 < t.text.size() && text[i] != '\0'; ++i) t.text[i] = text[i];
        t.text[i] = '\0';
    }
};
