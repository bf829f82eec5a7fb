// Names of the saved pictures: the lens file's name and a counter that never overwrites a file;
// and saves that never leave a broken file, also on a file system that fills up.
#include "view/export_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/small_tmpfs.h"

namespace {

TEST(ExportStem, TheLensFilesNameWithoutFoldersAndLastExtension) {
    const struct {
        const char* path;
        const char* stem;
    } cases[] = {{"lenses/nikkor_85mm_f1.4_US4396256.lens", "nikkor_85mm_f1.4_US4396256"},
                 {"/abs/dir/heliar.lens", "heliar"},
                 {"plain", "plain"},
                 {"dir/", "kavoptic"},
                 {"", "kavoptic"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExportStem(c.path), c.stem);
    }
}

// Runs the test body in a fresh temporary working directory.
class InTemporaryDirectory : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kavoptic-export-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }

    static std::string Read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path dir_;
    std::filesystem::path previous_;
};

TEST_F(InTemporaryDirectory, CountsUpPastFilesThatExistAndKeepsThem) {
    std::ofstream("lens-1.svg") << "first";
    std::ofstream("lens-3.svg") << "third";
    std::string name;
    ASSERT_TRUE(WriteNumberedFile("lens", ".svg", "new", name)) << name;
    EXPECT_EQ(name, "lens-2.svg");
    ASSERT_TRUE(WriteNumberedFile("lens", ".svg", "newer", name)) << name;
    EXPECT_EQ(name, "lens-4.svg");
    EXPECT_EQ(Read("lens-1.svg"), "first");
    EXPECT_EQ(Read("lens-2.svg"), "new");
    EXPECT_EQ(Read("lens-3.svg"), "third");
    EXPECT_EQ(Read("lens-4.svg"), "newer");
    // Another extension counts on its own.
    ASSERT_TRUE(WriteNumberedFile("lens", ".png", "p", name));
    EXPECT_EQ(name, "lens-1.png");
}

TEST_F(InTemporaryDirectory, ADirectoryInTheWayIsNeverWrittenInto) {
    std::filesystem::create_directory("lens-1.svg");
    std::string name;
    ASSERT_TRUE(WriteNumberedFile("lens", ".svg", "x", name)) << name;
    EXPECT_EQ(name, "lens-2.svg");
}

TEST_F(InTemporaryDirectory, AnUnwritableDirectoryIsReportedWithTheName) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
    std::filesystem::permissions(
        dir_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    std::string name;
    EXPECT_FALSE(WriteNumberedFile("lens", ".svg", "x", name));
    EXPECT_NE(name.find("lens-1.svg: "), std::string::npos) << name;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
}

// Runs the test body in a small tmpfs of its own as the working directory, which the test can
// fill up.
class OnASmallFileSystem : public testing::Test {
protected:
    void SetUp() override {
        if (!disk_.mounted()) GTEST_SKIP() << disk_.why();
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(disk_.path());
    }
    void TearDown() override {
        if (!previous_.empty()) std::filesystem::current_path(previous_);
    }

    static std::string Read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    SmallTmpfs disk_{256};
    std::filesystem::path previous_;
};

using Names = std::vector<std::string>;

// A picture larger than the room left: the save fails, says why, and leaves no file, neither a
// cut-off one under the picture's name nor the temporary one; with room again, the same save
// takes the first number and writes the file whole.
TEST_F(OnASmallFileSystem, ASaveThatDoesNotFitLeavesNoFileAndSaysWhy) {
    const std::string svg(100000, 's');
    for (const long spare : {0L, 16L << 10}) {
        SCOPED_TRACE("room left: " + std::to_string(spare) + " bytes");
        disk_.Fill(spare);
        std::string name;
        EXPECT_FALSE(WriteNumberedFile("lens", ".svg", svg, name));
        EXPECT_EQ(name, "lens-1.svg: No space left on device");
        EXPECT_EQ(disk_.Names(), Names{});
        disk_.Empty();
    }
    std::string name;
    ASSERT_TRUE(WriteNumberedFile("lens", ".svg", svg, name)) << name;
    EXPECT_EQ(name, "lens-1.svg");
    EXPECT_EQ(Read("lens-1.svg"), svg);
    EXPECT_EQ(disk_.Names(), Names{"lens-1.svg"});
}

// The name in the message is the one the picture would have had: the first free number.
TEST_F(OnASmallFileSystem, AFailedSaveNamesTheFirstFreeNumber) {
    std::ofstream("lens-1.png") << "first";
    std::ofstream("lens-2.png") << "second";
    disk_.Fill();
    std::string name;
    EXPECT_FALSE(SaveNumberedFile(
        "lens", ".png",
        [](std::FILE* file) { return std::fwrite("0123456789", 1, 10, file) == 10; }, name));
    EXPECT_EQ(name, "lens-3.png: No space left on device");
    EXPECT_EQ(disk_.Names(), (Names{"lens-1.png", "lens-2.png"}));
    EXPECT_EQ(Read("lens-1.png"), "first");
}

// A writer that fails on its own (errno unset) leaves nothing either.
TEST_F(OnASmallFileSystem, AWriterThatFailsLeavesNoFile) {
    std::string name;
    EXPECT_FALSE(SaveNumberedFile(
        "lens", ".png",
        [](std::FILE* file) {
            std::fputs("half a picture", file);
            errno = 0;
            return false;
        },
        name));
    EXPECT_EQ(name, "lens-1.png: cannot write");
    EXPECT_EQ(disk_.Names(), Names{});
}

// Replacing a file on a full file system keeps the old one whole; with room, it is replaced
// whole and keeps its permissions.
TEST_F(OnASmallFileSystem, AReplacedFileStaysAsItWasWhenTheNewOneDoesNotFit) {
    std::ofstream("view.svg") << "the old picture";
    std::filesystem::permissions("view.svg", std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::owner_write |
                                                 std::filesystem::perms::group_read);
    disk_.Fill();
    std::string why;
    EXPECT_FALSE(WriteTextFile("view.svg", std::string(50000, 'n'), why));
    EXPECT_EQ(why, "No space left on device");
    EXPECT_EQ(Read("view.svg"), "the old picture");
    EXPECT_EQ(disk_.Names(), Names{"view.svg"});

    disk_.Empty();
    ASSERT_TRUE(WriteTextFile("view.svg", "the new picture", why)) << why;
    EXPECT_EQ(Read("view.svg"), "the new picture");
    EXPECT_EQ(std::filesystem::status("view.svg").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
    EXPECT_EQ(disk_.Names(), Names{"view.svg"});
}

TEST_F(InTemporaryDirectory, WriteTextFileWritesThroughALinkAndToAPipe) {
    std::ofstream("target.svg") << "old";
    std::filesystem::create_symlink("target.svg", "link.svg");
    std::string why;
    ASSERT_TRUE(WriteTextFile("link.svg", "new", why)) << why;
    EXPECT_TRUE(std::filesystem::is_symlink("link.svg"));
    EXPECT_EQ(Read("target.svg"), "new");

    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    std::string received;
    std::thread reader([&] { received = Read("pipe"); });
    EXPECT_TRUE(WriteTextFile("pipe", "through the pipe", why)) << why;
    reader.join();
    EXPECT_EQ(received, "through the pipe");
}

}  // namespace
