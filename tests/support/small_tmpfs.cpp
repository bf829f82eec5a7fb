/*
 * Gives a test a file system small enough to run out of room. The constructor makes a directory
 * and mounts on it, leaving a reason instead of throwing when either step fails, so a caller
 * checks for the mount before filling or listing. Filling and emptying share one filler file,
 * which the listing hides.
 */
#include "tests/support/small_tmpfs.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

const char* const kFiller = "filler";

}  // namespace

SmallTmpfs::SmallTmpfs(int kibibytes) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kavoptic-tmpfs-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        why_ = std::string("cannot make a directory to mount on: ") + std::strerror(errno);
        return;
    }
    path_ = buffer.data();
    const std::string options = "size=" + std::to_string(kibibytes) + "k,mode=0755";
    if (mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        why_ = std::string("cannot mount a small tmpfs to fill up (") + std::strerror(errno) +
               "); mounting needs root";
        return;
    }
    mounted_ = true;
}

SmallTmpfs::~SmallTmpfs() {
    // The lazy detach works even while files there are open, and must precede rmdir, which refuses
    // a mount point. After a failed mount only the directory is removed.
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    if (!path_.empty()) rmdir(path_.c_str());
}

void SmallTmpfs::Fill(long spare) {
    const std::string filler = path_ + "/" + kFiller;
    const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    std::vector<char> block(4096, 'x');
    for (;;) {
        struct statvfs fs;
        if (fstatvfs(fd, &fs) != 0) break;
        // Free space is read afresh before each write, since the file system's own bookkeeping
        // also takes room.
        const long left = static_cast<long>(fs.f_bavail) * static_cast<long>(fs.f_frsize);
        if (left <= spare) break;
        // With 8192 bytes left and 5000 to spare, this writes 3192.
        const long chunk = std::min<long>(static_cast<long>(block.size()), left - spare);
        if (write(fd, block.data(), static_cast<std::size_t>(chunk)) <= 0) break;
    }
    close(fd);
}

void SmallTmpfs::Empty() { unlink((path_ + "/" + kFiller).c_str()); }

std::vector<std::string> SmallTmpfs::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        const std::string name = entry.path().filename().string();
        if (name != kFiller) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}
