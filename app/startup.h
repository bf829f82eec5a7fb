#pragma once

// Readies the loaded lens for viewing: the initial zoom, exit pupil, cardinal points, smallest
// f-number and focus at the viewer's focus distance, then the ray origin on the image plane.
// On failure prints the reason to standard output and returns false.
bool PrepareViewer();

// Opens the 770 by 480 window "kavoptic", registers the callbacks and sets the GL state the
// frames start from. argc and argv go to glutInit.
void OpenViewerWindow(int& argc, char** argv);

// The GL state the frames start from, in the current window: both matrices the identity,
// GL_PROJECTION current, the very dark blue clear colour.
void SetInitialGLState();
