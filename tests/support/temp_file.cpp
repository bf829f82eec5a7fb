/*
 * Writes the contents into a newly made directory, so equal file names in different tests cannot
 * collide, and throws if that directory cannot be made.
 */
#include "tests/support/temp_file.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

TempFile::TempFile(const std::string& contents, const std::string& name) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kavoptic-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = buffer.data();
    path_ = dir_ + "/" + name;
    std::ofstream out(path_, std::ios::binary);
    out << contents;
}

TempFile::~TempFile() {
    // The error_code overload reports failure without throwing, as a destructor must not throw.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}
