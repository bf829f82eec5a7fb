#include "zmx/conversion_text.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>

std::string Printf(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

std::string Num(double value) { return Printf("%.6g", value); }

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Clean(const std::string& text) {
    constexpr std::size_t kLongest = 200;
    std::string out;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        out.push_back(u < 0x20 || u == 0x7F ? ' ' : c);
    }
    if (out.size() > kLongest) {
        std::size_t end = kLongest;
        while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80) --end;
        out.resize(end);
    }
    return out;
}

std::string SurfaceName(int number) { return "surface " + std::to_string(number); }

bool IsAir(const std::string& glass) { return glass.empty() || Upper(glass) == "AIR"; }
