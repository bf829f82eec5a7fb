#include "zmx/lens_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "lens/asphere_line.h"
#include "lens/lens_element.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

Asphere RowAsphere(const LensRow& row) {
    Asphere a;
    if (!row.aspheric) return a;
    a.conic = static_cast<float>(row.conic);
    for (const auto& [i, value] : row.asphericTerms) {
        if (i >= 1 && i <= Asphere::kTermCount) a.terms[i - 1] = static_cast<float>(value);
    }
    return a;
}

bool ReadLensRows(const std::string& path, std::vector<LensRow>& rows, std::string* asphereError) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;

    std::size_t i = 0;
    std::string token;
    // Reads the next token into `token`; at the end of the text it keeps the last one, as the
    // loader does.
    auto next = [&]() -> bool {
        while (i < text.size() && IsBlank(text[i])) ++i;
        if (i >= text.size()) return false;
        const std::size_t start = i;
        while (i < text.size() && !IsBlank(text[i])) ++i;
        token = text.substr(start, i - start);
        return true;
    };
    auto value = [&]() { return static_cast<float>(std::strtod(token.c_str(), nullptr)); };

    // As the loader: a comment longer than this that is an asphere line is refused.
    constexpr std::size_t kLongestAsphereLine = 1024;
    std::vector<AsphereLine> asphereLines;
    std::string error;
    std::vector<LensRow> read;
    while (true) {
        if (!next()) break;
        if (token == "#") {
            const std::size_t start = i;
            while (i < text.size() && text[i] != '\n') ++i;
            const std::string comment = text.substr(start, i - start);
            AsphereLine line;
            const AsphereLineParse parsed = ParseAsphereLine(
                comment.substr(0, std::min(comment.size(), kLongestAsphereLine)), line, error);
            if (parsed == AsphereLineParse::Comment) continue;
            if (comment.size() > kLongestAsphereLine) {
                error = "An asphere line is longer than " + std::to_string(kLongestAsphereLine) +
                        " characters.";
            }
            if (comment.size() > kLongestAsphereLine || parsed == AsphereLineParse::Malformed) {
                if (asphereError != nullptr) *asphereError = error;
                return false;
            }
            asphereLines.push_back(line);
            continue;
        }
        LensRow row;
        row.radius = value();
        next();
        row.thickness = value();
        next();
        row.index = value();
        next();
        row.aperture = value();
        if (row.radius == 0 && row.thickness == 0 && row.index == 0 && row.aperture == 0) {
            return false;
        }
        row.isStop = row.radius == 0 && row.index == 0;
        read.push_back(row);
    }
    // The loader's own rules give each row its asphere.
    std::vector<LensElement> surfaces(read.size());
    for (std::size_t k = 0; k < read.size(); ++k) surfaces[k].isStop = read[k].isStop;
    if (!ApplyAsphereLines(asphereLines, surfaces, error)) {
        if (asphereError != nullptr) *asphereError = error;
        return false;
    }
    for (std::size_t k = 0; k < read.size(); ++k) {
        const Asphere& a = surfaces[k].asphere;
        if (a.IsSphere()) continue;
        read[k].aspheric = true;
        read[k].conic = a.conic;
        for (int t = 0; t < Asphere::kTermCount; ++t) {
            if (a.terms[t] != 0.0f) read[k].asphericTerms[t + 1] = a.terms[t];
        }
    }
    rows = std::move(read);
    return true;
}

std::string FloatText(double value) {
    const float f = static_cast<float>(value);
    char buffer[64];
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(f));
        if (static_cast<float>(std::strtod(buffer, nullptr)) == f) break;
    }
    return buffer;
}
