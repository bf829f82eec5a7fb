#pragma once

#include <cstddef>

#include "app/glyph_atlas.h"
#include "view/canvas.h"
#include "view/frame_view.h"

// The canvas of the GL window, and the one way the viewer draws text (from the glyph atlas of
// app/glyph_atlas.h). Consecutive segments go to GL as one array of lines, consecutive dots of
// one size as one array of points and consecutive rectangles as one array of quads, so that a
// frame hands GL a few long batches instead of one call per segment; lines are flat-shaded
// (each has one colour), the cheaper way for the rasteriser. Text is queued and drawn in one
// batch just before the next thing that is not text, or when the canvas goes, so that the
// drawing order is kept. Each kind of coordinate gets its projection when it is first needed:
// the world projection of the view, window pixels with y down for rectangles. Without a view
// the canvas draws segments, dots and rectangles in the coordinates of whatever projection is in
// force, and no labels or status lines. One canvas draws at a time.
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

    // Text at raster position (x, y) of a pixel space (app/glyph_atlas.h), in the colour set
    // last, over everything drawn on the canvas before it.
    void Text(const TextSpace& space, float x, float y, const char* text);

    // Draws what is batched and queued so far. Also done when the canvas goes.
    void Flush();

private:
    enum class Space { Unknown, World, RectanglePixels };
    void Use(Space space);
    // Makes the open batch one of `mode` (and, for points, of `pointSize`) with room for
    // `vertices` more, drawing the one open before when it is of another kind (and the text
    // queued before it) or full.
    void Batch(unsigned int mode, float pointSize, std::size_t vertices);
    void Add(float x, float y);
    void DrawBatch();

    const FrameView* view_;
    Space space_ = Space::Unknown;
    bool open_ = false;      // a batch is open
    unsigned int mode_ = 0;  // its GL primitive
    float pointSize_ = 0.0f;
    float lineWidth_ = -1.0f;  // unknown until set
    float rgb_[3] = {1.0f, 1.0f, 1.0f};
    bool flat_ = false;  // flat shading set for the lines; smooth is put back when the canvas goes
};

// The world projection of a view: z grows to the left, y upward, scale/2 pixels per mm, shifted
// by the pan. Leaves GL_MODELVIEW at the identity and GL_PROJECTION current.
void SetWorldProjection(const FrameView& view);

// Formats printf-style into a 256-byte buffer (longer text is cut) and draws it in the given
// bitmap font, in the current colour, at window pixel (x, y) from the bottom-left corner of the
// viewport, at once. With a negative x or y no raster position is set and the text goes on
// where the last text ended. Leaves GL_MODELVIEW current and both matrices as they were.
void DrawText(int x, int y, void* font, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
