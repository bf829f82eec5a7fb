// The shipped glass table: read whole, looked up by name in the catalogues a file prefers, the
// nearest names offered for one it lacks, and found at run time.
#include "zmx/glass_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_file.h"
#include "tests/support/test_paths.h"

namespace {

GlassTable Shipped() {
    GlassTable table;
    EXPECT_TRUE(table.Load(SourcePath("glass/optical_glass.tsv")));
    return table;
}

TEST(GlassTable, HoldsEveryGlassOfTheShippedFile) {
    const GlassTable table = Shipped();
    EXPECT_EQ(table.glasses().size(), 1690u);
    const Glass* g = table.FindIn("N-BK7", "SCHOTT");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->nd, 1.5168);
    EXPECT_EQ(g->vd, 64.17);
}

TEST(GlassTable, LooksInThePreferredCataloguesFirstThenTheRest) {
    const GlassTable table = Shipped();
    // SF11 is in SCHOTT (1.784720) and HIKARI (1.784721).
    EXPECT_EQ(table.Find("SF11", {"SCHOTT", "HIKARI"})->catalogue, "SCHOTT");
    EXPECT_EQ(table.Find("SF11", {"HIKARI", "SCHOTT"})->catalogue, "HIKARI");
    EXPECT_EQ(table.Find("sf11", {"hikari"})->nd, 1.784721);
    // A catalogue not in the table is passed over; a name in another catalogue is still found.
    EXPECT_EQ(table.Find("TAF3", {"RPO", "SCHOTT"})->catalogue, "HOYA");
    EXPECT_EQ(table.Find("NO-SUCH-GLASS", {}), nullptr);
}

TEST(GlassTable, OffersNamesThatContainTheOneAskedForFirst) {
    const GlassTable table = Shipped();
    const auto nearest = table.Nearest("BK7", 5);
    ASSERT_EQ(nearest.size(), 5u);
    bool offersNBk7 = false;
    for (const Glass* g : nearest) offersNBk7 = offersNBk7 || g->name == "N-BK7";
    EXPECT_TRUE(offersNBk7);
    EXPECT_EQ(table.Nearest("L-TIM28_MOLD", 1).front()->name, "L-TIM28");
    // One entry per name, though SF11 is in two catalogues.
    const auto sf = table.Nearest("SF11", 3);
    EXPECT_EQ(sf[0]->name, "SF11");
    EXPECT_NE(sf[1]->name, "SF11");
}

TEST(GlassTable, AFileWithoutGlassesIsNotATable) {
    GlassTable table;
    EXPECT_FALSE(table.Load("/nonexistent/optical_glass.tsv"));
    const TempFile header("# a comment\ncatalogue\tglass\tnd\tvd\n");
    EXPECT_FALSE(table.Load(header.path()));
}

TEST(GlassTable, IsFoundBesideTheExecutableOrWhereTheEnvironmentSays) {
    // The programs look in glass/ beside themselves and up to two folders above.
    const TempFile table("SCHOTT\tN-BK7\t1.5168\t64.17\n", "optical_glass.tsv");
    const std::string dir = std::filesystem::path(table.path()).parent_path().string();
    const auto candidates = GlassTableCandidates("/opt/k/bin");
    ASSERT_GE(candidates.size(), 3u);
    EXPECT_NE(std::find(candidates.begin(), candidates.end(), "/opt/k/bin/glass/optical_glass.tsv"),
              candidates.end());
    EXPECT_NE(
        std::find(candidates.begin(), candidates.end(), "/opt/k/bin/../../glass/optical_glass.tsv"),
        candidates.end());

    ASSERT_EQ(setenv("KAVOPTIC_GLASS_TABLE", table.c_str(), 1), 0);
    EXPECT_EQ(FindGlassTable(), table.path());
    unsetenv("KAVOPTIC_GLASS_TABLE");

    // This test program runs from the build tree, whose glass/ holds the build's copy.
    const std::string found = FindGlassTable();
    ASSERT_FALSE(found.empty());
    GlassTable shipped;
    ASSERT_TRUE(shipped.Load(found));
    EXPECT_EQ(shipped.glasses().size(), 1690u);
    EXPECT_NE(found.find(ExecutableDir()), std::string::npos) << found;
}

}  // namespace
