// libFuzzer entry: arbitrary bytes as a .zmx file, converted as the programs convert one. A file
// that converts must give lens text that the loader takes (at least five rows, every value
// finite), and the lens then goes through everything the viewer does with a lens.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "dispersion/glass_table.h"
#include "fuzz/lens_workout.h"
#include "lens/lens_system.h"
#include "zmx/zmx_import.h"

namespace {

[[noreturn]] void Broken(const std::string& what) {
    std::fprintf(stderr, "broken invariant: %s\n", what.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ZmxSource source;
    source.fileName = "fuzz.zmx";
    source.encoding = DetectTextEncoding(bytes);
    ZmxFile file;
    std::string why;
    if (!ParseZmx(DecodeToUtf8(bytes, source.encoding), file, why)) {
        if (why.empty()) Broken("a refused file without a reason");
        return 0;
    }
    ConvertedLens converted;
    if (!ConvertZmx(file, source, LoadedGlassTable(), {{"BK7", 1.5168}}, converted, why)) {
        if (why.empty() || why.find('\n') != std::string::npos) {
            Broken("a refusal that is not one line: '" + why + "'");
        }
        return 0;
    }
    for (const LensRow& r : converted.rows) {
        if (!std::isfinite(r.radius) || !std::isfinite(r.thickness) || !std::isfinite(r.index) ||
            !std::isfinite(r.aperture)) {
            Broken("a converted row that is not finite");
        }
    }

    std::istringstream text(LensText(converted));
    LensSystem lens;
    if (!lens.Load(text)) Broken("converted lens text that the loader refuses");
    const std::size_t controlCount = size < 8 ? size : 8;
    const auto problems = WorkOutLens(lens, data + size - controlCount, controlCount);
    if (!problems.empty()) Broken(problems.front());
    return 0;
}
