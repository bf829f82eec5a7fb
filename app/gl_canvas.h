#pragma once

#include "view/canvas.h"
#include "view/frame_view.h"

// The canvas of the GL window. Consecutive segments go between one glBegin/glEnd, as do
// consecutive rectangles, so that a frame hands GL a few long primitives instead of one per
// segment. Each kind of coordinate gets its projection when it is first needed: the world
// projection of the view, window pixels with y down for rectangles, from the bottom for text.
// Without a view the canvas draws world coordinates under whatever projection is in force and
// draws no rectangles or text.
class GlCanvas : public Canvas {
public:
    explicit GlCanvas(const FrameView* view = nullptr);
    ~GlCanvas() override;
    GlCanvas(const GlCanvas&) = delete;
    GlCanvas& operator=(const GlCanvas&) = delete;

    void SetColor(float r, float g, float b) override;
    void SetLineWidth(float width) override;
    void Segment(float z0, float y0, float z1, float y1) override;
    void Dot(float z, float y, float size) override;
    void FillRect(int x0, int y0, int x1, int y1) override;
    void Label(float x, float y, const char* text) override;
    void StatusText(int x, int y, const char* text) override;

    // Ends the primitive that is open, if any. Also done when the canvas goes.
    void Flush();

private:
    enum class Space { Unknown, World, RectanglePixels, TextPixels };
    void Use(Space space);
    void Begin(unsigned int mode);

    const FrameView* view_;
    Space space_ = Space::Unknown;
    unsigned int open_ = 0;  // the GL primitive mode between glBegin and glEnd, 0 for none
    bool inside_ = false;
    float lineWidth_ = -1.0f;  // unknown until set
};

// The world projection of a view: z grows to the left, y upward, scale/2 pixels per mm, shifted
// by the pan. Leaves GL_MODELVIEW at the identity and GL_PROJECTION current.
void SetWorldProjection(const FrameView& view);
