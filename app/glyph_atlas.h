#pragma once

// Text in GLUT's 9-by-15 bitmap font, drawn from a glyph atlas: the font's own glyphs,
// rasterised once (at the first text) into one texture, and each piece of text queued as one
// textured quad per character, drawn with the alpha test in one batch when FlushText is called.
// Every character covers exactly the pixels that glRasterPos and glutBitmapCharacter give it:
// the raster position is worked out as GL works it out, in single precision, and the glyph's
// corner rounded as GL rounds a bitmap's. Mesa draws each bitmap character at a fixed cost
// that a quad in a batch does not have.
//
// The bitmaps themselves stay as the reference (TextPath::Bitmaps), and are used wherever
// nothing is rasterised: in GL's feedback and selection modes, where each character must come
// back as the bitmap token of its raster position. The two paths keep one raster position
// between them, as GL keeps one.

enum class TextPath { GlyphAtlas, Bitmaps };

// Which way text is drawn from now on. The glyph atlas unless a test asks for the bitmaps;
// without framebuffer objects to rasterise the glyphs into, text stays on the bitmaps.
void SetTextPath(TextPath path);
TextPath CurrentTextPath();

// A space of pixels as gluOrtho2D(left, right, bottom, top) sets it up over a viewport of width
// by height pixels at the window's lower-left corner: the space a text's raster position is
// given in.
struct TextSpace {
    double left = 0.0, right = 1.0, bottom = 0.0, top = 1.0;
    int width = 1, height = 1;
};

// Queues text whose first character sits at raster position (x, y) of the space, in colour
// rgb. As with glRasterPos, text whose raster position falls outside the viewport is not drawn
// at all, and a piece that starts inside is cut only at the window's edges. On the bitmap path,
// and in feedback or selection mode, the text is drawn at once instead, with the projection of
// the space and then the caller's projection put back.
void QueueText(const TextSpace& space, float x, float y, const float rgb[3], const char* text);

// Queues text that goes on from where the last text ended, in that text's colour, as
// glutBitmapCharacter goes on without a new raster position.
void QueueTextOn(const char* text);

// Queues text at raster position (x, y) under the projection and viewport in force, in the
// current colour; GL itself places the raster position.
void QueueTextAtRasterPosition(float x, float y, const char* text);

// The bitmap path itself: text in a GLUT bitmap font, from raster position (x, y) of the space
// when `placed`, else from where the last text ended; in the colour current when the raster
// position was set. Leaves the matrices and the matrix mode as they were.
void DrawBitmapText(const TextSpace& space, void* font, float x, float y, bool placed,
                    const char* text);

// Draws the queued text, if any, in one batch, and empties the queue. Leaves the GL state as it
// found it: matrices and matrix mode, viewport, current colour, texture binding and
// environment, alpha test, polygon mode and shade model.
void FlushText();
