#pragma once

// Counting, and failing on purpose, the calls of operator new in a test process. A test that
// calls these functions links the replacement operators of allocations.cpp, which then serve
// every allocation of its process.

#include <cstddef>

namespace allocations {

// The calls of operator new (every form) so far in this process.
std::size_t Count();

// Makes the allocation `skip` calls from now throw std::bad_alloc (0: the very next one), once;
// every other allocation is served.
void FailOnce(std::size_t skip);

// Whether the failure armed with FailOnce has happened. Disarms it either way.
bool TakeFailure();

}  // namespace allocations
