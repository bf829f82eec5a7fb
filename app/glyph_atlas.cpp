#include "app/glyph_atlas.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/freeglut.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// GL rounds a bitmap's lower-left corner down after adding this to the raster position, so that
// a position a rounding error below a whole pixel still lands on it.
constexpr float kBitmapEpsilon = 0.0001f;

constexpr int kGlyphs = 256;  // the font's characters, 1 to 255 drawn (0 ends a string)
constexpr int kColumns = 16;  // of the atlas, and of the grid the glyphs are rasterised in

// Where the next character goes, as GL keeps its raster position: window pixels from the
// viewport's lower-left corner, whether it lies in the view, and the colour it takes.
struct Raster {
    float x = 0.0f;
    float y = 0.0f;
    bool valid = true;
    float rgb[3] = {1.0f, 1.0f, 1.0f};
};
Raster raster;  // GL's initial raster position: (0, 0), valid, white

TextPath textPath = TextPath::GlyphAtlas;

// The texture of every glyph: one cell per character, kColumns cells a row, row 0 at the
// texture's bottom. A cell covers the pixels a glyph can light, from `left`, `bottom` relative to
// the pixel its raster position rounds to.
struct Atlas {
    enum class State { NotBuilt, Built, Unavailable };
    State state = State::NotBuilt;
    GLuint texture = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    int left = 0;
    int bottom = 0;
    int textureWidth = 0;
    int textureHeight = 0;
    float advance[kGlyphs] = {};
    bool blank[kGlyphs] = {};
    GLint largestViewport[2] = {0, 0};
};
Atlas atlas;

// The quads queued since the last flush: four corners each, with texture coordinates and the
// colour. Kept for the run, so that text allocates nothing once the first frames have grown it.
struct Queue {
    std::vector<GLfloat> corners;  // x, y window pixels
    std::vector<GLfloat> texels;   // s, t
    std::vector<GLfloat> colours;  // r, g, b
    Queue() {
        corners.reserve(8 * 2048);
        texels.reserve(8 * 2048);
        colours.reserve(12 * 2048);
    }
    bool empty() const { return corners.empty(); }
};
Queue& TheQueue() {
    static Queue queue;
    return queue;
}

int PowerOfTwoAtLeast(int n) {
    int p = 1;
    while (p < n) p *= 2;
    return p;
}

bool HasFramebufferObjects() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version != nullptr && std::atoi(version) >= 3) return true;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions != nullptr && std::strstr(extensions, "GL_ARB_framebuffer_object") != nullptr;
}

// Rasterises every glyph with glutBitmapCharacter into an offscreen framebuffer, one per cell
// of a grid, at raster positions half a pixel past whole pixels, and reads them back: the lit
// pixels of each, relative to the whole pixel, are the glyph as the bitmap path draws it.
bool RasteriseGlyphs(std::vector<unsigned char>& pixels, int probe, int origin) {
    const int size = kColumns * probe;
    GLint drawFramebuffer = 0;
    GLint readFramebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    GLint matrixMode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, size, 0.0, size, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    GLuint target = 0;
    GLuint framebuffer = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        glViewport(0, 0, size, size);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3f(1.0f, 1.0f, 1.0f);
        for (int c = 1; c < kGlyphs; ++c) {
            const float x = static_cast<float>((c % kColumns) * probe + origin) + 0.5f;
            const float y = static_cast<float>((c / kColumns) * probe + origin) + 0.5f;
            glRasterPos2f(x, y);
            glutBitmapCharacter(GLUT_BITMAP_9_BY_15, c);
        }
        pixels.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glReadPixels(0, 0, size, size, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &target);

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(matrixMode));
    glPopClientAttrib();
    glPopAttrib();
    return complete;
}

