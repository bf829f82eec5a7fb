// The encodings .zmx files come in: each spelling of the same text decodes to the same UTF-8.
#include "zmx/text_decoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "NAME Ø30\n" in each encoding.
struct Case {
    const char* name;
    // Held as a string with its own length, because the UTF-16 spellings contain zero bytes that
    // would end a C string early.
    std::string bytes;
    TextEncoding encoding;
};

// Turns each input byte into one 16-bit unit, so it only reaches code points up to 0xFF and never
// produces surrogates.
std::string Utf16(const std::string& ascii, bool bigEndian, bool bom) {
    std::string out = bom ? (bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE")) : "";
    // For 0xD8 the halves are 00 and D8: big-endian appends 00 D8, little-endian D8 00.
    auto unit = [&](unsigned code) {
        const char high = static_cast<char>(code >> 8);
        const char low = static_cast<char>(code & 0xFF);
        out += bigEndian ? std::string{high, low} : std::string{low, high};
    };
    for (char c : ascii)
        unit(static_cast<unsigned char>(c) == 0xD8 ? 0x00D8 : static_cast<unsigned char>(c));
    return out;
}

// The literal is split because a hex escape takes every hex digit after it, so "\xD830" would be
// read as a single escape.
const std::string kLatin1 =
    "NAME \xD8"
    "30\r\n";
const std::string kUtf8 =
    "NAME \xC3\x98"
    "30\r\n";

TEST(TextDecoding, EveryEncodingGivesTheSameText) {
    const Case cases[] = {
        {"UTF-16 little-endian with mark", Utf16(kLatin1, false, true),
         TextEncoding::Utf16LittleEndian},
        {"UTF-16 big-endian with mark", Utf16(kLatin1, true, true), TextEncoding::Utf16BigEndian},
        {"UTF-16 little-endian without mark", Utf16(kLatin1, false, false),
         TextEncoding::Utf16LittleEndian},
        {"UTF-16 big-endian without mark", Utf16(kLatin1, true, false),
         TextEncoding::Utf16BigEndian},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + kUtf8, TextEncoding::Utf8WithBom},
        {"UTF-8", kUtf8, TextEncoding::Utf8},
        {"ISO-8859-1", kLatin1, TextEncoding::Latin1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The detected encoding drives the decoding, and all rows share one expected text, so a
        // byte order mark must be dropped and the carriage return kept.
        const TextEncoding detected = DetectTextEncoding(c.bytes);
        EXPECT_EQ(detected, c.encoding);
        EXPECT_EQ(DecodeToUtf8(c.bytes, detected), kUtf8);
    }
}

TEST(TextDecoding, BrokenUtf16BecomesReplacementCharacters) {
    // A lone high surrogate, a lone low one, and an odd trailing byte.
    const std::string bytes = std::string(
                                  "\xFF\xFE"
                                  "A\0\x00\xD8"
                                  "B\0\x00\xDC",
                                  10) +
                              "C";
    // The explicit length of 10 keeps the zero bytes. The unit after the lone high surrogate still
    // comes out as "B", and the final single byte gives the third U+FFFD.
    EXPECT_EQ(DecodeToUtf8(bytes, TextEncoding::Utf16LittleEndian),
              "A\xEF\xBF\xBD"
              "B\xEF\xBF\xBD\xEF\xBF\xBD");
    // A surrogate pair is one character.
    const std::string pair = std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6);
    // D83D DE00 combines to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, four bytes in UTF-8.
    EXPECT_EQ(DecodeToUtf8(pair, TextEncoding::Utf16LittleEndian), "\xF0\x9F\x98\x80");
}

TEST(TextDecoding, OverlongOrCutUtf8IsReadAsLatin1) {
    EXPECT_EQ(DetectTextEncoding("\xC0\xAF"), TextEncoding::Latin1);        // overlong "/"
    EXPECT_EQ(DetectTextEncoding("NAME \xC3"), TextEncoding::Latin1);       // cut short
    // Decoded by the three-byte pattern this would be U+D800, which UTF-8 does not allow.
    EXPECT_EQ(DetectTextEncoding("\xED\xA0\x80"), TextEncoding::Latin1);    // a surrogate
    EXPECT_EQ(DetectTextEncoding("\xF0\x9F\x98\x80"), TextEncoding::Utf8);  // four bytes
}

}  // namespace
