#include "tests/support/allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> calls{0};
// Calls still to go before the armed failure; -1 when none is armed.
std::atomic<long long> untilFailure{-1};
std::atomic<bool> failed{false};

}  // namespace

namespace allocations {

std::size_t Count() { return calls.load(); }

void FailOnce(std::size_t skip) {
    failed = false;
    untilFailure = static_cast<long long>(skip);
}

bool TakeFailure() {
    untilFailure = -1;
    return failed.exchange(false);
}

}  // namespace allocations

// Libraries loaded later may still reach the sanitizer's own operator new and free what it gave
// through these deletes (the GL driver's compiler does): the same heap underneath, but not the
// same operator, which AddressSanitizer would report as a mismatch. The second option is the
// viewer's own (app/leak_check.cpp), which this definition replaces.
extern "C" const char* __asan_default_options() {
    return "alloc_dealloc_mismatch=0:intercept_tls_get_addr=0";
}

// The array, no-throw and sized forms of the standard library call these. The deletes pair
// with these news, which GCC cannot see when it checks the frees against new expressions.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++calls;
    long long left = untilFailure.load();
    while (left >= 0 && !untilFailure.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 0) {
        failed = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
