#pragma once

#include <cstddef>

// The calls of operator new the process has made so far (the benchmarks run on one thread).
// Counted by the replacement operator new of lens_bench.cpp.
std::size_t AllocationCount();
