#include "tests/support/test_paths.h"

std::string SourcePath(const std::string& relative) {
    return std::string(KAVOPTIC_SOURCE_DIR) + "/" + relative;
}

std::string FixturePath(const std::string& name) { return SourcePath("tests/fixtures/" + name); }

std::string BundledLensPath() { return SourcePath("lenses/nikkor_85mm_f1.4_US4396256.lens"); }