// The atlas from the rasterised glyphs: the cell is the smallest box that holds every lit
// pixel of every glyph, at the same place relative to the raster position.
bool BuildAtlas() {
    if (!HasFramebufferObjects()) return false;
    // Each glyph gets a probe cell of 32 pixels with its raster position 8 pixels in, room
    // enough for a 9-by-15 glyph's origin and size whatever they are.
    constexpr int kProbe = 32;
    constexpr int kOrigin = 8;
    std::vector<unsigned char> pixels;
    if (!RasteriseGlyphs(pixels, kProbe, kOrigin)) return false;
    const int size = kColumns * kProbe;
    const auto lit = [&](int c, int dx, int dy) {
        const int x = (c % kColumns) * kProbe + kOrigin + dx;
        const int y = (c / kColumns) * kProbe + kOrigin + dy;
        return pixels[static_cast<std::size_t>(y) * size + static_cast<std::size_t>(x)] != 0;
    };
    int x0 = kProbe, x1 = -kProbe, y0 = kProbe, y1 = -kProbe;
    for (int c = 1; c < kGlyphs; ++c) {
        atlas.blank[c] = true;
        for (int dy = -kOrigin; dy < kProbe - kOrigin; ++dy) {
            for (int dx = -kOrigin; dx < kProbe - kOrigin; ++dx) {
                if (!lit(c, dx, dy)) continue;
                atlas.blank[c] = false;
                x0 = std::min(x0, dx);
                x1 = std::max(x1, dx);
                y0 = std::min(y0, dy);
                y1 = std::max(y1, dy);
            }
        }
    }
    atlas.blank[0] = true;
    if (x0 > x1) return false;  // a font without a single lit pixel: nothing to gain
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, atlas.largestViewport);
    if (atlas.largestViewport[0] < 1 || atlas.largestViewport[1] < 1) return false;
    atlas.left = x0;
    atlas.bottom = y0;
    atlas.cellWidth = x1 - x0 + 1;
    atlas.cellHeight = y1 - y0 + 1;
    atlas.textureWidth = PowerOfTwoAtLeast(kColumns * atlas.cellWidth);
    atlas.textureHeight = PowerOfTwoAtLeast((kGlyphs / kColumns) * atlas.cellHeight);
    for (int c = 0; c < kGlyphs; ++c) {
        atlas.advance[c] = static_cast<float>(glutBitmapWidth(GLUT_BITMAP_9_BY_15, c));
    }

    // Alpha 255 where a glyph lights its pixel, 0 elsewhere.
    std::vector<unsigned char> alpha(static_cast<std::size_t>(atlas.textureWidth) *
                                         static_cast<std::size_t>(atlas.textureHeight),
                                     0);
    for (int c = 1; c < kGlyphs; ++c) {
        for (int j = 0; j < atlas.cellHeight; ++j) {
            for (int i = 0; i < atlas.cellWidth; ++i) {
                if (!lit(c, atlas.left + i, atlas.bottom + j)) continue;
                const int s = (c % kColumns) * atlas.cellWidth + i;
                const int t = (c / kColumns) * atlas.cellHeight + j;
                alpha[static_cast<std::size_t>(t) * atlas.textureWidth + s] = 255;
            }
        }
    }
    GLint binding = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glGenTextures(1, &atlas.texture);
    glBindTexture(GL_TEXTURE_2D, atlas.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, atlas.textureWidth, atlas.textureHeight, 0, GL_ALPHA,
                 GL_UNSIGNED_BYTE, alpha.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(binding));
    glPopClientAttrib();
    return true;
}

// Whether text goes through the atlas now: not on the bitmap path, not where GL rasterises
// nothing (feedback and selection must see the bitmaps), and only once the atlas is built.
bool UseAtlas() {
    if (textPath != TextPath::GlyphAtlas) return false;
    GLint mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    if (mode != GL_RENDER) return false;
    if (atlas.state == Atlas::State::NotBuilt) {
        atlas.state = BuildAtlas() ? Atlas::State::Built : Atlas::State::Unavailable;
    }
    return atlas.state == Atlas::State::Built;
}

