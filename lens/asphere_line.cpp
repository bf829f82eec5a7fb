/*
 * Turns asphere comment lines into element values and back. Parsing handles one line at a time and
 * knows nothing of the lens; the collected lines are then applied to the rows in file order, where
 * row existence, the stop and duplicates are checked. The formatter writes the same two forms, so
 * its output can be parsed again.
 */
#include "lens/asphere_line.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "lens/comment_words.h"
#include "lens/printable_text.h"

namespace {

// A whole word that reads as a number within the float range.
bool ReadNumber(const std::string& word, float& value) {
    const char* begin = word.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    // Needs at least one character converted and nothing left over. "nan" and "inf" fail the
    // finite test and 1e39 the range test; value is then left as it was.
    if (end == begin || *end != '\0' || !std::isfinite(v) || std::fabs(v) > FLT_MAX) return false;
    value = static_cast<float>(v);
    return true;
}

const char* const kTermNames[Asphere::kTermCount] = {"A2",  "A4",  "A6",  "A8",
                                                     "A10", "A12", "A14", "A16"};

std::string Number(float value) {
    char buffer[32];
    // Nine significant digits are enough for a float to read back as the same value.
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    return buffer;
}

}  // namespace

AsphereLineParse ParseAsphereLine(const std::string& comment, AsphereLine& line,
                                  std::string& error) {
    const std::vector<std::string> words = CommentWords(comment);
    if (words.empty()) return AsphereLineParse::Comment;
    std::size_t first = 0;  // the word holding the row
    // Filled locally and copied out only on success, so the caller's line stays untouched for a
    // comment or a malformed line.
    AsphereLine read;
    // Words are split at blanks, so the r² form's prefix takes two words and its row is words[2]
    // instead of words[1].
    if (words[0] == "asphere:") {
        read.form = AsphereLine::Form::Conic;
        first = 1;
    } else if (words[0] == "asphere" && words.size() >= 2 && words[1] == "A2:") {
        read.form = AsphereLine::Form::R2Term;
        first = 2;
    } else {
        return AsphereLineParse::Comment;
    }
    read.text = QuotedCommentLine(words);
    const std::string where = "Asphere line " + read.text + ": ";

    if (words.size() <= first) {
        error = where + "no row number.";
        return AsphereLineParse::Malformed;
    }
    // A line whose first word is not a number at all is free text ("# asphere: none"), as such
    // header lines have always been; a number there names a row and must be one.
    if (!IsNumberWord(words[first])) return AsphereLineParse::Comment;
    // "2.5" and "-1" read as numbers but are not all digits, so they fail here; "0" is all digits
    // and fails the second test.
    if (!ReadRowNumber(words[first], read.row) || read.row < 1) {
        error = where + "\"" + PrintableText(words[first]) +
                "\" is not a row number (rows count from 1, the front row).";
        return AsphereLineParse::Malformed;
    }
    read.rowText = words[first];
    const std::vector<std::string> values(words.begin() + static_cast<long>(first) + 1,
                                          words.end());
    if (read.form == AsphereLine::Form::R2Term) {
        if (values.size() != 1) {
            error = where + "one value expected after the row, the r^2 coefficient A2.";
            return AsphereLineParse::Malformed;
        }
        if (!ReadNumber(values[0], read.values.terms[0])) {
            error = where + "A2 \"" + PrintableText(values[0]) +
                    "\" is not a number within the float range.";
            return AsphereLineParse::Malformed;
        }
    } else {
        if (values.empty()) {
            error = where + "no conic constant after the row.";
            return AsphereLineParse::Malformed;
        }
        // The limit fits because the conic takes the place of A2, which this form does not carry:
        // one conic and seven terms make eight.
        if (values.size() > Asphere::kTermCount) {
            error = where + "more than the conic constant and the seven terms A4 to A16.";
            return AsphereLineParse::Malformed;
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Value i lands in terms[i], except that value 0 is the conic. "asphere: 3 -1 0.5"
            // gives row 3 k = -1 and terms[1] (A4) = 0.5.
            float& target = i == 0 ? read.values.conic : read.values.terms[i];
            if (!ReadNumber(values[i], target)) {
                error = where + (i == 0 ? std::string("k") : std::string(kTermNames[i])) + " \"" +
                        PrintableText(values[i]) + "\" is not a number within the float range.";
                return AsphereLineParse::Malformed;
            }
        }
    }
    line = read;
    return AsphereLineParse::Asphere;
}

// Lines are applied as they are checked, so after a failure the rows named by earlier lines keep
// their new values.
bool ApplyAsphereLines(const std::vector<AsphereLine>& lines, std::vector<LensElement>& fileOrder,
                       std::string& error) {
    std::vector<unsigned char> seen(fileOrder.size(), 0);
    for (const AsphereLine& line : lines) {
        const std::string where = "Asphere line " + line.text + ": ";
        if (line.row > static_cast<long>(fileOrder.size())) {
            error = where + "row " + line.rowText + " does not exist (the file has " +
                    std::to_string(fileOrder.size()) + " rows).";
            return false;
        }
        // The parser accepts only rows from 1 up, so this cannot go below zero for lines it
        // filled.
        const std::size_t i = static_cast<std::size_t>(line.row - 1);
        LensElement& e = fileOrder[i];
        if (e.isStop) {
            error = where + "row " + std::to_string(line.row) +
                    " is the aperture stop, which is not a surface.";
            return false;
        }
        // One bit per form, so a row may have both lines but neither twice.
        const unsigned char bit = line.form == AsphereLine::Form::Conic ? 1 : 2;
        if (seen[i] & bit) {
            error = where + "row " + std::to_string(line.row) + " already has " +
                    (bit == 1 ? "an \"asphere:\"" : "an \"asphere A2:\"") + " line.";
            return false;
        }
        seen[i] |= bit;
        if (line.form == AsphereLine::Form::Conic) {
            e.asphere.conic = line.values.conic;
            // Starts at 1 to leave A2 to the other form; the two lines of a row can then come in
            // either order.
            for (int t = 1; t < Asphere::kTermCount; ++t) e.asphere.terms[t] = line.values.terms[t];
        } else {
            e.asphere.terms[0] = line.values.terms[0];
        }
    }
    return true;
}

std::string FormatAsphereLines(long row, const Asphere& asphere) {
    if (asphere.IsSphere()) return "";
    std::string text;
    // Finds the last nonzero term, stopping at 0 because A2 has its own line. Zeros between terms
    // must stay, since position names the term: k = -1, A4 = 0, A6 = 0.5 in row 4 gives "#
    // asphere: 4 -1 0 0.5".
    int last = Asphere::kTermCount - 1;
    while (last >= 1 && asphere.terms[last] == 0.0f) --last;
    if (asphere.conic != 0.0f || last >= 1) {
        text = "# asphere: " + std::to_string(row) + " " + Number(asphere.conic);
        for (int t = 1; t <= last; ++t) text += " " + Number(asphere.terms[t]);
        text += "\n";
    }
    if (asphere.terms[0] != 0.0f) {
        text += "# asphere A2: " + std::to_string(row) + " " + Number(asphere.terms[0]) + "\n";
    }
    return text;
}
