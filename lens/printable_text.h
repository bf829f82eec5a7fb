#pragma once

#include <string>

// Text from a file quoted in a one-line message: each control character (below 0x20, and 0x7F)
// written as \xHH, so that the message stays one plain line and still shows what the file holds.
std::string PrintableText(const std::string& text);