// One coordinate's way to the window as GL takes it, in single precision without fused
// operations: the orthographic matrix's entries, the transform, then the viewport's scale and
// offset. `inside` is false when it falls outside the clip volume.
float ToWindow(double low, double high, int pixels, float value, bool& inside) {
    const float lo = static_cast<float>(low);
    const float hi = static_cast<float>(high);
    const float scale = 2.0f / (hi - lo);
    const float offset = -(hi + lo) / (hi - lo);
    const float product = value * scale;
    const float clip = product + offset;
    inside = inside && clip >= -1.0f && clip <= 1.0f;
    const float half = static_cast<float>(pixels) / 2.0f;
    const float scaled = clip * half;
    return scaled + half;
}

// The glyphs of text from the raster position on, as quads; moves the raster position on.
void QueueGlyphs(const char* text) {
    Queue& queue = TheQueue();
    const float s = 1.0f / static_cast<float>(atlas.textureWidth);
    const float t = 1.0f / static_cast<float>(atlas.textureHeight);
    for (const char* p = text; *p != '\0'; ++p) {
        const int c = static_cast<unsigned char>(*p);
        if (!atlas.blank[c]) {
            const float x0 = std::floor(raster.x + kBitmapEpsilon) + static_cast<float>(atlas.left);
            const float y0 =
                std::floor(raster.y + kBitmapEpsilon) + static_cast<float>(atlas.bottom);
            const float x1 = x0 + static_cast<float>(atlas.cellWidth);
            const float y1 = y0 + static_cast<float>(atlas.cellHeight);
            const float s0 = static_cast<float>((c % kColumns) * atlas.cellWidth) * s;
            const float t0 = static_cast<float>((c / kColumns) * atlas.cellHeight) * t;
            const float s1 = s0 + static_cast<float>(atlas.cellWidth) * s;
            const float t1 = t0 + static_cast<float>(atlas.cellHeight) * t;
            queue.corners.insert(queue.corners.end(), {x0, y0, x1, y0, x1, y1, x0, y1});
            queue.texels.insert(queue.texels.end(), {s0, t0, s1, t0, s1, t1, s0, t1});
            for (int k = 0; k < 4; ++k) {
                queue.colours.insert(queue.colours.end(), raster.rgb, raster.rgb + 3);
            }
        }
        raster.x += atlas.advance[c];
    }
}

// Moves the raster position on past text drawn on the bitmap path, as GL moves its own.
void AdvanceRaster(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        raster.x += static_cast<float>(
            glutBitmapWidth(GLUT_BITMAP_9_BY_15, static_cast<unsigned char>(*p)));
    }
}

}  // namespace

void DrawBitmapText(const TextSpace& space, void* font, float x, float y, bool placed,
                    const char* text) {
    if (placed) {
        GLint matrixMode = GL_MODELVIEW;
        glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        gluOrtho2D(space.left, space.right, space.bottom, space.top);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glRasterPos2f(x, y);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glMatrixMode(static_cast<GLenum>(matrixMode));
    }
    for (const char* p = text; *p != '\0'; ++p) {
        glutBitmapCharacter(font, static_cast<unsigned char>(*p));
    }
}

void SetTextPath(TextPath path) {
    FlushText();
    textPath = path;
}

TextPath CurrentTextPath() { return textPath; }

void QueueText(const TextSpace& space, float x, float y, const float rgb[3], const char* text) {
    bool inside = std::isfinite(x) && std::isfinite(y);
    raster.x = ToWindow(space.left, space.right, space.width, x, inside);
    raster.y = ToWindow(space.bottom, space.top, space.height, y, inside);
    raster.valid = inside;
    for (int i = 0; i < 3; ++i) raster.rgb[i] = rgb[i];
    if (!UseAtlas()) {
        FlushText();
        glColor3f(rgb[0], rgb[1], rgb[2]);
        DrawBitmapText(space, GLUT_BITMAP_9_BY_15, x, y, true, text);
        AdvanceRaster(text);
        return;
    }
    if (raster.valid) QueueGlyphs(text);
}

void QueueTextOn(const char* text) {
    if (!UseAtlas()) {
        FlushText();
        DrawBitmapText(TextSpace{}, GLUT_BITMAP_9_BY_15, 0.0f, 0.0f, false, text);
        AdvanceRaster(text);
        return;
    }
    if (raster.valid) QueueGlyphs(text);
}

