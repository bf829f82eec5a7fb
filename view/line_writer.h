#pragma once

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdio>

// Writes one fixed-size line of text with printf formatting, piece by piece, never past its end
// (what does not fit is cut), without allocating.
template <std::size_t Capacity>
class LineWriter {
public:
    explicit LineWriter(std::array<char, Capacity>& line) : line_(line) { line_[0] = 0; }

    void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        constexpr int kCapacity = static_cast<int>(Capacity);
        if (length_ >= kCapacity - 1) return;
        va_list values;
        va_start(values, format);
        const int written = std::vsnprintf(
            line_.data() + length_, static_cast<std::size_t>(kCapacity - length_), format, values);
        va_end(values);
        if (written > 0) length_ = std::min(length_ + written, kCapacity - 1);
    }

private:
    std::array<char, Capacity>& line_;
    int length_ = 0;
};
