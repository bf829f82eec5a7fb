#pragma once

// The few GL primitives the viewer draws with, each given in the coordinates of the projection
// in force. A primitive with a coordinate that is infinite or not a number is left out (or,
// for text, placed nowhere), so that a degenerate lens never hands GL such a vertex.

// One point of the given size; the point size goes back to 1 afterwards.
void DrawDot(float z, float y, float size);

// Text in GLUT's 9-by-15 bitmap font, starting at a raster position set at (x, y); it takes the
// colour current at that moment.
void DrawLabel(float x, float y, const char* text);

// Text in a GLUT bitmap font from the current raster position.
void DrawCharacters(void* font, const char* text);
