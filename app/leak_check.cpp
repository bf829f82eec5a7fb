#include "app/leak_check.h"

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>

namespace {

// Exit handlers run in the reverse order of registration: registered after glutInit's own,
// this one runs first, while the driver is still loaded. LeakSanitizer then skips its usual
// check at the very end.
void CheckLeaks() { __lsan_do_leak_check(); }

}  // namespace

void CheckLeaksBeforeGlutExit() { std::atexit(CheckLeaks); }
#else
void CheckLeaksBeforeGlutExit() {}
#endif
