#include "view/export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

constexpr int kMostNumbers = 1000000;

std::string Reason(int error) { return error != 0 ? std::strerror(error) : "cannot write"; }

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string NumberedName(const std::string& stem, int n, const std::string& extension) {
    return stem + "-" + std::to_string(n) + extension;
}

// The first numbered name that is free now: the one a failed save would have had.
std::string FreeName(const std::string& stem, const std::string& extension) {
    for (int n = 1; n < kMostNumbers; ++n) {
        const std::string candidate = NumberedName(stem, n, extension);
        if (!Exists(candidate)) return candidate;
    }
    return stem + "-*" + extension;
}

// A new, empty, hidden file in `directory` named after `name`, open for writing, with the
// permissions a newly created file gets; nullptr with `error` set when none can be made.
std::FILE* CreateTemporary(const std::string& directory, const std::string& name, std::string& path,
                           int& error) {
    const std::string pattern = directory + "/." + name + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    path = buffer.data();
    const mode_t mask = umask(0);
    umask(mask);
    std::FILE* file = fchmod(fd, 0666 & ~mask) == 0 ? fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        error = errno;
        close(fd);
        unlink(path.c_str());
    }
    return file;
}

// Fills the file, makes sure the contents are on the disk (a file on a disk: not a pipe or a
// terminal) and closes it: only then is it whole. False with `error` set on the first failure;
// the file is closed either way.
bool WriteWhole(std::FILE* file, const FileWriter& write, int& error, bool onDisk = true) {
    errno = 0;
    bool whole = write(file) && std::fflush(file) == 0 && (!onDisk || fsync(fileno(file)) == 0);
    error = whole ? 0 : errno;
    if (std::fclose(file) != 0 && whole) {
        whole = false;
        error = errno;
    }
    return whole;
}

// Gives the file at `from` the name `to`, only if no file has that name: false with EEXIST when
// one has. A file system that cannot rename without replacing gets a hard link instead, and
// one without hard links (FAT) a rename after a look at the name.
bool MoveToFreeName(const std::string& from, const std::string& to, int& error) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        error = errno;
        return false;
    }
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return true;
    }
    if (errno != EPERM && errno != ENOTSUP) {
        error = errno;
        return false;
    }
    if (Exists(to)) {
        error = EEXIST;
        return false;
    }
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    error = errno;
    return false;
}

bool WriteText(std::FILE* file, const std::string& contents) {
    return std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
}

}  // namespace

std::string ExportStem(const std::string& lensPath) {
    const std::string stem = std::filesystem::path(lensPath).stem().string();
    return stem.empty() ? "kavoptic" : stem;
}

bool SaveNumberedFile(const std::string& stem, const std::string& extension,
                      const FileWriter& write, std::string& name) {
    int error = 0;
    std::string temporary;
    std::FILE* file = CreateTemporary(".", stem + extension, temporary, error);
    if (file == nullptr) {
        name = FreeName(stem, extension) + ": " + Reason(error);
        return false;
    }
    if (!WriteWhole(file, write, error)) {
        unlink(temporary.c_str());
        name = FreeName(stem, extension) + ": " + Reason(error);
        return false;
    }
    for (int n = 1; n < kMostNumbers; ++n) {
        const std::string candidate = NumberedName(stem, n, extension);
        if (MoveToFreeName(temporary, candidate, error)) {
            name = candidate;
            return true;
        }
        if (error != EEXIST) {
            unlink(temporary.c_str());
            name = candidate + ": " + Reason(error);
            return false;
        }
    }
    unlink(temporary.c_str());
    name = stem + "-*" + extension + ": no free name";
    return false;
}

bool WriteNumberedFile(const std::string& stem, const std::string& extension,
                       const std::string& contents, std::string& name) {
    return SaveNumberedFile(
        stem, extension, [&](std::FILE* file) { return WriteText(file, contents); }, name);
}

bool WriteTextFile(const std::string& path, const std::string& contents, std::string& why) {
    int error = 0;
    struct stat st;
    const bool exists = stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or a pipe (/dev/stdout) has no directory to stage a file in.
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) {
            why = Reason(errno);
            return false;
        }
        const FileWriter text = [&](std::FILE* f) { return WriteText(f, contents); };
        if (!WriteWhole(file, text, error, false)) {
            why = Reason(error);
            return false;
        }
        return true;
    }
    // A link is followed to the file it names, which is the one replaced.
    std::string target = path;
    if (exists) {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) != nullptr) target = resolved;
    }
    const std::string directory = std::filesystem::path(target).parent_path().string();
    std::string temporary;
    std::FILE* file =
        CreateTemporary(directory.empty() ? "." : directory,
                        std::filesystem::path(target).filename().string(), temporary, error);
    if (file == nullptr) {
        why = Reason(error);
        return false;
    }
    if (exists) fchmod(fileno(file), st.st_mode & 07777);
    if (!WriteWhole(
            file, [&](std::FILE* f) { return WriteText(f, contents); }, error)) {
        unlink(temporary.c_str());
        why = Reason(error);
        return false;
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        why = Reason(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}
