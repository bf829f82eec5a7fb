#include "app/gl_canvas.h"

#include <GL/freeglut.h>

#include <cmath>

#include "app/display.h"
#include "app/gl_primitives.h"

namespace {

bool Finite(float a, float b) { return std::isfinite(a) && std::isfinite(b); }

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

GlCanvas::GlCanvas(const FrameView* view) : view_(view) {}

GlCanvas::~GlCanvas() { Flush(); }

void GlCanvas::Flush() {
    if (inside_) glEnd();
    inside_ = false;
    open_ = 0;
}

void GlCanvas::Begin(unsigned int mode) {
    if (inside_ && open_ == mode) return;
    Flush();
    glBegin(mode);
    inside_ = true;
    open_ = mode;
}

void GlCanvas::Use(Space space) {
    if (view_ == nullptr || space_ == space) return;
    Flush();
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
        case Space::TextPixels:
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            gluOrtho2D(0, view_->width, 0, view_->height);
            break;
        case Space::Unknown:
            break;
    }
}

void GlCanvas::SetColor(float r, float g, float b) {
    glColor3f(r, g, b);  // allowed between glBegin and glEnd
}

void GlCanvas::SetLineWidth(float width) {
    if (width == lineWidth_) return;
    Flush();
    glLineWidth(width);
    lineWidth_ = width;
}

void GlCanvas::Segment(float z0, float y0, float z1, float y1) {
    if (!Finite(z0, y0) || !Finite(z1, y1)) return;
    Use(Space::World);
    Begin(GL_LINES);
    glVertex2f(z0, y0);
    glVertex2f(z1, y1);
}

void GlCanvas::Dot(float z, float y, float size) {
    Use(Space::World);
    Flush();
    DrawDot(z, y, size);
}

void GlCanvas::FillRect(int x0, int y0, int x1, int y1) {
    if (view_ == nullptr) return;
    Use(Space::RectanglePixels);
    Begin(GL_QUADS);
    glVertex2i(x0, y0);
    glVertex2i(x0, y1);
    glVertex2i(x1, y1);
    glVertex2i(x1, y0);
}

void GlCanvas::Label(float x, float y, const char* text) {
    if (view_ == nullptr) return;
    Use(Space::TextPixels);
    Flush();
    DrawLabel(x, y, text);
}

void GlCanvas::StatusText(int x, int y, const char* text) {
    if (view_ == nullptr) return;
    Flush();
    DrawText(x, y, GLUT_BITMAP_9_BY_15, "%s", text);
}
