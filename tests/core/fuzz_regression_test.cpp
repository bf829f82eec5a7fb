#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/lens_workout.h"
#include "tests/support/test_paths.h"

// Every input the lens-file fuzzer ever found a fault with is kept in tests/fixtures/fuzz and
// replayed here the way the fuzzer ran it: the whole file as the lens, its last bytes (up to
// eight) as the f-number steps and focus drags that follow.
namespace {

std::vector<std::string> FoundInputs() {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(FixturePath("fuzz"))) {
        if (entry.is_regular_file() && entry.path().filename() != "README") {
            paths.push_back(entry.path().string());
        }
    }
    return paths;
}

}  // namespace

TEST(FuzzRegression, EveryFoundInputWorksOutCleanly) {
    const std::vector<std::string> inputs = FoundInputs();
    for (const std::string& path : inputs) {
        SCOPED_TRACE(path);
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        const std::size_t controlCount = bytes.size() < 8 ? bytes.size() : 8;
        const auto problems =
            WorkOutLens(path, bytes.data() + bytes.size() - controlCount, controlCount);
        EXPECT_TRUE(problems.empty()) << problems.front();
    }
}

// F-number steps and focus drags in any order the fuzzer can choose keep a real lens as loaded:
// the bundled lens with every control byte value.
TEST(FuzzRegression, BundledLensWorksOutCleanlyUnderEveryControl) {
    std::vector<std::uint8_t> controls(256);
    for (std::size_t i = 0; i < controls.size(); ++i) controls[i] = static_cast<std::uint8_t>(i);
    for (std::size_t start = 0; start < controls.size(); start += 8) {
        const auto problems = WorkOutLens(BundledLensPath(), controls.data() + start, 8);
        EXPECT_TRUE(problems.empty()) << "controls from " << start << ": " << problems.front();
    }
}
