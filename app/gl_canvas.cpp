#include "app/gl_canvas.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

bool Finite(float a, float b) { return std::isfinite(a) && std::isfinite(b); }

// The most vertices a batch holds: a lens of a million rows is drawn in batches of this many,
// not from one array of hundreds of megabytes.
constexpr std::size_t kBatchVertices = 65536;

// The open batch's vertices (x, y) and their colours (r, g, b). One canvas draws at a time, so
// one store serves them all, and it keeps its storage from frame to frame.
struct BatchStore {
    std::vector<GLfloat> vertices;
    std::vector<GLfloat> colours;
    BatchStore() {
        vertices.reserve(2 * kBatchVertices);
        colours.reserve(3 * kBatchVertices);
    }
};
BatchStore& Store() {
    static BatchStore store;
    return store;
}

// The pixel space of the status lines: 0 to size - 1 across the viewport. A viewport one pixel
// wide or high would make that range empty, which GL refuses; its one pixel column or row sits
// at 0 under a range of 1 just as well.
TextSpace StatusSpace(int width, int height) {
    TextSpace space;
    space.right = std::max(width - 1, 1);
    space.top = std::max(height - 1, 1);
    space.width = width;
    space.height = height;
    return space;
}

}  // namespace

void SetWorldProjection(const FrameView& view) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const float inv = 1.0f / view.scale;
    const float w = static_cast<float>(view.width);
    const float h = static_cast<float>(view.height);
    gluOrtho2D(w * inv, -w * inv, -h * inv, h * inv);
    glTranslated(view.panX, view.panY, 0.0);
}

GlCanvas::GlCanvas(const FrameView* view) : view_(view) {
    // Until SetColor, vertices take the colour in force, as glVertex would.
    GLfloat colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    std::copy(colour, colour + 3, rgb_);
}

GlCanvas::~GlCanvas() {
    Flush();
    if (flat_) glShadeModel(GL_SMOOTH);
}

void GlCanvas::Flush() {
    DrawBatch();
    FlushText();
}

void GlCanvas::DrawBatch() {
    BatchStore& store = Store();
    if (!open_) return;
    if (!store.vertices.empty()) {
        const bool lines = mode_ == GL_LINES;
        if (lines != flat_) {
            glShadeModel(lines ? GL_FLAT : GL_SMOOTH);
            flat_ = lines;
        }
        if (mode_ == GL_POINTS) glPointSize(pointSize_);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, store.vertices.data());
        glColorPointer(3, GL_FLOAT, 0, store.colours.data());
        glDrawArrays(mode_, 0, static_cast<GLsizei>(store.vertices.size() / 2));
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glColor3f(rgb_[0], rgb_[1], rgb_[2]);  // the array left the current colour undefined
    }
    if (mode_ == GL_POINTS) glPointSize(1.0f);
    store.vertices.clear();
    store.colours.clear();
    open_ = false;
}

void GlCanvas::Batch(unsigned int mode, float pointSize, std::size_t vertices) {
    if (open_ && mode_ == mode && (mode != GL_POINTS || pointSize == pointSize_)) {
        if (Store().vertices.size() / 2 + vertices <= kBatchVertices) return;
        DrawBatch();  // full: drawn, and the next one of the same kind goes on
        open_ = true;
        mode_ = mode;
        pointSize_ = pointSize;
        return;
    }
    DrawBatch();
    FlushText();  // text queued before this batch is drawn before it
    open_ = true;
    mode_ = mode;
    pointSize_ = pointSize;
}

void GlCanvas::Add(float x, float y) {
    BatchStore& store = Store();
    store.vertices.push_back(x);
    store.vertices.push_back(y);
    store.colours.push_back(rgb_[0]);
    store.colours.push_back(rgb_[1]);
    store.colours.push_back(rgb_[2]);
}

void GlCanvas::Use(Space space) {
    if (view_ == nullptr || space_ == space) return;
    DrawBatch();
    space_ = space;
    switch (space) {
        case Space::World:
            SetWorldProjection(*view_);
            break;
        case Space::RectanglePixels:
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            gluOrtho2D(0, view_->width, view_->height, 0);
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            break;
        case Space::Unknown:
            break;
    }
}

void GlCanvas::SetColor(float r, float g, float b) {
    rgb_[0] = r;
    rgb_[1] = g;
    rgb_[2] = b;
    glColor3f(r, g, b);
}

void GlCanvas::SetLineWidth(float width) {
    if (width == lineWidth_) return;
    if (open_ && mode_ == GL_LINES) DrawBatch();
    glLineWidth(width);
    lineWidth_ = width;
}

void GlCanvas::Segment(float z0, float y0, float z1, float y1) {
    if (!Finite(z0, y0) || !Finite(z1, y1)) return;
    Use(Space::World);
    Batch(GL_LINES, 0.0f, 2);
    Add(z0, y0);
    Add(z1, y1);
}

void GlCanvas::Dot(float z, float y, float size) {
    Use(Space::World);
    Batch(GL_POINTS, size, 1);
    if (Finite(z, y)) Add(z, y);
}

void GlCanvas::FillRect(int x0, int y0, int x1, int y1) {
    Use(Space::RectanglePixels);
    Batch(GL_QUADS, 0.0f, 4);
    Add(static_cast<float>(x0), static_cast<float>(y0));
    Add(static_cast<float>(x0), static_cast<float>(y1));
    Add(static_cast<float>(x1), static_cast<float>(y1));
    Add(static_cast<float>(x1), static_cast<float>(y0));
}

void GlCanvas::Text(const TextSpace& space, float x, float y, const char* text) {
    DrawBatch();  // what was drawn before the text lies under it
    QueueText(space, x, y, rgb_, text);
}

void GlCanvas::Label(float x, float y, const char* text) {
    if (view_ == nullptr || !Finite(x, y)) return;
    TextSpace space;
    space.right = view_->width;
    space.top = view_->height;
    space.width = view_->width;
    space.height = view_->height;
    Text(space, x, y, text);
}

void GlCanvas::StatusText(int x, int y, const char* text) {
    if (view_ == nullptr) return;
    if (x >= 0 && y >= 0) {
        Text(StatusSpace(view_->width, view_->height), static_cast<float>(x), static_cast<float>(y),
             text);
    } else {
        DrawBatch();
        QueueTextOn(text);
    }
}

void DrawText(int x, int y, void* font, const char* format, ...) {
    char text[256];
    va_list values;
    va_start(values, format);
    std::vsnprintf(text, sizeof text, format, values);  // cuts the text to fit
    va_end(values);

    GLint viewport[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLfloat colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    const TextSpace space = StatusSpace(viewport[2], viewport[3]);
    if (font == GLUT_BITMAP_9_BY_15) {
        if (x >= 0 && y >= 0) {
            QueueText(space, static_cast<float>(x), static_cast<float>(y), colour, text);
        } else {
            QueueTextOn(text);
        }
        FlushText();
    } else {
        // Only the 9-by-15 font has an atlas; another is drawn as its bitmaps.
        DrawBitmapText(space, font, static_cast<float>(x), static_cast<float>(y), x >= 0 && y >= 0,
                       text);
    }
    glMatrixMode(GL_MODELVIEW);
}
