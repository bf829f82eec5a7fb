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

// The GL driver is loaded with dlopen and keeps thread-local storage of its own. The sanitizer
// runtime of this toolchain, tracking such dynamic thread-local blocks, was seen to record a
// bogus one ("DTLS ... at 0x865-0x1800001967") and its leak check then crashed in its tracer
// ("Tracer caught signal 11"). Without that tracking the check scans the static thread-local
// storage and every heap block as before. Weak: a test program with options of its own
// (tests/support/allocations.cpp) gives this one too.
extern "C" __attribute__((weak)) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}

void CheckLeaksBeforeGlutExit() { std::atexit(CheckLeaks); }
#else
void CheckLeaksBeforeGlutExit() {}
#endif
