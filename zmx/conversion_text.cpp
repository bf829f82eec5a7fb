/*
 * Formats numbers and file text for the header and messages; Clean and Shown both cut through
 * Shortened, and differ in blanking or escaping control characters.
 */
#include "zmx/conversion_text.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "lens/printable_text.h"

// Output past 511 bytes is cut off, so long text has to be joined outside it.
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

namespace {

// The text cut to at most 200 bytes, between characters.
std::string Shortened(std::string text) {
    constexpr std::size_t kLongest = 200;
    if (text.size() > kLongest) {
        // Steps back while the first dropped byte continues a UTF-8 character: one that starts at
        // byte 199 is dropped whole.
        std::size_t end = kLongest;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        text.resize(end);
    }
    return text;
}

}  // namespace

std::string Clean(const std::string& text) {
    std::string out;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        out.push_back(u < 0x20 || u == 0x7F ? ' ' : c);
    }
    return Shortened(out);
}

// The cut comes before the escaping, so the result can exceed 200 bytes.
std::string Shown(const std::string& text) { return PrintableText(Shortened(text)); }

std::string SurfaceName(int number) { return "surface " + std::to_string(number); }

bool IsAir(const std::string& glass) { return glass.empty() || Upper(glass) == "AIR"; }
