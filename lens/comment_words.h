#pragma once

#include <string>
#include <vector>

// Reading the comment lines that carry values for rows (asphere, glass, abbe and padding lines)
// and the design lines.

// The words of a line: runs of characters between blanks.
std::vector<std::string> CommentWords(const std::string& text);

// The line as a message quotes it: "#" and the words joined by single blanks, in double quotes,
// long lines cut short, control characters escaped (PrintableText).
std::string QuotedCommentLine(const std::vector<std::string>& words);

// True when the whole word reads as a number (what strtod takes, nothing after it): such a word
// where a row belongs names a row and must be one; any other word there makes the line free text.
bool IsNumberWord(const std::string& word);

// A whole word of decimal digits, as a row number. Numbers too large for any file (beyond 10^12)
// stay large instead of overflowing.
bool ReadRowNumber(const std::string& word, long& row);
