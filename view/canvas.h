#pragma once

// Where a frame is drawn: the viewer's GL window, or an SVG document of the same picture. The
// frame is described once (frame_drawing.h) and each canvas turns the calls into its own form.
// Coordinates are infinite or not a number only for a degenerate lens; a canvas leaves such a
// primitive out.
class Canvas {
public:
    virtual ~Canvas() = default;

    // The colour of everything drawn next, RGB in 0 to 1.
    virtual void SetColor(float r, float g, float b) = 0;
    // The width in pixels of the lines drawn next.
    virtual void SetLineWidth(float width) = 0;

    // A line segment between two world points (z, y), in mm, under the view's projection.
    virtual void Segment(float z0, float y0, float z1, float y1) = 0;
    // A square dot of `size` pixels centred on a world point.
    virtual void Dot(float z, float y, float size) = 0;

    // A filled rectangle between window pixels (x0, y0) and (x1, y1), y from the top edge.
    virtual void FillRect(int x0, int y0, int x1, int y1) = 0;
    // Text in the 9-by-15 bitmap font whose first character sits at window pixel (x, y) from the
    // bottom-left corner (baseline). Text placed outside the window is not drawn at all.
    virtual void Label(float x, float y, const char* text) = 0;
    // A status line at whole window pixels (x, y) from the bottom-left corner, placed as the
    // viewer's DrawText places it; with a negative x or y it goes on where the last text ended.
    virtual void StatusText(int x, int y, const char* text) = 0;
};
