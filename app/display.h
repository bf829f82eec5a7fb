#pragma once

// The GLUT display callback: one whole frame as view/frame_drawing.h describes it (geometry,
// then labels, bars and status lines, then overlays), drawn on the GL canvas, then a buffer
// swap. A PNG asked for with p is written from the finished frame just before the swap.
void Display();

// The world projection: z grows to the left, y upward, scale/2 pixels per mm, shifted by the
// pan. Leaves GL_MODELVIEW at the identity and GL_PROJECTION current.
void SetViewProjection();

// Formats printf-style into a 256-byte buffer (longer text is cut) and draws it in the given
// bitmap font at window pixel (x, y) from the bottom-left corner. With a negative x or y no
// raster position is set and the text goes on where the last drawing left it. Leaves
// GL_MODELVIEW current and both matrices as they were.
void DrawText(int x, int y, void* font, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
