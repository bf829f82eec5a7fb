#pragma once

// The GLUT input callbacks. Each changes the viewer state or the lens and asks for a frame
// (Reshape leaves that to GLUT); none draws.

// Keys: Escape quits; r snaps the ray origin to the axis; d shows or hides the rays; m switches
// the trace mode; = and - step the f-number by 0.1; f frames the lens and the image plane (again:
// the start-up view); h and ? show the help, which the next key or click only hides; p and s
// save the view as a PNG or an SVG; Tab and Shift+Tab step the analysis panel's pages forward
// and back; on the MTF page, < and > step its frequencies and k toggles its diffraction factor
// (elsewhere they do nothing). Letters are case-sensitive. GLUT's modifiers (glutGetModifiers) are
// read for Tab.
void Keyboard(unsigned char key, int x, int y);

// The same for a key pressed with the GLUT modifiers `modifiers` (GLUT_ACTIVE_SHIFT, ...):
// Keyboard's work, for callers outside an input callback, where GLUT has no modifiers to give.
void KeyPressed(unsigned char key, int modifiers);

// Records which of the left, middle and right buttons are held, and the pointer position. A
// press while the help is shown only hides it.
void Mouse(int button, int state, int x, int y);

// Drags: left pans, middle refocuses (horizontal) and moves the ray origin (vertical), right
// zooms. Several held buttons all apply, in that order.
void Motion(int x, int y);

// Takes the new window size and fits the GL viewport to it.
void Reshape(int width, int height);
