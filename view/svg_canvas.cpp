/*
 * Writes a frame as SVG text by acting as the canvas that DrawFrame draws on. Drawing calls append
 * elements to body_ in the colour and line width in force, and since SVG paints in document order,
 * the call order becomes the stacking order. World points go through WindowX and WindowY and are
 * then flipped, because SVG counts y down from the top. Text follows a raster position that Label
 * sets and Text advances; Document wraps the body at the end.
 */
#include "view/svg_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "view/frame_drawing.h"
#include "view/label_layout.h"

namespace {

std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
    // Trailing zeros off: 12.500 -> 12.5, 3.000 -> 3.
    std::string s = text;
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    // A value such as -0.0004 prints as -0.000 and is stripped to -0.
    if (s == "-0") s = "0";
    return s;
}

bool Finite(float a, float b) { return std::isfinite(a) && std::isfinite(b); }

}  // namespace

std::string SvgColor(float r, float g, float b) {
    const auto channel = [](float c) {
        // A NaN would pass through clamp and has no integer to round to, so it becomes 0. Clamping
        // also keeps each channel to two hex digits, which fills text[8] exactly; 0.25 gives
        // 63.75, rounded to 64, or 40 in hex.
        const float clamped = std::clamp(std::isfinite(c) ? c : 0.0f, 0.0f, 1.0f);
        return static_cast<int>(std::lround(clamped * 255.0f));
    };
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", channel(r), channel(g), channel(b));
    return text;
}

std::string XmlEscape(const std::string& text) {
    std::string out;
    // Each character is looked at once, so the ampersand of an entity just written is not escaped
    // again.
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

SvgCanvas::SvgCanvas(const FrameView& view) : view_(view) {}

void SvgCanvas::SetColor(float r, float g, float b) { color_ = SvgColor(r, g, b); }

void SvgCanvas::SetLineWidth(float width) { lineWidth_ = width; }

void SvgCanvas::Segment(float z0, float y0, float z1, float y1) {
    // Points are tested before and after the mapping, since a large finite coordinate can overflow
    // once scaled.
    if (!Finite(z0, y0) || !Finite(z1, y1)) return;
    const float h = static_cast<float>(view_.height);
    const float x0 = WindowX(view_, z0), x1 = WindowX(view_, z1);
    const float v0 = h - WindowY(view_, y0), v1 = h - WindowY(view_, y1);
    // Far outside the window a line only needs to cross it; keep numbers printable.
    if (!Finite(x0, v0) || !Finite(x1, v1)) return;
    body_ += "<line x1=\"" + Number(x0) + "\" y1=\"" + Number(v0) + "\" x2=\"" + Number(x1) +
             "\" y2=\"" + Number(v1) + "\" stroke=\"" + color_ + "\" stroke-width=\"" +
             Number(lineWidth_) + "\"/>\n";
}

void SvgCanvas::Dot(float z, float y, float size) {
    if (!Finite(z, y)) return;
    const float x = WindowX(view_, z);
    const float v = static_cast<float>(view_.height) - WindowY(view_, y);
    if (!Finite(x, v)) return;
    body_ += "<rect x=\"" + Number(x - size / 2.0f) + "\" y=\"" + Number(v - size / 2.0f) +
             "\" width=\"" + Number(size) + "\" height=\"" + Number(size) + "\" fill=\"" + color_ +
             "\"/>\n";
}

void SvgCanvas::FillRect(int x0, int y0, int x1, int y1) {
    // Here y already counts from the top, so the corners are only sorted, not flipped: the lower
    // bar's 480 and 455 become y 455, height 25.
    const int left = std::min(x0, x1), top = std::min(y0, y1);
    body_ += "<rect x=\"" + std::to_string(left) + "\" y=\"" + std::to_string(top) + "\" width=\"" +
             std::to_string(std::abs(x1 - x0)) + "\" height=\"" +
             std::to_string(std::abs(y1 - y0)) + "\" fill=\"" + color_ + "\"/>\n";
}

void SvgCanvas::Label(float x, float y, const char* text) {
    // A start outside the window drops the whole text, even a part that would reach inside.
    rasterValid_ = InWindow(x, y, view_.width, view_.height);
    rasterX_ = x;
    rasterY_ = y;
    Text(text);
}

void SvgCanvas::StatusText(int x, int y, const char* text) {
    if (x >= 0 && y >= 0) {
        // The status lines' pixel space runs from 0 to size - 1 across the window.
        const float fx = static_cast<float>(x) * static_cast<float>(view_.width) /
                         static_cast<float>(std::max(view_.width - 1, 1));
        const float fy = static_cast<float>(y) * static_cast<float>(view_.height) /
                         static_cast<float>(std::max(view_.height - 1, 1));
        Label(fx, fy, text);
    } else {
        // A negative coordinate means: go on where the previous text ended.
        Text(text);
    }
}

void SvgCanvas::Text(const char* text) {
    const std::size_t length = std::strlen(text);
    if (rasterValid_ && length > 0) {
        // textLength holds the text to 9 pixels per character whatever font is found, so the
        // widths assumed by the label layout and the help box still fit.
        body_ += "<text x=\"" + Number(rasterX_) + "\" y=\"" +
                 Number(static_cast<float>(view_.height) - rasterY_) + "\" fill=\"" + color_ +
                 "\" textLength=\"" + Number(kCharWidth * static_cast<float>(length)) +
                 "\" lengthAdjust=\"spacingAndGlyphs\">" + XmlEscape(text) + "</text>\n";
    }
    rasterX_ += kCharWidth * static_cast<float>(length);
}

std::string SvgCanvas::Document() const {
    const std::string w = std::to_string(view_.width);
    const std::string h = std::to_string(view_.height);
    // The background comes first so that the body covers it, and xml:space keeps the runs of
    // spaces that align the help columns.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
           w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h +
           "\" shape-rendering=\"crispEdges\" font-family=\"DejaVu Sans Mono, monospace\" "
           "font-size=\"15px\" xml:space=\"preserve\">\n"
           "<rect x=\"0\" y=\"0\" width=\"" +
           w + "\" height=\"" + h + "\" fill=\"" + SvgColor(0.05f, 0.05f, 0.15f) + "\"/>\n" +
           body_ + "</svg>\n";
}

std::string FrameSvg(LensSystem& lens, const FrameView& view) {
    SvgCanvas canvas(view);
    // This changes the lens too: DrawFrame recomputes its cardinal points.
    DrawFrame(lens, view, canvas);
    return canvas.Document();
}
