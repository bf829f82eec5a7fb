#include "app/gl_primitives.h"

#include <GL/freeglut.h>

#include <cmath>

namespace {

bool Finite(float a, float b) { return std::isfinite(a) && std::isfinite(b); }

}  // namespace

void DrawSegment(float z0, float y0, float z1, float y1) {
    if (!Finite(z0, y0) || !Finite(z1, y1)) return;
    glBegin(GL_LINES);
    glVertex2f(z0, y0);
    glVertex2f(z1, y1);
    glEnd();
}

void DrawDot(float z, float y, float size) {
    glPointSize(size);
    if (Finite(z, y)) {
        glBegin(GL_POINTS);
        glVertex2f(z, y);
        glEnd();
    }
    glPointSize(1.0f);
}

void DrawLabel(float x, float y, const char* text) {
    if (!Finite(x, y)) return;
    glRasterPos2f(x, y);
    DrawCharacters(GLUT_BITMAP_9_BY_15, text);
}

void DrawCharacters(void* font, const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
        glutBitmapCharacter(font, static_cast<unsigned char>(*c));
    }
}
