// Names of the saved pictures: the lens file's name and a counter that never overwrites a file.
#include "view/export_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

}  // namespace
