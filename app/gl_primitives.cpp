/*
 * Draws at once in GL's immediate mode; DrawLabel sets the raster position, from which
 * DrawCharacters moves on glyph by glyph.
 */
#include "app/gl_primitives.h"

#include <GL/freeglut.h>

#include <cmath>

namespace {

bool Finite(float a, float b) { return std::isfinite(a) && std::isfinite(b); }

}  // namespace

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
        // Where char is signed, byte 0xE9 would arrive as -23; the cast makes it 233.
        glutBitmapCharacter(font, static_cast<unsigned char>(*c));
    }
}
