#pragma once

// Reading back what the viewer drew in the test window: the primitives of a frame through GL's
// feedback mode (exact window coordinates and colours), pixels from the back buffer, and the
// matrix-stack depths.

#include <GL/gl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A vertex as feedback returns it: window pixels from the bottom-left corner, and RGBA colour.
struct CapturedVertex {
    float x = 0.0f;
    float y = 0.0f;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    bool HasColor(float red, float green, float blue, float tolerance = 1e-3f) const;
};

enum class PrimitiveKind { Line, Point, Polygon, Bitmap, PassThrough };

// One feedback item, in drawing order. A line has two vertices, a point one, a polygon its
// vertices (a quad arrives as two triangles), a bitmap (one bitmap-font character) the raster
// position it was drawn at. A pass-through marker carries its value and no vertex.
struct CapturedPrimitive {
    PrimitiveKind kind = PrimitiveKind::Line;
    std::vector<CapturedVertex> vertices;
    float marker = 0.0f;
};

struct Capture {
    std::vector<CapturedPrimitive> items;  // everything, in drawing order
    bool overflowed = false;               // the feedback buffer was too small

    std::vector<CapturedPrimitive> Of(PrimitiveKind kind) const;
    std::vector<CapturedPrimitive> Lines() const { return Of(PrimitiveKind::Line); }
    std::vector<CapturedPrimitive> Points() const { return Of(PrimitiveKind::Point); }
    std::vector<CapturedPrimitive> Polygons() const { return Of(PrimitiveKind::Polygon); }
    std::vector<CapturedPrimitive> Bitmaps() const { return Of(PrimitiveKind::Bitmap); }

    // Lines whose first vertex has the given colour.
    std::vector<CapturedPrimitive> LinesOfColor(float r, float g, float b) const;
    // Points of the given colour.
    std::vector<CapturedPrimitive> PointsOfColor(float r, float g, float b) const;
    // The items between the pass-through markers `from` and `to` (exclusive); from the start
    // or to the end when a marker is missing.
    Capture Between(float from, float to) const;
};

// A run of bitmap characters drawn one after the other on one baseline: one piece of text.
struct CapturedText {
    float x = 0.0f;  // raster position of the first character
    float y = 0.0f;
    std::size_t length = 0;
    CapturedVertex color;
};

// Splits the captured bitmaps into texts: a new text starts wherever a character is not at the
// previous one's position plus `advance` pixels on the same row.
std::vector<CapturedText> TextRuns(const Capture& capture, float advance = 9.0f);

// Runs draw() in feedback mode (GL_3D_COLOR) and parses what came back.
Capture CaptureDrawing(const std::function<void()>& draw, std::size_t bufferFloats = 1u << 22);

// One whole viewer frame, Display(), captured.
Capture CaptureDisplay();

// RGB bytes of a rectangle of the back buffer, rows from the bottom, 3 bytes per pixel.
struct PixelBlock {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::uint8_t> rgb;

    // The colour at window pixel (px, py), which must lie inside the block.
    std::uint32_t At(int px, int py) const;  // 0xRRGGBB
    // Whether that colour is rgbColor within one step per channel (GL rounds 0.25 to 63 or 64).
    bool Near(int px, int py, std::uint32_t rgbColor) const;
};
PixelBlock ReadBackPixels(int x, int y, int width, int height);

// The whole window's back buffer.
PixelBlock ReadBackWindow();

// Lets GLUT handle what is pending for the test window (events, then the frames asked for with
// glutPostRedisplay) and returns how many frames it drew. The test window's display callback
// only counts; call this once before an action to start from nothing pending.
int DrawRequestedFrames();

int ModelviewStackDepth();
int ProjectionStackDepth();
bool CurrentRasterPositionValid();

// Starts a test from the viewer's start values: fresh ViewerState, LensSystem and analysis
// panel (hidden), the window
// size reshaped to 770 by 480, the viewer's initial GL state, the lens at `path` loaded and readied
// as start-up does. Returns false (with the reason in *failure when given) when loading or
// preparation fails.
bool LoadAndPrepareLens(const std::string& path, std::string* failure = nullptr);

// The same for a lens file written from `contents`.
bool LoadAndPrepareLensText(const std::string& contents, std::string* failure = nullptr);
