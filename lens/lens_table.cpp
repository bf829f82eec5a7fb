#include "lens/lens_table.h"

#include <cstddef>
#include <cstdlib>
#include <exception>
#include <istream>
#include <string>

#include "lens/padding_line.h"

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
    explicit TokenReader(std::streambuf& buf) : buf_(buf) {}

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

// The longest comment line kept to be looked at as one of the kinds the program reads; an
// asphere line has at most ten numbers, a glass line two names, far fewer characters.
constexpr std::size_t kLongestCommentLine = 1024;

enum class CommentLine { Other, Read, Malformed };

// What a comment line was found to be, and which kind it is, for a message.
struct CommentRead {
    CommentLine result = CommentLine::Other;
    const char* kind = "";
};

// Reads one comment line's text (what follows its lone "#") into the table when it is of a kind
// the program reads: Read then, Other for any other comment, Malformed with the reason in error.
// The design lines are read leniently, as the free text they may once have been.
CommentRead ReadCommentLine(const std::string& comment, LensTable& table, std::string& error) {
    AsphereLine asphere;
    switch (ParseAsphereLine(comment, asphere, error)) {
        case AsphereLineParse::Asphere:
            table.asphereLines.push_back(asphere);
            return {CommentLine::Read, "An asphere line"};
        case AsphereLineParse::Malformed:
            return {CommentLine::Malformed, "An asphere line"};
        case AsphereLineParse::Comment:
            break;
    }
    GlassLine glass;
    switch (ParseGlassLine(comment, glass, error)) {
        case GlassLineParse::Glass:
            table.glassLines.push_back(glass);
            return {CommentLine::Read, "A glass or abbe line"};
        case GlassLineParse::Malformed:
            return {CommentLine::Malformed, "A glass or abbe line"};
        case GlassLineParse::Comment:
            break;
    }
    switch (ParsePaddingLine(comment, table.paddingRows, error)) {
        case PaddingLineParse::Padding:
            return {CommentLine::Read, "A padding line"};
        case PaddingLineParse::Malformed:
            return {CommentLine::Malformed, "A padding line"};
        case PaddingLineParse::Comment:
            break;
    }
    ReadDesignLine(comment, table.design);
    return {};
}

// Only glass lines look glasses up; a file with none does not read the table.
bool NeedsGlassTable(const std::vector<GlassLine>& lines) {
    for (const GlassLine& line : lines) {
        if (line.form == GlassLine::Form::Glass) return true;
    }
    return false;
}

}  // namespace

LensTableEnd ReadLensTable(std::istream& in, LensTable& table, std::string& error) {
    std::streambuf* buffer = in.rdbuf();
    if (buffer == nullptr) return LensTableEnd::Unreadable;
    TokenReader reader(*buffer);
    std::string comment;
    while (!reader.AtEnd()) {
        std::string token;
        reader.Read(token);
        if (token == "#") {
            const bool cut = reader.ReadRestOfLine(comment, kLongestCommentLine);
            const CommentRead line = ReadCommentLine(comment, table, error);
            if (line.result == CommentLine::Other) continue;
            if (cut) {
                error = std::string(line.kind) + " is longer than " +
                        std::to_string(kLongestCommentLine) + " characters.";
                return LensTableEnd::BadCommentLine;
            }
            if (line.result == CommentLine::Malformed) return LensTableEnd::BadCommentLine;
            continue;
        }
        if (token.empty()) {
            reader.SkipLine();
            continue;
        }
        LensTableRow row;
        row.radius = ToFloat(token);
        reader.Read(token);
        row.thickness = ToFloat(token);
        reader.Read(token);
        row.index = ToFloat(token);
        reader.Read(token);
        row.aperture = ToFloat(token);
        if (row.radius == 0.0f && row.thickness == 0.0f && row.index == 0.0f &&
            row.aperture == 0.0f) {
            return LensTableEnd::FourZeros;
        }
        table.rows.push_back(row);
    }
    return reader.ReadFailed() ? LensTableEnd::Unreadable : LensTableEnd::Complete;
}

std::vector<LensElement> FileOrderElements(const std::vector<LensTableRow>& rows) {
    std::vector<LensElement> elements;
    elements.reserve(rows.size());
    float z = 0.0f;
    float previousThickness = 0.0f;
    for (const LensTableRow& row : rows) {
        z = z - previousThickness;
        previousThickness = row.thickness;
        LensElement e;
        e.isStop = row.IsStop();
        e.radius = row.radius;
        e.vertexZ = z;
        e.refractiveIndex = row.index;
        e.aperture = row.aperture;
        elements.push_back(e);
    }
    return elements;
}

bool ApplyCommentLines(const LensTable& table, std::vector<LensElement>& fileOrder,
                       std::vector<MediumDispersion>& rowDispersion, std::string& error) {
    if (!ApplyAsphereLines(table.asphereLines, fileOrder, error)) return false;
    const GlassTable* glasses = NeedsGlassTable(table.glassLines) ? LoadedGlassTable() : nullptr;
    if (!ApplyGlassLines(table.glassLines, fileOrder, glasses, rowDispersion, error)) return false;
    return ApplyPaddingRows(table.paddingRows, fileOrder, error);
}
