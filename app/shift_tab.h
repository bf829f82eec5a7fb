#pragma once

// Shift+Tab for the viewer's window. Under X the Tab key with Shift held gives the keysym
// ISO_Left_Tab, which freeglut turns into no character and no special key, so that Shift+Tab
// would never reach the keyboard callback. This asks Xlib, for this program's display connection
// only (XRebindKeysym changes nothing in the X server or for other programs), to translate
// ISO_Left_Tab (with or without Caps Lock and Num Lock) into the character Tab, so that
// Shift+Tab arrives as key 9 with GLUT_ACTIVE_SHIFT, as GLUT reports it elsewhere. Call after the
// window is created, with its GL context current.
void DeliverShiftTabAsTab();
