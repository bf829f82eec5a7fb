#pragma once

#include "app/gl_canvas.h"  // the window's text, DrawText

// The GLUT display callback: one whole frame as view/frame_drawing.h describes it (geometry,
// then labels, bars and status lines, then overlays), drawn on the GL canvas, then a buffer
// swap. A PNG asked for with p is written from the finished frame just before the swap.
void Display();

// The world projection: z grows to the left, y upward, scale/2 pixels per mm, shifted by the
// pan. Leaves GL_MODELVIEW at the identity and GL_PROJECTION current.
void SetViewProjection();
