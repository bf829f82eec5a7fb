// Mark labels laid out so that none overlaps another: a label in the way of an earlier one steps
// down whole text lines, one with room keeps its place, one outside the window takes no room.
#include "view/label_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kWidth = 770;
constexpr int kHeight = 480;

struct LayoutCase {
    const char* name;
    std::vector<PlacedText> labels;
    std::vector<PlacedText> fixed;
    std::vector<float> expectedY;  // baseline of each label after the layout
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class LabelLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(LabelLayout, StepsDownWholeLinesOnlyWhereTwoWouldOverlap) {
    const LayoutCase& c = GetParam();
    std::vector<PlacedText> labels = c.labels;
    LayOutLabels(labels, c.fixed, kWidth, kHeight);
    ASSERT_EQ(labels.size(), c.expectedY.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(labels[i].text);
        EXPECT_EQ(labels[i].x, c.labels[i].x);  // labels move only downward
        EXPECT_FLOAT_EQ(labels[i].y, c.expectedY[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelLayout,
    testing::Values(
        // "P'" is 18 pixels wide: with "P" 21 pixels to its right the two would read "P'P".
        LayoutCase{"NeighboursThatWouldRunTogether",
                   {{"P'", 400.0f, 200.0f}, {"P", 421.0f, 200.0f}},
                   {},
                   {200.0f, 185.0f}},
        LayoutCase{"OneCharacterApartKeepTheirPlaces",
                   {{"P'", 400.0f, 200.0f}, {"P", 427.0f, 200.0f}},
                   {},
                   {200.0f, 200.0f}},
        LayoutCase{"OnTopOfEachOtherStack",
                   {{"P'", 300.0f, 200.0f}, {"P", 300.0f, 200.0f}, {"ep", 305.0f, 200.0f}},
                   {},
                   {200.0f, 185.0f, 170.0f}},
        // Overlapping from half a line above: one step is not enough, two are.
        LayoutCase{"HalfALineBelowAnEarlierOne",
                   {{"I", 300.0f, 200.0f}, {"O", 300.0f, 207.0f}},
                   {},
                   {200.0f, 177.0f}},
        LayoutCase{"ClearOfAnAxisLabel", {{"F", 12.0f, 250.0f}}, {{"+z", 7.5f, 244.0f}}, {220.0f}},
        LayoutCase{
            "FarApartStay", {{"F", 100.0f, 220.0f}, {"F'", 600.0f, 220.0f}}, {}, {220.0f, 220.0f}},
        // Outside the window a label is not drawn and is no obstacle.
        LayoutCase{"OutsideTheWindowTakesNoRoom",
                   {{"O", -40.0f, 200.0f}, {"F", -30.0f, 200.0f}, {"I", 10.0f, 200.0f}},
                   {},
                   {200.0f, 200.0f, 200.0f}}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(LabelLayout, NoTwoBoxesOverlapAfterTheLayoutOfACrowd) {
    // Seven labels within a few pixels of each other, as the marks of a long lens at a small
    // zoom crowd together, and an axis label among them.
    std::vector<PlacedText> labels = {{"F", 300, 200},  {"F'", 303, 200}, {"P", 301, 185},
                                      {"P'", 306, 190}, {"ep", 299, 170}, {"I", 310, 200},
                                      {"O", 295, 205}};
    const std::vector<PlacedText> fixed = {{"-y", 300, 160}};
    LayOutLabels(labels, fixed, kWidth, kHeight);
    std::vector<PlacedText> all = labels;
    all.insert(all.end(), fixed.begin(), fixed.end());
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            EXPECT_FALSE(Overlap(BoxOf(all[i]), BoxOf(all[j])))
                << all[i].text << " " << all[j].text;
        }
    }
}

TEST(LabelBox, NinePixelsPerCharacterTwelveAboveAndThreeBelowTheBaseline) {
    const TextBox box = BoxOf({"ep", 100.0f, 50.0f});
    EXPECT_EQ(box.x0, 100.0f);
    EXPECT_EQ(box.x1, 118.0f);
    EXPECT_EQ(box.y0, 47.0f);
    EXPECT_EQ(box.y1, 62.0f);
    // Boxes that only touch do not overlap.
    EXPECT_FALSE(Overlap(box, BoxOf({"I", 118.0f, 50.0f})));
    EXPECT_FALSE(Overlap(box, BoxOf({"I", 100.0f, 35.0f})));
    EXPECT_TRUE(Overlap(box, BoxOf({"I", 117.0f, 36.0f})));
}

}  // namespace
