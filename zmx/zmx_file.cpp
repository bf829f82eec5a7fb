/*
 * Turns the text of a lens file into a ZmxFile record, one line at a time. ParseZmx splits the
 * text and passes each line to Parser::Line, which sends it either to the surface read last or to
 * the header. Lines must come in file order, because a SURF line decides where the lines after it
 * go. The first line that fails ends the parse with its reason in why, and the caller's record is
 * replaced only once the whole text has passed.
 */
#include "zmx/zmx_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>

#include "lens/printable_text.h"

namespace {

// The lines of the text; CR LF, LF and a lone CR all end a line.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            // Steps over the LF of a CR LF pair, so that the pair ends one line. Otherwise an
            // empty line would follow and the line numbers in messages would run ahead.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line.push_back(c);
        }
    }
    // Only text without a final line end leaves something here: "a\nb" and "a\nb\n" both give two
    // lines.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\0'; }

std::vector<std::string> Tokens(const std::string& line) {
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        // Trailing blanks end the scan with no token begun; without this break an empty token
        // would be added.
        if (i >= line.size()) break;
        const std::size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

// The text after the first `skip` tokens, leading and trailing blanks removed.
std::string RestOfLine(const std::string& line, int skip) {
    // Walks the raw line instead of joining tokens, so blanks inside the text survive: skipping 1
    // in "NAME  a  b " gives "a  b". A line with no more than `skip` tokens gives an empty string.
    std::size_t i = 0;
    for (int k = 0; k < skip; ++k) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
    }
    while (i < line.size() && IsBlank(line[i])) ++i;
    std::size_t end = line.size();
    while (end > i && IsBlank(line[end - 1])) --end;
    return line.substr(i, end - i);
}

