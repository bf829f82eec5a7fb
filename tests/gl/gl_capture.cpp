/*
 * Drawing runs either in GL's feedback mode, whose float stream is parsed into primitives in
 * drawing order, or as normal rendering that is read back as back-buffer pixels. Filters, marker
 * slices and text runs then work on copies of the parsed items, without touching GL again.
 * Everything that calls GL needs the test window's context to be current. Lens loading replaces
 * the global viewer, lens system and panel, so a test sets its own values after loading and before
 * capturing.
 */
#include "tests/gl/gl_capture.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "app/analysis_panel.h"
#include "app/display.h"
#include "app/input.h"
#include "app/startup.h"
#include "app/viewer_state.h"
#include "tests/support/temp_file.h"

// Each channel is compared on its own and alpha is ignored, so a translucent vertex matches its
// opaque colour.
bool CapturedVertex::HasColor(float red, float green, float blue, float tolerance) const {
    return std::fabs(r - red) <= tolerance && std::fabs(g - green) <= tolerance &&
           std::fabs(b - blue) <= tolerance;
}

std::vector<CapturedPrimitive> Capture::Of(PrimitiveKind kind) const {
    std::vector<CapturedPrimitive> found;
    for (const CapturedPrimitive& p : items) {
        if (p.kind == kind) found.push_back(p);
    }
    return found;
}

std::vector<CapturedPrimitive> Capture::LinesOfColor(float r, float g, float b) const {
    std::vector<CapturedPrimitive> found;
    for (const CapturedPrimitive& p : items) {
        // The kind is tested first because a pass-through item has no vertices, so `vertices[0]`
        // would be out of range.
        if (p.kind == PrimitiveKind::Line && p.vertices[0].HasColor(r, g, b)) found.push_back(p);
    }
    return found;
}

std::vector<CapturedPrimitive> Capture::PointsOfColor(float r, float g, float b) const {
    std::vector<CapturedPrimitive> found;
    for (const CapturedPrimitive& p : items) {
        if (p.kind == PrimitiveKind::Point && p.vertices[0].HasColor(r, g, b)) found.push_back(p);
    }
    return found;
}

Capture Capture::Between(float from, float to) const {
    Capture part;
    bool hasFrom = false;
    // A first pass looks for `from`, since a missing start marker means collecting from the first
    // item.
    for (const CapturedPrimitive& p : items) {
        if (p.kind == PrimitiveKind::PassThrough && p.marker == from) hasFrom = true;
    }
    bool inside = !hasFrom;
    for (const CapturedPrimitive& p : items) {
        if (p.kind == PrimitiveKind::PassThrough) {
            if (p.marker == from) {
                inside = true;
                continue;
            }
            // A `to` that comes before `from` is skipped. Markers with other values are kept as
            // items when inside the range.
            if (p.marker == to && inside) break;
        }
        if (inside) part.items.push_back(p);
    }
    return part;
}

std::vector<CapturedText> TextRuns(const Capture& capture, float advance) {
    std::vector<CapturedText> runs;
    float nextX = 0.0f;
    float rowY = 0.0f;
    for (const CapturedPrimitive& p : capture.items) {
        if (p.kind != PrimitiveKind::Bitmap) continue;
        const CapturedVertex& v = p.vertices[0];
        // With an advance of 9, characters at x = 20, 29 and 38 on one row form one run of length
        // 3, and one at 60 starts the next. A colour change alone doesn't split a run: it keeps
        // its first character's colour.
        if (runs.empty() || v.y != rowY || std::fabs(v.x - nextX) > 1e-3f) {
            CapturedText text;
            text.x = v.x;
            text.y = v.y;
            text.color = v;
            runs.push_back(text);
        }
        ++runs.back().length;
        nextX = v.x + advance;
        rowY = v.y;
    }
    return runs;
}

namespace {

// In RGBA mode a GL_3D_COLOR vertex is x, y, z, then r, g, b, a.
constexpr std::size_t kVertexFloats = 7;

// Skips z at offset 2 and moves `i` past the whole vertex, so successive calls read successive
// vertices.
CapturedVertex ReadVertex(const std::vector<GLfloat>& buffer, std::size_t& i) {
    CapturedVertex v;
    v.x = buffer[i];
    v.y = buffer[i + 1];
    v.r = buffer[i + 3];
    v.g = buffer[i + 4];
    v.b = buffer[i + 5];
    v.a = buffer[i + 6];
    i += kVertexFloats;
    return v;
}

// Each item is a token followed by a payload whose size depends on it: a line takes 1 + 14 floats,
// a triangle 1 + 1 + 21.
void ParseFeedback(const std::vector<GLfloat>& buffer, std::size_t used, Capture& capture) {
    std::size_t i = 0;
    while (i < used) {
        const int token = static_cast<int>(buffer[i++]);
        CapturedPrimitive p;
        switch (token) {
            case GL_LINE_TOKEN:
            case GL_LINE_RESET_TOKEN:
                p.kind = PrimitiveKind::Line;
                p.vertices.push_back(ReadVertex(buffer, i));
                p.vertices.push_back(ReadVertex(buffer, i));
                break;
            case GL_POINT_TOKEN:
                p.kind = PrimitiveKind::Point;
                p.vertices.push_back(ReadVertex(buffer, i));
                break;
            case GL_POLYGON_TOKEN: {
                p.kind = PrimitiveKind::Polygon;
                const int n = static_cast<int>(buffer[i++]);
                for (int k = 0; k < n; ++k) p.vertices.push_back(ReadVertex(buffer, i));
                break;
            }
            case GL_BITMAP_TOKEN:
            case GL_DRAW_PIXEL_TOKEN:
            case GL_COPY_PIXEL_TOKEN:
                p.kind = PrimitiveKind::Bitmap;
                p.vertices.push_back(ReadVertex(buffer, i));
                break;
            case GL_PASS_THROUGH_TOKEN:
                p.kind = PrimitiveKind::PassThrough;
                p.marker = buffer[i++];
                break;
            default:
                // The payload length of an unknown token is unknown, so parsing can't resume after
                // it. The test fails, and the items read so far stay in `capture`.
                ADD_FAILURE_AT(__FILE__, __LINE__);
                return;
        }
        capture.items.push_back(std::move(p));
    }
}

}  // namespace

