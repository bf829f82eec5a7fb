#include "zmx/lens_rows.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

bool ReadLensRows(const std::string& path, std::vector<LensRow>& rows) {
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

    std::vector<LensRow> read;
    while (true) {
        if (!next()) break;
        if (token == "#") {
            while (i < text.size() && text[i] != '\n') ++i;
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
