#pragma once

#include <string>
#include <vector>

// A small file system of its own for a test: a tmpfs of `kibibytes` KiB mounted on a fresh
// temporary directory, unmounted and removed with the object. Mounting needs root (or the
// capability to mount); where it is refused, mounted() is false and why() says so, for the
// test to skip with.
class SmallTmpfs {
public:
    explicit SmallTmpfs(int kibibytes = 256);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::string& path() const { return path_; }

    // Fills the file system with a file of its own until no more than `spare` bytes are left
    // for others (0: full).
    void Fill(long spare = 0);
    // Removes that file: the room is free again.
    void Empty();

    // The names in the file system, sorted, the filler left out.
    std::vector<std::string> Names() const;

private:
    std::string path_;
    std::string why_;
    bool mounted_ = false;
};
