/*
 * Turns a comment line into the lens's design conditions when its words fit one of two forms and
 * its value is a finite number above zero. ReadDesignLine matches the words, with
 * DesignApertureKeyword supplying the spellings it compares against. Any other line leaves the
 * conditions as they were and reports no error.
 */
#include "lens/design_lines.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "lens/comment_words.h"

namespace {

// A whole word that reads as a finite number.
bool ReadNumber(const std::string& word, double& value) {
    const char* begin = word.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    // strtod stops at the first character it cannot use, so "10mm" leaves end on the m and is
    // refused; "nan", "inf" and an overflowing "1e999" fail isfinite.
    if (end == begin || *end != '\0' || !std::isfinite(v)) return false;
    value = v;
    return true;
}

}  // namespace

const char* DesignApertureKeyword(DesignConditions::Aperture aperture) {
    switch (aperture) {
        case DesignConditions::Aperture::EntrancePupilDiameter:
            return "ENPD";
        case DesignConditions::Aperture::FNumber:
            return "FNUM";
        case DesignConditions::Aperture::ObjectNA:
            return "OBNA";
        case DesignConditions::Aperture::None:
            break;
    }
    return "";
}

bool ReadDesignLine(const std::string& comment, DesignConditions& design) {
    const std::vector<std::string> words = CommentWords(comment);
    double value = 0.0;
    if (words.size() == 3 && words[0] == "object" && words[1] == "distance:" &&
        ReadNumber(words[2], value) && value > 0.0) {
        // A repeated line still counts as read but changes nothing: 500 followed by 700 keeps 500.
        if (!design.hasObjectDistance) {
            design.hasObjectDistance = true;
            design.objectDistance = value;
        }
        return true;
    }
    if (words.size() == 3 && words[0] == "aperture:" && ReadNumber(words[2], value) &&
        value > 0.0) {
        for (const auto kind :
             {DesignConditions::Aperture::EntrancePupilDiameter,
              DesignConditions::Aperture::FNumber, DesignConditions::Aperture::ObjectNA}) {
            // A keyword that matches no kind ends the loop and returns false.
            if (words[1] != DesignApertureKeyword(kind)) continue;
            if (design.aperture == DesignConditions::Aperture::None) {
                design.aperture = kind;
                design.apertureValue = value;
            }
            return true;
        }
    }
    return false;
}