// The whole token as a finite number.
bool ToNumber(const std::string& token, double& value) {
    if (token.empty()) return false;
    const char* start = token.c_str();
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(start, &end);
    // strtod stops at the first character it cannot use, so "1.5mm" fails the length test, and
    // "1e999" overflows to infinity and fails the second one. value keeps its old content on
    // failure, so defaults survive.
    if (end != start + token.size() || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

bool ToInteger(const std::string& token, int& value) {
    // At most nine characters, sign included, keep the result within 999999999, so the sum below
    // cannot overflow a 32-bit int. A sign on its own is refused further down.
    if (token.empty() || token.size() > 9) return false;
    int parsed = 0;
    std::size_t i = 0;
    if (token[0] == '-' || token[0] == '+') i = 1;
    if (i == token.size()) return false;
    for (; i < token.size(); ++i) {
        if (token[i] < '0' || token[i] > '9') return false;
        parsed = parsed * 10 + (token[i] - '0');
    }
    value = token[0] == '-' ? -parsed : parsed;
    return true;
}

// ToNumber refuses these words because strtod reads them as infinity, so DISZ has to test for them
// first. Case is ignored, but a signed "-INF" does not match.
bool IsInfinityWord(std::string token) {
    for (char& c : token) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return token == "INFINITY" || token == "INF";
}

// Keywords that belong to the surface they follow.
const std::set<std::string>& SurfaceKeywords() {
    static const std::set<std::string> keywords = {"TYPE", "CURV", "DISZ", "GLAS", "DIAM",
                                                   "STOP", "CONI", "PARM", "COMM", "SCBD"};
    return keywords;
}

// Keywords that may stand once only, in a surface or in the header.
const std::set<std::string>& SingleKeywords() {
    // One list serves both the header and the surfaces. PARM is absent because it repeats with
    // different indices and checks those itself; XFLN and YFLN are present because their values
    // are appended, so a second line would mix two lists.
    static const std::set<std::string> keywords = {"TYPE", "CURV", "DISZ", "GLAS", "DIAM", "STOP",
                                                   "CONI", "UNIT", "ENPD", "FNUM", "OBNA", "MODE",
                                                   "GCAT", "FTYP", "XFLN", "YFLN", "MNUM", "NAME"};
    return keywords;
}

// Holds the record and the message by reference, so both must outlive it. Between lines it
// remembers which keywords have been seen: the header's set lasts for the whole file, the
// surface's set only until the next SURF.
class Parser {
public:
    Parser(ZmxFile& file, std::string& why) : file_(file), why_(why) {}

    bool Line(const std::string& line, std::size_t lineNumber) {
        lineNumber_ = lineNumber;
        const std::vector<std::string> t = Tokens(line);
        if (t.empty()) return true;
        const std::string& key = t[0];
        if (key == "SURF") return BeginSurface(t);
        const bool inSurface = !file_.surfaces.empty();
        // A surface keyword goes to the last surface even when it is not indented, and an indented
        // line goes there whatever its keyword. After the first SURF, a header keyword such as
        // NAME is therefore read as one only if it starts in the first column.
        if (inSurface && (SurfaceKeywords().count(key) != 0 || IsIndented(line))) {
            return SurfaceLine(t);
        }
        return HeaderLine(t, line);
    }

private:
    static bool IsIndented(const std::string& line) { return !line.empty() && IsBlank(line[0]); }

    // The message quotes the file: control characters in it are escaped, and a quoted token is
    // cut at 60 bytes, so that the line prints as one plain line.
    bool Fail(const std::string& what) {
        why_ = "line " + std::to_string(lineNumber_) + ": " + PrintableText(what);
        return false;
    }

    static std::string Quoted(const std::string& token) {
        std::size_t end = std::min<std::size_t>(token.size(), 60);
        // Moves the cut back over UTF-8 continuation bytes (10xxxxxx), so no character is split.
        // If byte 60 is the second byte of a two-byte character, the cut falls at 59.
        while (end > 0 && end < token.size() &&
               (static_cast<unsigned char>(token[end]) & 0xC0) == 0x80) {
            --end;
        }
        return "'" + token.substr(0, end) + (end < token.size() ? "...'" : "'");
    }

    bool Once(std::set<std::string>& seen, const std::string& key, const std::string& where) {
        if (SingleKeywords().count(key) == 0) return true;
        if (!seen.insert(key).second) return Fail(key + " given twice" + where);
        return true;
    }

    bool Number(const std::vector<std::string>& t, std::size_t i, double& value) {
        if (i >= t.size()) return Fail(t[0] + " has no value");
        if (!ToNumber(t[i], value))
            return Fail(t[0] + " value " + Quoted(t[i]) + " is not a finite number");
        return true;
    }

    bool BeginSurface(const std::vector<std::string>& t) {
        int number = 0;
        if (t.size() < 2 || !ToInteger(t[1], number)) return Fail("SURF without a surface number");
        // The number must equal the count of surfaces so far, so surfaces[k].number is k
        // throughout. A gap, a repeat or a first SURF other than 0 is refused.
        const int expected = static_cast<int>(file_.surfaces.size());
        if (number != expected) {
            return Fail("SURF " + std::to_string(number) + " where SURF " +
                        std::to_string(expected) + " was expected");
        }
        ZmxSurface s;
        s.number = number;
        file_.surfaces.push_back(s);
        // Without this, the CURV of the second surface would be reported as given twice.
        surfaceSeen_.clear();
        return true;
    }

    bool SurfaceLine(const std::vector<std::string>& t) {
        ZmxSurface& s = file_.surfaces.back();
        const std::string& key = t[0];
        const std::string where = " in SURF " + std::to_string(s.number);
        if (!Once(surfaceSeen_, key, where)) return false;
        if (key == "TYPE") {
            if (t.size() < 2) return Fail("TYPE has no value" + where);
            s.type = t[1];
        } else if (key == "CURV") {
            return Number(t, 1, s.curvature);
        } else if (key == "DISZ") {
            if (t.size() >= 2 && IsInfinityWord(t[1])) {
                // thickness stays at 0.0 beside this flag, so users of the record must test the
                // flag first.
                s.infiniteThickness = true;
                return true;
            }
            return Number(t, 1, s.thickness);
        } else if (key == "GLAS") {
            if (t.size() < 2) return Fail("GLAS has no glass name" + where);
            s.glass = t[1];
            s.modelGlass = t.size() >= 3 && t[2] == "1";
            if (t.size() >= 6) {
                // The index may already be stored when the Abbe number fails to parse, so both are
                // reset below and half a pair never remains. An unreadable pair is not an error;
                // the surface just has no index of its own.
                s.glassHasIndex = ToNumber(t[4], s.glassIndex) && ToNumber(t[5], s.glassAbbe);
                if (!s.glassHasIndex) {
                    s.glassIndex = 0.0;
                    s.glassAbbe = 0.0;
                }
            }
        } else if (key == "DIAM") {
            s.hasSemiDiameter = true;
            return Number(t, 1, s.semiDiameter);
        } else if (key == "STOP") {
            s.isStop = true;
        } else if (key == "CONI") {
            return Number(t, 1, s.conic);
        } else if (key == "PARM") {
            int index = 0;
            if (t.size() < 3 || !ToInteger(t[1], index))
                return Fail("PARM without an index" + where);
            double value = 0.0;
            if (!Number(t, 2, value)) return false;
            // emplace leaves an existing entry alone and reports false, which is how a repeated
            // index shows.
            if (!s.parameters.emplace(index, value).second) {
                return Fail("PARM " + t[1] + " given twice" + where);
            }
        } else if (key == "SCBD") {
            // Decentres and tilts before or after the surface; all zero on a centred lens.
            for (std::size_t i = 2; i < t.size(); ++i) {
                double value = 0.0;
                if (ToNumber(t[i], value) && value != 0.0) s.tiltedOrDecentred = true;
            }
        }
        return true;
    }

    // Takes the raw line besides its tokens because NAME and NOTE keep their inner blanks. A
    // keyword that matches no branch is accepted and ignored.
    bool HeaderLine(const std::vector<std::string>& t, const std::string& line) {
        const std::string& key = t[0];
        if (!Once(headerSeen_, key, "")) return false;
        if (key == "NAME") {
            file_.name = RestOfLine(line, 1);
        } else if (key == "NOTE") {
            // Drops the keyword and the field after it: "NOTE 0 Some text" gives "Some text".
            const std::string note = RestOfLine(line, 2);
            if (!note.empty()) file_.notes.push_back(note);
        } else if (key == "MODE") {
            if (t.size() >= 2) file_.mode = t[1];
        } else if (key == "UNIT") {
            if (t.size() < 2) return Fail("UNIT has no value");
            file_.unit = t[1];
        } else if (key == "ENPD") {
            file_.hasEntrancePupil = true;
            return Number(t, 1, file_.entrancePupilDiameter);
        } else if (key == "FNUM") {
            file_.hasFNumber = true;
            return Number(t, 1, file_.fNumber);
        } else if (key == "OBNA") {
            file_.hasObjectNA = true;
            return Number(t, 1, file_.objectNA);
        } else if (key == "FLOA") {
            file_.floatByStop = true;
        } else if (key == "GCAT") {
            file_.catalogues.assign(t.begin() + 1, t.end());
        } else if (key == "FTYP") {
            int value = 0;
            if (t.size() < 2 || !ToInteger(t[1], value)) return Fail("FTYP has no field type");
            file_.fieldType = value;
            // The count is optional: if it is missing, unreadable or negative, fieldCount keeps
            // its -1 and the line still passes.
            if (t.size() >= 4 && ToInteger(t[3], value) && value >= 0) file_.fieldCount = value;
        } else if (key == "XFLN" || key == "YFLN") {
            std::vector<double>& fields = key == "XFLN" ? file_.xFields : file_.yFields;
            for (std::size_t i = 1; i < t.size(); ++i) {
                double value = 0.0;
                if (!Number(t, i, value)) return false;
                fields.push_back(value);
            }
        } else if (key == "MNUM") {
            int count = 1;
            int stored = 1;
            if (t.size() < 2 || !ToInteger(t[1], count)) return Fail("MNUM has no count");
            if (t.size() >= 3 && !ToInteger(t[2], stored))
                return Fail("MNUM value is not a number");
            // Both values are stored only after both have been read; with a count alone, the
            // stored configuration is 1.
            file_.configurations = count;
            file_.storedConfiguration = stored;
        }
        return true;
    }

    ZmxFile& file_;
    std::string& why_;
    std::size_t lineNumber_ = 0;
    std::set<std::string> headerSeen_;
    std::set<std::string> surfaceSeen_;
};

}  // namespace

bool ParseZmx(const std::string& text, ZmxFile& file, std::string& why) {
    // Filling a local record leaves the caller's file untouched when a line fails.
    ZmxFile parsed;
    Parser parser(parsed, why);
    const std::vector<std::string> lines = SplitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!parser.Line(lines[i], i + 1)) return false;
    }
    // BeginSurface accepts only 0 as the first number, so an empty list means that no SURF 0 was
    // read.
    if (parsed.surfaces.empty()) {
        why = "no surfaces: the file has no SURF 0";
        return false;
    }
    file = std::move(parsed);
    return true;
}
