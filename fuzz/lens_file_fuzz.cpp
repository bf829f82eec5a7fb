// libFuzzer entry: arbitrary bytes as a lens file, put through everything the viewer does
// with a lens. The last few bytes also choose the f-number steps and focus drags that follow.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/lens_workout.h"

namespace {

const std::string& ScratchPath() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir != nullptr ? dir : "/tmp") + "/kavoptic-fuzz-" +
               std::to_string(getpid()) + ".lens";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = ScratchPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    const std::size_t controlCount = size < 8 ? size : 8;
    const auto problems = WorkOutLens(path, data + size - controlCount, controlCount);
    std::remove(path.c_str());
    if (!problems.empty()) {
        std::fprintf(stderr, "broken invariant: %s\n", problems.front().c_str());
        std::abort();
    }
    return 0;
}
