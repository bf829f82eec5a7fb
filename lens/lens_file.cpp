// The lens description file: whitespace-separated tokens, four values per row (radius,
// thickness, index, aperture) from the object side, a lone "#" where a row would begin
// commenting out the rest of its line.
#include <cstdlib>
#include <fstream>
#include <string>

#include "lens/lens_system.h"

namespace {

bool IsBlank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads tokens from a stream the way the file format defines them. A read that finds no
// further token leaves the token string as it was.
class TokenReader {
public:
    explicit TokenReader(std::istream& in) : buf_(*in.rdbuf()) {}

    bool AtEnd() const { return atEnd_; }

    void Read(std::string& token) {
        int c = buf_.sgetc();
        while (c != Traits::eof() && IsBlank(c)) c = buf_.snextc();
        if (c == Traits::eof()) {
            atEnd_ = true;
            return;
        }
        token.clear();
        while (c != Traits::eof() && !IsBlank(c)) {
            token.push_back(static_cast<char>(c));
            c = buf_.snextc();
        }
        if (c == Traits::eof()) atEnd_ = true;
    }

    // Discards the rest of the current line, up to and including its line feed.
    void SkipLine() {
        int c = buf_.sgetc();
        while (c != Traits::eof() && c != '\n') c = buf_.snextc();
        if (c == Traits::eof()) {
            atEnd_ = true;
        } else {
            buf_.sbumpc();
        }
    }

private:
    using Traits = std::char_traits<char>;
    std::streambuf& buf_;
    bool atEnd_ = false;
};

// As atof reads a number (its longest leading numeric part, 0 if none), rounded to a float.
float ToFloat(const std::string& token) {
    return static_cast<float>(std::strtod(token.c_str(), nullptr));
}

}  // namespace

bool LensSystem::Load(const char* path) {
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file.is_open()) return false;

    elements.clear();
    elements.shrink_to_fit();

    TokenReader reader(file);
    float z = 0.0f;
    float previousThickness = 0.0f;
    while (!reader.AtEnd()) {
        std::string token;
        reader.Read(token);
        if (token.empty() || token == "#") {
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

    Reverse();
    return elements.size() >= 5;
}
