/*
 * Guesses a byte string's encoding from its first bytes and its validity as UTF-8, then rewrites
 * it as UTF-8 text. Detection tries byte-order marks first, then the zero-byte pattern of unmarked
 * UTF-16, then strict UTF-8, and falls back to ISO-8859-1, which accepts any bytes. The encoding
 * found is meant to be handed to the decoder with the same bytes, as the decoder does not check
 * that they match. Nothing is kept between calls.
 */
#include "zmx/text_decoding.h"

#include <cstdint>

namespace {

// Expects a code point that is no surrogate and at most U+10FFFF, and does not check it. The lead
// byte's high bits give the sequence length and each later byte carries six bits: U+20AC becomes
// E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

constexpr std::uint32_t kReplacement = 0xFFFD;

// Where char is signed, a byte such as 0xE9 would be negative and spoil the comparisons and
// shifts, so bytes are read through this cast.
unsigned char Byte(const std::string& s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

bool StartsWith(const std::string& bytes, const char* prefix, std::size_t length) {
    return bytes.size() >= length && bytes.compare(0, length, prefix, length) == 0;
}

// Strict UTF-8: shortest forms only, no surrogates, nothing beyond U+10FFFF.
bool IsValidUtf8(const std::string& s, std::size_t from) {
    std::size_t i = from;
    while (i < s.size()) {
        const unsigned char c = Byte(s, i);
        std::size_t extra = 0;
        std::uint32_t code = 0;
        // The smallest code that needs this many bytes; a lower one is an overlong form.
        std::uint32_t least = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
            least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
            least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        // The sequence's last byte is at i + extra, so a character cut off at the end makes the
        // whole text invalid.
        if (i + extra >= s.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const unsigned char d = Byte(s, i + k);
            if ((d & 0xC0) != 0x80) return false;
            code = (code << 6) | (d & 0x3F);
        }
        // C0 80 decodes to 0, below its least of 0x80, and ED A0 80 to the surrogate 0xD800; both
        // are refused.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string DecodeUtf16(const std::string& bytes, bool bigEndian) {
    std::size_t i = 0;
    const bool bom =
        bigEndian ? StartsWith(bytes, "\xFE\xFF", 2) : StartsWith(bytes, "\xFF\xFE", 2);
    // Unmarked text is decoded from its first byte.
    if (bom) i = 2;
    auto unit = [&](std::size_t at) -> std::uint32_t {
        const std::uint32_t a = Byte(bytes, at);
        const std::uint32_t b = Byte(bytes, at + 1);
        return bigEndian ? (a << 8) | b : (b << 8) | a;
    };
    std::string out;
    out.reserve(bytes.size() / 2);
    while (i + 1 < bytes.size()) {
        const std::uint32_t u = unit(i);
        i += 2;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < bytes.size()) {
                const std::uint32_t low = unit(i);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    i += 2;
                    // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                    // U+1F600.
                    AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                    continue;
                }
            }
            // The unit after a lone high surrogate has not been consumed, so it is decoded on its
            // own in the next round.
            AppendUtf8(out, kReplacement);
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, u);
        }
    }
    if (i < bytes.size()) AppendUtf8(out, kReplacement);
    return out;
}

}  // namespace

const char* TextEncodingName(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf8:
            return "UTF-8";
        case TextEncoding::Utf8WithBom:
            return "UTF-8 with byte-order mark";
        case TextEncoding::Utf16LittleEndian:
            return "UTF-16 little-endian";
        case TextEncoding::Utf16BigEndian:
            return "UTF-16 big-endian";
        case TextEncoding::Latin1:
            return "ISO-8859-1";
    }
    return "";
}

TextEncoding DetectTextEncoding(const std::string& bytes) {
    if (StartsWith(bytes, "\xFF\xFE", 2)) return TextEncoding::Utf16LittleEndian;
    if (StartsWith(bytes, "\xFE\xFF", 2)) return TextEncoding::Utf16BigEndian;
    // This mark is itself valid UTF-8, so it must be tested before the validity check or it would
    // stay in the text.
    if (StartsWith(bytes, "\xEF\xBB\xBF", 3)) return TextEncoding::Utf8WithBom;
    // Without a mark, UTF-16 shows as a letter beside a zero byte in each of the first units.
    if (bytes.size() >= 4) {
        const unsigned char b0 = Byte(bytes, 0), b1 = Byte(bytes, 1);
        const unsigned char b2 = Byte(bytes, 2), b3 = Byte(bytes, 3);
        if (IsAsciiLetter(b0) && b1 == 0 && IsAsciiLetter(b2) && b3 == 0) {
            return TextEncoding::Utf16LittleEndian;
        }
        if (b0 == 0 && IsAsciiLetter(b1) && b2 == 0 && IsAsciiLetter(b3)) {
            return TextEncoding::Utf16BigEndian;
        }
    }
    // Empty and pure ASCII input count as UTF-8.
    return IsValidUtf8(bytes, 0) ? TextEncoding::Utf8 : TextEncoding::Latin1;
}

std::string DecodeToUtf8(const std::string& bytes, TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf16LittleEndian:
            return DecodeUtf16(bytes, false);
        case TextEncoding::Utf16BigEndian:
            return DecodeUtf16(bytes, true);
        case TextEncoding::Utf8WithBom:
            // Drops three bytes unseen; substr throws on fewer than three.
            return bytes.substr(3);
        case TextEncoding::Utf8:
            return bytes;
        case TextEncoding::Latin1: {
            std::string out;
            out.reserve(bytes.size());
            // An ISO-8859-1 byte is its own code point, so E9 becomes C3 A9.
            for (char c : bytes) AppendUtf8(out, static_cast<unsigned char>(c));
            return out;
        }
    }
    return bytes;
}
