/*
 * Turns a padding comment into row numbers, checks them against the lens's elements, and writes
 * such a comment back out. Parsing judges only the form of the line; whether a row exists, is the
 * stop or lies in air is settled when the rows are applied. Rows count from 1 until that step
 * turns them into indices.
 */
#include "lens/padding_line.h"

#include "lens/comment_words.h"
#include "lens/printable_text.h"

PaddingLineParse ParsePaddingLine(const std::string& comment, std::vector<long>& rows,
                                  std::string& error) {
    const std::vector<std::string> words = CommentWords(comment);
    if (words.size() < 2 || words[0] != "padding:") return PaddingLineParse::Comment;
    long first = 0;
    if (!ReadRowNumber(words[1], first)) return PaddingLineParse::Comment;  // free text
    // Collected apart, so that a bad word late in the line leaves the caller's rows untouched.
    std::vector<long> read;
    // Starts at the first number again to put it through the range check: "padding: 0" is
    // malformed, not free text.
    for (std::size_t i = 1; i < words.size(); ++i) {
        long row = 0;
        if (!ReadRowNumber(words[i], row) || row < 1) {
            error = "Padding line: \"" + PrintableText(words[i]) +
                    "\" is not a row number (rows count from 1, the front row).";
            return PaddingLineParse::Malformed;
        }
        read.push_back(row);
    }
    rows.insert(rows.end(), read.begin(), read.end());
    return PaddingLineParse::Padding;
}

bool ApplyPaddingRows(const std::vector<long>& rows, std::vector<LensElement>& fileOrder,
                      std::string& error) {
    std::size_t lastSurface = fileOrder.size();
    for (std::size_t i = 0; i < fileOrder.size(); ++i) {
        if (!fileOrder[i].isStop) lastSurface = i;
    }
    for (const long row : rows) {
        const std::string where = "Padding line: row " + std::to_string(row);
        if (row > static_cast<long>(fileOrder.size())) {
            error = where + " does not exist (the file has " + std::to_string(fileOrder.size()) +
                    " rows).";
            return false;
        }
        // Needs row >= 1, which the parser ensures; row 0 would wrap to a huge index.
        const std::size_t k = static_cast<std::size_t>(row - 1);
        if (fileOrder[k].isStop) {
            error = where + " is the aperture stop.";
            return false;
        }
        // The medium in front is that behind the surface before it, stops looked past.
        float front = 1.0f;
        // For the front row (k = 0) the loop never runs and front stays 1, air.
        for (std::size_t j = k; j-- > 0;) {
            if (!fileOrder[j].isStop) {
                front = fileOrder[j].refractiveIndex;
                break;
            }
        }
        const float behind = k == lastSurface ? 1.0f : fileOrder[k].refractiveIndex;
        if (front != 1.0f || behind != 1.0f) {
            error = where + " does not lie in air on both sides, so it is a surface of the lens.";
            return false;
        }
        fileOrder[k].padding = true;
    }
    return true;
}

std::string FormatPaddingLine(const std::vector<long>& rows) {
    if (rows.empty()) return "";
    std::string text = "# padding:";
    for (const long row : rows) text += " " + std::to_string(row);
    return text + "\n";
}
