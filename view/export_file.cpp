#include "view/export_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

std::string ExportStem(const std::string& lensPath) {
    const std::string stem = std::filesystem::path(lensPath).stem().string();
    return stem.empty() ? "kavoptic" : stem;
}

std::FILE* CreateNumberedFile(const std::string& stem, const std::string& extension,
                              std::string& name) {
    for (int n = 1; n < 1000000; ++n) {
        const std::string candidate = stem + "-" + std::to_string(n) + extension;
        // "x": fails when the file exists, so that nothing is ever overwritten.
        std::FILE* file = std::fopen(candidate.c_str(), "wbx");
        if (file != nullptr) {
            name = candidate;
            return file;
        }
        if (errno != EEXIST) {
            name = candidate + ": " + std::strerror(errno);
            return nullptr;
        }
    }
    name = stem + "-*" + extension + ": no free name";
    return nullptr;
}

bool WriteNumberedFile(const std::string& stem, const std::string& extension,
                       const std::string& contents, std::string& name) {
    std::FILE* file = CreateNumberedFile(stem, extension, name);
    if (file == nullptr) return false;
    const bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        name += ": cannot write";
        return false;
    }
    return true;
}

bool WriteTextFile(const std::string& path, const std::string& contents) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    return std::fclose(file) == 0 && written;
}
