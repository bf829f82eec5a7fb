// libFuzzer entry: arbitrary bytes as a .zmx file, converted as the programs convert one. A file
// that converts must give lens text that the loader takes (at least five rows, every value
// finite), and the lens then goes through everything the viewer does with a lens.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/lens_workout.h"
#include "lens/lens_system.h"
#include "zmx/glass_table.h"
#include "zmx/zmx_import.h"

namespace {

const std::string& ScratchPath() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir != nullptr ? dir : "/tmp") + "/kavoptic-zmx-fuzz-" +
               std::to_string(getpid()) + ".lens";
    }();
    return path;
}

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

    const std::string& path = ScratchPath();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) std::abort();
    const std::string text = LensText(converted);
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);

    LensSystem lens;
    if (!lens.Load(path.c_str())) Broken("converted lens text that the loader refuses");
    const std::size_t controlCount = size < 8 ? size : 8;
    const auto problems = WorkOutLens(path, data + size - controlCount, controlCount);
    std::remove(path.c_str());
    if (!problems.empty()) Broken(problems.front());
    return 0;
}
