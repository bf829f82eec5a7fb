#pragma once

#include <string>

// A file with the given contents in a fresh temporary directory, removed with the object.
// For lens files that are easier to read inline in a test than as a fixture.
class TempFile {
public:
    explicit TempFile(const std::string& contents, const std::string& name = "lens.lens");
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const { return path_; }
    const char* c_str() const { return path_.c_str(); }

private:
    std::string dir_;
    std::string path_;
};
