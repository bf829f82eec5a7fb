// The lens description file: whitespace-separated tokens, four values per row (radius,
// thickness, index, aperture) from the object side, a lone "#" where a row would begin
// commenting out the rest of its line. A comment line of the form "# asphere: ..." gives a row's
// surface its aspheric terms (lens/asphere_line.h); "# glass: ..." and "# abbe: ..." give the
// medium behind a row its dispersion (lens/glass_line.h).
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

#include "lens/asphere_line.h"
#include "lens/glass_line.h"
#include "lens/lens_system.h"

namespace {

bool IsBlank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The longest token the loader reads. No number in a lens file needs more than a few hundred
// characters (the exact decimal form of the smallest float has about 150 digits); a longer run
// without whitespace (a binary file, a device of endless zeros) is not a lens file.
constexpr std::size_t kMaxTokenLength = 1024;

// Reads tokens from a stream the way the file format defines them. A read that finds no
// further token leaves the token string as it was. A read error (a directory opens but cannot be
// read, a failing device) ends the stream like its end would and is remembered, so that the
// loader can refuse a lens it could not read whole; the file buffer reports such errors by
// throwing, which must not escape the loader. A token longer than kMaxTokenLength is refused
// the same way, as soon as it grows past the limit.
class TokenReader {
public:
    explicit TokenReader(std::istream& in) : buf_(*in.rdbuf()) {}

    bool AtEnd() const { return atEnd_; }
    bool ReadFailed() const { return readFailed_; }

    void Read(std::string& token) {
        int c = Peek();
        while (c != Traits::eof() && IsBlank(c)) c = Advance();
        if (c == Traits::eof()) {
            atEnd_ = true;
            return;
        }
        token.clear();
        while (c != Traits::eof() && !IsBlank(c)) {
            if (token.size() == kMaxTokenLength) {
                readFailed_ = true;
                atEnd_ = true;
                return;
            }
            token.push_back(static_cast<char>(c));
            c = Advance();
        }
        if (c == Traits::eof()) atEnd_ = true;
    }

    // Discards the rest of the current line, up to and including its line feed.
    void SkipLine() {
        int c = Peek();
        while (c != Traits::eof() && c != '\n') c = Advance();
        if (c == Traits::eof()) {
            atEnd_ = true;
        } else {
            Advance();
        }
    }

    // Reads the rest of the current line, up to and including its line feed, into `text`
    // (without the line feed), keeping at most `limit` characters; true when it had to drop
    // some. The line is consumed whole either way.
    bool ReadRestOfLine(std::string& text, std::size_t limit) {
        text.clear();
        bool cut = false;
        int c = Peek();
        while (c != Traits::eof() && c != '\n') {
            if (text.size() < limit) {
                text.push_back(static_cast<char>(c));
            } else {
                cut = true;
            }
            c = Advance();
        }
        if (c == Traits::eof()) {
            atEnd_ = true;
        } else {
            Advance();
        }
        return cut;
    }

private:
    using Traits = std::char_traits<char>;

    // The current character, or eof at the end of the stream or after a read error.
    int Peek() {
        if (readFailed_) return Traits::eof();
        try {
            return buf_.sgetc();
        } catch (const std::exception&) {
            readFailed_ = true;
            return Traits::eof();
        }
    }

    // Moves past the current character and returns the next one, as Peek.
    int Advance() {
        if (readFailed_) return Traits::eof();
        try {
            return buf_.snextc();
        } catch (const std::exception&) {
            readFailed_ = true;
            return Traits::eof();
        }
    }

    std::streambuf& buf_;
    bool atEnd_ = false;
    bool readFailed_ = false;
};

// As atof reads a number (its longest leading numeric part, 0 if none), rounded to a float.
float ToFloat(const std::string& token) {
    return static_cast<float>(std::strtod(token.c_str(), nullptr));
}

// The longest comment line kept to be looked at as an asphere, glass or abbe line; an asphere
// line has at most ten numbers, a glass line two names, far fewer characters.
constexpr std::size_t kLongestAsphereLine = 1024;

// Only glass lines look glasses up; a file with none does not read the table.
bool NeedsGlassTable(const std::vector<GlassLine>& lines) {
    for (const GlassLine& line : lines) {
        if (line.form == GlassLine::Form::Glass) return true;
    }
    return false;
}

}  // namespace

// A lens too large for memory, or any other failure that throws, fails the load like a file
// that cannot be read: nothing thrown leaves the loader.
bool LensSystem::Load(const char* path) try {
    loadError.clear();
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file.is_open()) return false;

    elements.clear();
    elements.shrink_to_fit();
    rowDispersion.clear();

    TokenReader reader(file);
    float z = 0.0f;
    float previousThickness = 0.0f;
    std::vector<AsphereLine> asphereLines;
    std::vector<GlassLine> glassLines;
    std::string comment;
    while (!reader.AtEnd()) {
        std::string token;
        reader.Read(token);
        if (token == "#") {
            const bool cut = reader.ReadRestOfLine(comment, kLongestAsphereLine);
            AsphereLine line;
            const AsphereLineParse parsed = ParseAsphereLine(comment, line, loadError);
            if (parsed == AsphereLineParse::Comment) {
                GlassLine glassLine;
                const GlassLineParse glass = ParseGlassLine(comment, glassLine, loadError);
                if (glass == GlassLineParse::Comment) continue;
                if (cut) {
                    loadError = "A glass or abbe line is longer than " +
                                std::to_string(kLongestAsphereLine) + " characters.";
                    return false;
                }
                if (glass == GlassLineParse::Malformed) return false;
                glassLines.push_back(glassLine);
                continue;
            }
            if (cut) {
                loadError = "An asphere line is longer than " +
                            std::to_string(kLongestAsphereLine) + " characters.";
                return false;
            }
            if (parsed == AsphereLineParse::Malformed) return false;
            asphereLines.push_back(line);
            continue;
        }
        if (token.empty()) {
            reader.SkipLine();
            continue;
        }
        const float radius = ToFloat(token);
        reader.Read(token);
        z = z - previousThickness;
        const float thickness = ToFloat(token);
        previousThickness = thickness;
        reader.Read(token);
        const float index = ToFloat(token);
        reader.Read(token);
        const float aperture = ToFloat(token);

        if (radius == 0.0f && thickness == 0.0f && index == 0.0f && aperture == 0.0f) return false;

        LensElement e;
        e.isStop = radius == 0.0f && index == 0.0f;
        e.radius = radius;
        e.vertexZ = z;
        e.refractiveIndex = index;
        e.aperture = aperture;
        elements.push_back(e);
    }

    if (reader.ReadFailed()) {
        Reverse();
        return false;
    }
    if (!ApplyAsphereLines(asphereLines, elements, loadError)) return false;
    if (!ApplyGlassLines(glassLines, elements,
                         NeedsGlassTable(glassLines) ? LoadedGlassTable() : nullptr, rowDispersion,
                         loadError)) {
        return false;
    }
    Reverse();
    return elements.size() >= 5;
} catch (...) {
    return false;
}
