// The lens file's padding line: rows that only fill a lens to the loader's five rows are marked
// and loaded as any row, in air on both sides; a line that names a row that is missing, the stop
// or a surface between different media fails the load with its reason.
#include <gtest/gtest.h>

#include <string>

#include "lens/lens_system.h"
#include "tests/support/temp_file.h"

namespace {

// A singlet behind its stop, and two flat air rows at the film side.
const std::string kPadded = "0 2 0 10\n50 4 1.5 20\n-50 8 1 20\n1e8 8 1 20\n1e8 32 1 20\n";

LensSystem Loaded(const std::string& text, bool& ok) {
    const TempFile file(text);
    LensSystem lens;
    ok = lens.Load(file.c_str());
    return lens;
}

TEST(PaddingLine, MarksTheRowsItNamesAndNothingElseChanges) {
    bool ok = false;
    const LensSystem marked = Loaded("# padding: 4 5\n" + kPadded, ok);
    ASSERT_TRUE(ok) << marked.loadError;
    const LensSystem plain = Loaded(kPadded, ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(marked.elements.size(), 5u);
    // The list runs from the film side: rows 5 and 4 come first.
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(marked.elements[i].padding, i < 2);
        EXPECT_FALSE(plain.elements[i].padding);
        EXPECT_EQ(marked.elements[i].vertexZ, plain.elements[i].vertexZ);
        EXPECT_EQ(marked.elements[i].radius, plain.elements[i].radius);
        EXPECT_EQ(marked.elements[i].refractiveIndex, plain.elements[i].refractiveIndex);
        EXPECT_EQ(marked.elements[i].aperture, plain.elements[i].aperture);
    }
    // Free text that begins the same way is a comment, as it always was.
    const LensSystem text = Loaded("# padding: none needed\n" + kPadded, ok);
    EXPECT_TRUE(ok);
    for (const LensElement& e : text.elements) EXPECT_FALSE(e.padding);
}

TEST(PaddingLine, ALineThatNamesNoPaddingFailsTheLoadWithItsReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"# padding: 6", "Padding line: row 6 does not exist (the file has 5 rows)."},
        {"# padding: 1", "Padding line: row 1 is the aperture stop."},
        {"# padding: 2",
         "Padding line: row 2 does not lie in air on both sides, so it is a surface of the "
         "lens."},
        {"# padding: 3",
         "Padding line: row 3 does not lie in air on both sides, so it is a surface of the "
         "lens."},
        {"# padding: 4 x",
         "Padding line: \"x\" is not a row number (rows count from 1, the front row)."},
        {"# padding: 4 0",
         "Padding line: \"0\" is not a row number (rows count from 1, the front row)."},
    };
    for (const auto& [line, reason] : cases) {
        SCOPED_TRACE(line);
        bool ok = true;
        const LensSystem lens = Loaded(std::string(line) + "\n" + kPadded, ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(lens.loadError, reason);
    }
    // The last row has air behind it whatever its index says: it may be padding.
    bool ok = false;
    const LensSystem last = Loaded(
        "# padding: 5\n0 2 0 10\n50 4 1.5 20\n-50 8 1 20\n"
        "1e8 8 1 20\n1e8 32 1.7 20\n",
        ok);
    EXPECT_TRUE(ok) << last.loadError;
}

}  // namespace