void QueueTextAtRasterPosition(float x, float y, const char* text) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    glRasterPos2f(x, y);
    GLint valid = GL_FALSE;
    GLfloat position[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    GLfloat colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glGetIntegerv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
    glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
    glGetFloatv(GL_CURRENT_RASTER_COLOR, colour);
    // The tracked position is relative to the viewport's corner, as GL's is to the window's.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    raster.x = position[0] - static_cast<float>(viewport[0]);
    raster.y = position[1] - static_cast<float>(viewport[1]);
    raster.valid = valid == GL_TRUE;
    for (int i = 0; i < 3; ++i) raster.rgb[i] = colour[i];
    if (!UseAtlas()) {
        FlushText();
        DrawBitmapText(TextSpace{}, GLUT_BITMAP_9_BY_15, 0.0f, 0.0f, false, text);
        AdvanceRaster(text);
        return;
    }
    if (raster.valid) QueueGlyphs(text);
}

void FlushText() {
    Queue& queue = TheQueue();
    if (queue.empty()) return;

    // What the batch changes, to be put back after it.
    GLint matrixMode = GL_MODELVIEW;
    GLint viewport[4] = {0, 0, 0, 0};
    GLint binding = 0;
    GLint environment = GL_MODULATE;
    GLint alphaFunction = GL_ALWAYS;
    GLfloat alphaReference = 0.0f;
    GLint polygonMode[2] = {GL_FILL, GL_FILL};
    GLint shadeModel = GL_SMOOTH;
    GLfloat colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &environment);
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &alphaFunction);
    glGetFloatv(GL_ALPHA_TEST_REF, &alphaReference);
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    glGetIntegerv(GL_SHADE_MODEL, &shadeModel);
    glGetFloatv(GL_CURRENT_COLOR, colour);
    const bool texturing = glIsEnabled(GL_TEXTURE_2D) == GL_TRUE;
    const bool alphaTest = glIsEnabled(GL_ALPHA_TEST) == GL_TRUE;

    // A bitmap is cut by the window, not by the viewport: the quads are drawn through the
    // largest viewport GL has, one pixel a unit from the viewport's corner, and the window's
    // edges cut them. (Its size is a power of two: whole pixels map to whole pixels exactly.)
    glViewport(0, 0, atlas.largestViewport[0], atlas.largestViewport[1]);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-viewport[0], atlas.largestViewport[0] - viewport[0], -viewport[1],
            atlas.largestViewport[1] - viewport[1], -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glBindTexture(GL_TEXTURE_2D, atlas.texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
    glAlphaFunc(GL_GREATER, 0.5f);
    glEnable(GL_ALPHA_TEST);
    if (polygonMode[0] != GL_FILL || polygonMode[1] != GL_FILL) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    if (shadeModel != GL_SMOOTH) glShadeModel(GL_SMOOTH);  // flat costs more for these quads

    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, queue.corners.data());
    glTexCoordPointer(2, GL_FLOAT, 0, queue.texels.data());
    glColorPointer(3, GL_FLOAT, 0, queue.colours.data());
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(queue.corners.size() / 2));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    queue.corners.clear();
    queue.texels.clear();
    queue.colours.clear();

    if (shadeModel != GL_SMOOTH) glShadeModel(static_cast<GLenum>(shadeModel));
    if (polygonMode[0] != GL_FILL || polygonMode[1] != GL_FILL) {
        glPolygonMode(GL_FRONT, static_cast<GLenum>(polygonMode[0]));
        glPolygonMode(GL_BACK, static_cast<GLenum>(polygonMode[1]));
    }
    if (!alphaTest) glDisable(GL_ALPHA_TEST);
    glAlphaFunc(static_cast<GLenum>(alphaFunction), alphaReference);
    if (!texturing) glDisable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, environment);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(binding));
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(matrixMode));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glColor4fv(colour);
}
