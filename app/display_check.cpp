/*
 * Tests the display that DISPLAY names by opening a connection and closing it at once, and returns
 * the reason for a failure.
 */
#include "app/display_check.h"

#include <X11/Xlib.h>

#include <cstdlib>

std::string MissingDisplay() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr) return "DISPLAY is not set";
    if (name[0] == '\0') return "DISPLAY is empty";
    ::Display* display = XOpenDisplay(name);
    if (display == nullptr) return std::string("cannot open the display '") + name + "'";
    XCloseDisplay(display);
    return "";
}
