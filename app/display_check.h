#pragma once

#include <string>

// Why no X display can be opened ("DISPLAY is not set", "DISPLAY is empty", "cannot open the
// display ':5'"), or "" when it can. GLUT ends the program with a bare "failed to open display" in
// that case; the viewer asks first and says what is needed.
std::string MissingDisplay();
