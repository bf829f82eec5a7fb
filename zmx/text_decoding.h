#pragma once

#include <string>

// The encodings .zmx files are written in, as far as the bytes tell.
enum class TextEncoding { Utf8, Utf8WithBom, Utf16LittleEndian, Utf16BigEndian, Latin1 };

// Human-readable name of the encoding, for the converted lens's header ("UTF-16 little-endian").
const char* TextEncodingName(TextEncoding encoding);

// Which encoding the bytes are in: UTF-16 by its byte-order mark (or, without one, when the
// text opens with an ASCII letter padded by a zero byte), UTF-8 by its mark or because every
// byte sequence is valid UTF-8, otherwise ISO-8859-1.
TextEncoding DetectTextEncoding(const std::string& bytes);

// The bytes as UTF-8 text, the byte-order mark removed. Line ends stay as they are. Unpaired
// UTF-16 surrogates and a trailing odd byte become U+FFFD.
std::string DecodeToUtf8(const std::string& bytes, TextEncoding encoding);
