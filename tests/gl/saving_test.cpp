// Saving what the window shows: every p press saves one PNG of the frame, s an SVG, and on a file
// system that fills up neither leaves a file behind; the bottom status line says why.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/display.h"
#include "app/input.h"
#include "app/viewer_state.h"
#include "tests/gl/gl_capture.h"
#include "tests/support/png_file.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/test_paths.h"

namespace {

const std::string kStem = "nikkor_85mm_f1.4_US4396256";

using Names = std::vector<std::string>;

// The viewer on the bundled lens, its working directory a small tmpfs of its own.
class SavingOnASmallFileSystem : public ::testing::Test {
protected:
    void SetUp() override {
        if (!disk_.mounted()) GTEST_SKIP() << disk_.why();
        std::string failure;
        ASSERT_TRUE(LoadAndPrepareLens(BundledLensPath(), &failure)) << failure;
        viewer.lensPath = BundledLensPath();
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(disk_.path());
        DrawRequestedFrames();  // nothing pending from before
    }
    void TearDown() override {
        if (!previous_.empty()) std::filesystem::current_path(previous_);
        DrawRequestedFrames();
    }

    SmallTmpfs disk_{2048};
    std::filesystem::path previous_;
};

// Fifty presses before the frame is drawn save fifty pictures of that frame, each whole.
TEST_F(SavingOnASmallFileSystem, EveryPPressSavesOnePicture) {
    Display();  // the renderer rounds some colours differently on a window's very first frames
    Display();
    const PixelBlock shown = ReadBackWindow();
    for (int i = 0; i < 50; ++i) Keyboard('p', 10, 10);
    Display();
    Names expected;
    for (int n = 1; n <= 50; ++n) expected.push_back(kStem + "-" + std::to_string(n) + ".png");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(disk_.Names(), expected);
    EXPECT_EQ(viewer.notice, "saved ./" + kStem + "-1.png to ./" + kStem + "-50.png");
    for (const int n : {1, 50}) {
        RgbImage saved;
        ASSERT_TRUE(ReadPng(kStem + "-" + std::to_string(n) + ".png", saved)) << n;
        ASSERT_EQ(saved.width, viewer.windowWidth);
        ASSERT_EQ(saved.height, viewer.windowHeight);
        int differing = 0;
        for (int y = 0; y < saved.height; ++y) {
            for (int x = 0; x < saved.width; ++x) {
                differing += saved.At(x, y) != shown.At(x, saved.height - 1 - y) ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0) << "picture " << n;
    }

    Keyboard('p', 10, 10);  // one press, one more picture, named on its own
    Display();
    EXPECT_EQ(viewer.notice, "saved ./" + kStem + "-51.png");
}

// A full file system, or one with room for only part of the picture: no file, and the reason
// in the status line; with room again, the next save takes the first number.
TEST_F(SavingOnASmallFileSystem, APictureThatDoesNotFitLeavesNoFileAndTheStatusLineSaysWhy) {
    for (const long spare : {0L, 4096L}) {
        SCOPED_TRACE("room left: " + std::to_string(spare) + " bytes");
        disk_.Fill(spare);
        Keyboard('p', 10, 10);
        Display();
        EXPECT_EQ(viewer.notice,
                  "could not save a PNG: " + kStem + "-1.png: No space left on device");
        Keyboard('s', 10, 10);
        EXPECT_EQ(viewer.notice,
                  "could not save an SVG: " + kStem + "-1.svg: No space left on device");
        EXPECT_EQ(disk_.Names(), Names{});
        disk_.Empty();
    }
    Keyboard('s', 10, 10);
    EXPECT_EQ(viewer.notice, "saved ./" + kStem + "-1.svg");
    Keyboard('p', 10, 10);
    Display();
    EXPECT_EQ(viewer.notice, "saved ./" + kStem + "-1.png");
    EXPECT_EQ(disk_.Names(), (Names{kStem + "-1.png", kStem + "-1.svg"}));
}

}  // namespace
