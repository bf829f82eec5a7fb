#pragma once

#include <string>

#include "lens/lens_system.h"
#include "view/canvas.h"
#include "view/frame_view.h"

// A canvas that writes the picture as an SVG document of the window's size: lines, dots,
// rectangles and text in the colours, widths and places the GL window draws them, over the
// viewer's background. Text uses a monospace font stretched to the bitmap font's 9-pixel
// advance.
class SvgCanvas : public Canvas {
public:
    explicit SvgCanvas(const FrameView& view);

    void SetColor(float r, float g, float b) override;
    void SetLineWidth(float width) override;
    void Segment(float z0, float y0, float z1, float y1) override;
    void Dot(float z, float y, float size) override;
    void FillRect(int x0, int y0, int x1, int y1) override;
    void Label(float x, float y, const char* text) override;
    void StatusText(int x, int y, const char* text) override;

    // The whole document, closed.
    std::string Document() const;

private:
    void Text(const char* text);

    FrameView view_;
    std::string body_;
    std::string color_ = "#ffffff";
    float lineWidth_ = 1.0f;
    // Where the next character goes, as GL's raster position: window pixels from the bottom left.
    float rasterX_ = 0.0f;
    float rasterY_ = 0.0f;
    bool rasterValid_ = false;
};

// A 0-to-1 colour as "#rrggbb", each channel rounded to the nearest of 256 steps.
std::string SvgColor(float r, float g, float b);

// Text with &, <, > and " written as XML entities.
std::string XmlEscape(const std::string& text);

// The frame of `view` on the lens as an SVG document.
std::string FrameSvg(LensSystem& lens, const FrameView& view);
