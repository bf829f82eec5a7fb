#pragma once

// Converting the .zmx fixtures in tests/fixtures/zmx as the programs do, with the glass table of
// the source tree, and reading the resulting lens text back as rows.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/reference_optics.h"
#include "tests/support/temp_file.h"
#include "tests/support/test_paths.h"
#include "zmx/zmx_import.h"

namespace zmx_fixtures {

inline std::string ZmxFixturePath(const std::string& name) { return FixturePath("zmx/" + name); }

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The shipped glass table, read once.
inline const GlassTable& ShippedGlassTable() {
    static const GlassTable table = [] {
        GlassTable t;
        t.Load(SourcePath("glass/optical_glass.tsv"));
        return t;
    }();
    return table;
}

struct Conversion {
    bool converted = false;
    std::string why;
    ConvertedLens lens;
    std::string text;  // the lens file, when converted
};

inline Conversion Convert(const std::string& fixture,
                          const std::vector<GlassOverride>& overrides = {}) {
    Conversion c;
    const std::string bytes = ReadBytes(ZmxFixturePath(fixture));
    ZmxSource source;
    source.fileName = fixture;
    source.encoding = DetectTextEncoding(bytes);
    ZmxFile file;
    if (!ParseZmx(DecodeToUtf8(bytes, source.encoding), file, c.why)) return c;
    c.converted = ConvertZmx(file, source, &ShippedGlassTable(), overrides, c.lens, c.why);
    if (c.converted) c.text = LensText(c.lens);
    return c;
}

// The rows of a lens text as a lens file gives them.
inline std::vector<reference::Row> RowsOf(const std::string& lensText) {
    const TempFile file(lensText);
    return reference::ReadRows(file.path());
}

// The header line that begins with key, or "" (key included in the result).
inline std::string HeaderLine(const std::string& lensText, const std::string& key) {
    std::size_t at = lensText.find("# " + key);
    if (at == std::string::npos) return "";
    const std::size_t end = lensText.find('\n', at);
    return lensText.substr(at + 2, end - at - 2);
}

// The number after "# key: " in the header; NaN when there is none.
inline double HeaderNumber(const std::string& lensText, const std::string& key) {
    const std::string line = HeaderLine(lensText, key + ": ");
    if (line.empty()) return std::numeric_limits<double>::quiet_NaN();
    return std::stod(line.substr(key.size() + 2));
}

}  // namespace zmx_fixtures
