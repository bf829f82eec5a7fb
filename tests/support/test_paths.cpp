/*
 * Builds paths from the source directory fixed at compile time, so they do not depend on where the
 * tests are run.
 */
#include "tests/support/test_paths.h"

#include <algorithm>
#include <filesystem>

std::string SourcePath(const std::string& relative) {
    return std::string(KAVOPTIC_SOURCE_DIR) + "/" + relative;
}

std::string FixturePath(const std::string& name) { return SourcePath("tests/fixtures/" + name); }

std::string BundledLensPath() { return SourcePath("lenses/nikkor_85mm_f1.4_US4396256.lens"); }

std::vector<std::string> BundledLensPaths() {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(SourcePath("lenses"))) {
        if (entry.path().extension() == ".lens") paths.push_back(entry.path().string());
    }
    // Directory iteration order is unspecified; sorting keeps the test order the same between
    // machines.
    std::sort(paths.begin(), paths.end());
    return paths;
}
