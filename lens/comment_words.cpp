/*
 * Splits comment text into words and classifies or quotes them, so that the parsers of value lines
 * share one notion of blank, number and row.
 */
#include "lens/comment_words.h"

#include <cstdlib>

#include "lens/printable_text.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

std::vector<std::string> CommentWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (IsBlank(c)) {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

std::string QuotedCommentLine(const std::vector<std::string>& words) {
    std::string text = "#";
    for (const std::string& w : words) text += " " + w;
    // 69 characters plus the dots make 72. The cut comes before escaping, so the quoted result can
    // be longer.
    if (text.size() > 72) text = text.substr(0, 69) + "...";
    return "\"" + PrintableText(text) + "\"";
}

bool IsNumberWord(const std::string& word) {
    const char* begin = word.c_str();
    char* end = nullptr;
    std::strtod(begin, &end);
    return end != begin && *end == '\0';
}

bool ReadRowNumber(const std::string& word, long& row) {
    if (word.empty()) return false;
    long value = 0;
    for (const char c : word) {
        if (c < '0' || c > '9') return false;
        // Past 10^12 the value stops growing, but later characters are still checked for being
        // digits.
        if (value <= 1000000000000L) value = value * 10 + (c - '0');
    }
    row = value;
    return true;
}
