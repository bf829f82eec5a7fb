#include "app/shift_tab.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

void DeliverShiftTabAsTab() {
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr) return;
    // Xlib loads the keyboard mapping at the first lookup; XRebindKeysym would load it while it
    // holds the display's lock, which with a threaded Xlib waits on itself for ever.
    XKeysymToKeycode(display, XK_Tab);
    const unsigned char tab[] = {'\t'};
    // The translation is matched against the modifiers left after the lookup: Shift, which
    // selected ISO_Left_Tab on the key, is used up by then, and Caps Lock and Num Lock are not.
    KeySym locks[] = {XK_Caps_Lock, XK_Num_Lock};
    XRebindKeysym(display, XK_ISO_Left_Tab, nullptr, 0, tab, 1);
    XRebindKeysym(display, XK_ISO_Left_Tab, locks, 1, tab, 1);
    XRebindKeysym(display, XK_ISO_Left_Tab, locks + 1, 1, tab, 1);
    XRebindKeysym(display, XK_ISO_Left_Tab, locks, 2, tab, 1);
}
