#pragma once

// In a build with AddressSanitizer, makes LeakSanitizer check for leaks as the process exits
// but before GLUT's own exit handler closes the X display. Closing it unloads the GL driver,
// and after that the driver's allocations for the life of the process carry no library name
// that a suppression could match. Call once, after glutInit. Does nothing in other builds.
void CheckLeaksBeforeGlutExit();