Capture CaptureDrawing(const std::function<void()>& draw, std::size_t bufferFloats) {
    std::vector<GLfloat> buffer(bufferFloats);
    // The buffer must be registered before feedback mode is entered, and must stay alive until the
    // mode is left.
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode returns the number of floats written, or a negative value if they
    // didn't fit.
    const GLint used = glRenderMode(GL_RENDER);
    Capture capture;
    if (used < 0) {
        capture.overflowed = true;
        return capture;
    }
    ParseFeedback(buffer, static_cast<std::size_t>(used), capture);
    return capture;
}

Capture CaptureDisplay() {
    return CaptureDrawing([] { Display(); });
}

bool PixelBlock::Near(int px, int py, std::uint32_t rgbColor) const {
    const std::uint32_t actual = At(px, py);
    // Channels are compared separately, so 0x3f3f3f matches 0x404040, while 0x0000ff and 0x000100
    // differ although the packed numbers are adjacent.
    for (const int shift : {16, 8, 0}) {
        const int a = static_cast<int>((actual >> shift) & 0xffu);
        const int e = static_cast<int>((rgbColor >> shift) & 0xffu);
        if (std::abs(a - e) > 1) return false;
    }
    return true;
}

std::uint32_t PixelBlock::At(int px, int py) const {
    // In a block at (10, 20) that is 7 wide, pixel (12, 21) starts at byte 3 * (1 * 7 + 2) = 27.
    const std::size_t i = 3u * static_cast<std::size_t>((py - y) * width + (px - x));
    return (std::uint32_t{rgb[i]} << 16) | (std::uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
}

PixelBlock ReadBackPixels(int x, int y, int width, int height) {
    PixelBlock block;
    block.x = x;
    block.y = y;
    block.width = width;
    block.height = height;
    block.rgb.resize(3u * static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    glFinish();
    glReadBuffer(GL_BACK);
    // Rows are packed without padding, as `At` expects. With GL's default alignment of 4, a
    // 7-pixel row would take 24 bytes instead of 21 and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, block.rgb.data());
    return block;
}

PixelBlock ReadBackWindow() {
    return ReadBackPixels(0, 0, viewer.windowWidth, viewer.windowHeight);
}

namespace {

// Shared with the callback, because GLUT passes it no arguments.
int framesDrawn = 0;

void CountFrame() { ++framesDrawn; }

}  // namespace

int DrawRequestedFrames() {
    // The counting callback stays installed for the current window after the return.
    glutDisplayFunc(CountFrame);
    framesDrawn = 0;
    glutMainLoopEvent();
    return framesDrawn;
}

int ModelviewStackDepth() {
    // A depth of 1 means that only the base matrix is on the stack, so equal depths before and
    // after drawing show balanced pushes and pops.
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    return depth;
}

int ProjectionStackDepth() {
    GLint depth = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    return depth;
}

// GL marks the raster position invalid when it is set outside the clip volume, and then ignores
// bitmaps drawn from it.
bool CurrentRasterPositionValid() {
    GLint valid = GL_FALSE;
    glGetIntegerv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
    return valid == GL_TRUE;
}

bool LoadAndPrepareLens(const std::string& path, std::string* failure) {
    // The globals are reset first so that the reshape below uses the start-up window size, not one
    // left by an earlier test. After a failure they stay reset or partly loaded.
    viewer = ViewerState{};
    lensSystem = LensSystem{};
    analysisPanel = AnalysisPanel{};
    Reshape(viewer.windowWidth, viewer.windowHeight);
    SetInitialGLState();
    if (!lensSystem.Load(path.c_str())) {
        if (failure != nullptr) *failure = "cannot load " + path;
        return false;
    }
    if (!PrepareViewer()) {
        if (failure != nullptr) *failure = "start-up preparation refused " + path;
        return false;
    }
    return true;
}

bool LoadAndPrepareLensText(const std::string& contents, std::string* failure) {
    // The named object lives until the load has returned. A failure message names this file's
    // path.
    const TempFile file(contents);
    return LoadAndPrepareLens(file.path(), failure);
}
