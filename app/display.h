#pragma once

// The GLUT display callback: one whole frame (axes, ray fan, lens and marks, bars, axis labels,
// the two status lines), then a buffer swap. The lens's cardinal points are recomputed after the
// axes, before the fan that needs them.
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
