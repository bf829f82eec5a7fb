#include "view/label_layout.h"

#include <cmath>

TextBox BoxOf(const PlacedText& text) {
    return {text.x, text.y - kTextDescent,
            text.x + kCharWidth * static_cast<float>(text.text.size()), text.y + kTextAscent};
}

bool Overlap(const TextBox& a, const TextBox& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

bool InWindow(float x, float y, int width, int height) {
    return std::isfinite(x) && std::isfinite(y) && x >= 0.0f && y >= 0.0f &&
           x <= static_cast<float>(width) && y <= static_cast<float>(height);
}

namespace {

// A label's box with one blank character after it, so that two labels side by side still read
// as two words ("P'" and "P" 21 pixels apart would read "P'P").
TextBox SpacedBox(const PlacedText& text) {
    TextBox box = BoxOf(text);
    box.x1 += kCharWidth;
    return box;
}

}  // namespace

void LayOutLabels(std::vector<PlacedText>& labels, const std::vector<PlacedText>& fixed, int width,
                  int height) {
    LayOutLabels(labels.data(), labels.size(), fixed.data(), fixed.size(), width, height);
}

void LayOutLabels(PlacedText* labels, std::size_t labelCount, const PlacedText* fixed,
                  std::size_t fixedCount, int width, int height) {
    // The boxes placed so far; cleared for each layout, it keeps its storage from frame to frame.
    static std::vector<TextBox> taken;
    taken.clear();
    for (std::size_t i = 0; i < fixedCount; ++i) {
        const PlacedText& f = fixed[i];
        if (InWindow(f.x, f.y, width, height)) taken.push_back(SpacedBox(f));
    }
    for (std::size_t i = 0; i < labelCount; ++i) {
        PlacedText& label = labels[i];
        if (!InWindow(label.x, label.y, width, height)) continue;
        // A box one text line high is passed in at most two steps, so the loop always ends with
        // the label clear of every box.
        for (std::size_t step = 0; step <= 2 * taken.size(); ++step) {
            const TextBox box = SpacedBox(label);
            bool clear = true;
            for (const TextBox& t : taken) clear = clear && !Overlap(box, t);
            if (clear) break;
            label.y -= kTextLine;
        }
        if (InWindow(label.x, label.y, width, height)) taken.push_back(SpacedBox(label));
    }
}
