// The install script as a newcomer meets it: not root and no sudo on the machine. It says what to
// install and how, and stops, instead of failing with "sudo: command not found".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/process.h"
#include "tests/support/test_paths.h"

namespace {

// A folder of stand-in commands: `id` says a plain user, `dpkg-query` knows no package, and
// only the few real tools the script needs besides; no sudo, no apt-get.
class FakeSystem {
public:
    FakeSystem() {
        char pattern[] = "/tmp/kavoptic-deps-XXXXXX";
        dir_ = mkdtemp(pattern);
        Script("id", "#!/bin/sh\necho 1000\n");
        Script("dpkg-query", "#!/bin/sh\nexit 1\n");
        Script("apt-get", "#!/bin/sh\necho apt-get was called >&2\nexit 3\n");
        for (const char* tool : {"grep"}) {
            std::filesystem::create_symlink(std::string("/usr/bin/") + tool, dir_ + "/" + tool);
        }
    }
    ~FakeSystem() { std::filesystem::remove_all(dir_); }
    const std::string& dir() const { return dir_; }

private:
    void Script(const std::string& name, const std::string& text) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path) << text;
        chmod(path.c_str(), 0755);
    }
    std::string dir_;
};

TEST(InstallDeps, WithoutRootAndSudoSaysWhatToInstallAndStops) {
    const FakeSystem fake;
    const ProcessResult run = RunProcess({"/usr/bin/env", "PATH=" + fake.dir(), "/bin/bash",
                                          SourcePath("scripts/install-deps.sh"), "viewer"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.find("sudo: command not found"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("apt-get was called"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("These Debian packages are missing: g++ make cmake freeglut3-dev "
                           "libglu1-mesa-dev libgl-dev libpng-dev libx11-dev\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("  apt-get update && apt-get install --no-install-recommends g++ "),
              std::string::npos)
        << run.err;
    // The viewer's packages only: no test or benchmark libraries.
    EXPECT_EQ(run.err.find("libgtest-dev"), std::string::npos);
    EXPECT_EQ(run.err.find("libbenchmark-dev"), std::string::npos);
}

}  // namespace
