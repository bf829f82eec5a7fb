// The lens file's asphere lines: which surface they give which terms, the lines they do not
// take for theirs, the one-line reasons a bad one is refused with, the writer the loader reads
// back, and that k = 0 with no terms leaves every number of a lens bit for bit as it was.
#include <gtest/gtest.h>

#include <string>

#include "lens/asphere_line.h"
#include "lens/lens_system.h"
#include "paraxial/lens_preparation.h"
#include "tests/support/lens_state.h"
#include "tests/support/temp_file.h"
#include "tests/support/test_paths.h"
#include "trace/ray_fan.h"

namespace {

// Five rows: two glass elements around the stop (row 3).
const char* const kRows = "40 6 1.6 30\n-200 8 1 30\n0 8 0 18\n200 6 1.6 30\n-40 40 1 30\n";

// The element of file row `row` (1 at the front) in the loaded list, which runs from the back.
const LensElement& Row(const LensSystem& lens, std::size_t row) {
    return lens.elements[lens.elements.size() - row];
}

}  // namespace

TEST(AsphereLensFile, LinesGiveTheirRowsTheConicAndTerms) {
    const TempFile file("# asphere: 1 -0.5 1e-5 -2e-8 3e-11 -4e-14 5e-17 -6e-20 7e-23\n" +
                        std::string(kRows) +
                        "# asphere: 4 2.5\n"
                        "#   asphere A2: 5 0.0025   \n");
    LensSystem lens;
    ASSERT_TRUE(lens.Load(file.c_str())) << lens.loadError;
    EXPECT_EQ(lens.loadError, "");
    ASSERT_EQ(lens.elements.size(), 5u);
    const Asphere& front = Row(lens, 1).asphere;
    EXPECT_EQ(front.conic, -0.5f);
    EXPECT_EQ(front.terms[0], 0.0f);
    const float expected[] = {1e-5f, -2e-8f, 3e-11f, -4e-14f, 5e-17f, -6e-20f, 7e-23f};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(front.terms[i + 1], expected[i]) << i;
    EXPECT_EQ(Row(lens, 4).asphere.conic, 2.5f);
    EXPECT_TRUE(Row(lens, 2).asphere.IsSphere());
    EXPECT_TRUE(Row(lens, 3).asphere.IsSphere());
    EXPECT_EQ(Row(lens, 5).asphere.terms[0], 0.0025f);
    EXPECT_EQ(Row(lens, 5).asphere.conic, 0.0f);
    // The rows themselves are read as before.
    EXPECT_EQ(Row(lens, 1).radius, 40.0f);
    EXPECT_EQ(Row(lens, 5).vertexZ, -28.0f);
}

// Comment lines that are not asphere lines stay comments, and the "#" must stand alone where a
// row begins, as for every comment.
TEST(AsphereLensFile, OtherCommentsAreNotAsphereLines) {
    const char* const comments[] = {
        "# aspheres: none\n",
        "# asphere coefficients follow the patent's table 2\n",
        "# the asphere: 1 -0.5 is written below\n",
        "# Asphere: 1 -0.5\n",
        "# asphere: none\n",
        "# asphere: row 4, from the patent's table\n",
        "# asphere A2: x 1e-3\n",
        "#\n",
    };
    for (const char* comment : comments) {
        SCOPED_TRACE(comment);
        const TempFile file(comment + std::string(kRows));
        LensSystem lens;
        ASSERT_TRUE(lens.Load(file.c_str())) << lens.loadError;
        for (const LensElement& e : lens.elements) EXPECT_TRUE(e.asphere.IsSphere());
    }
    // Glued to the "#", the line is a row like any other (radius 0 from the non-number, then
    // thickness 1, index -0.5, aperture 0), as it always was: six rows, no asphere.
    const TempFile glued("#asphere: 1 -0.5 0\n" + std::string(kRows));
    LensSystem lens;
    ASSERT_TRUE(lens.Load(glued.c_str()));
    ASSERT_EQ(lens.elements.size(), 6u);
    EXPECT_EQ(Row(lens, 1).radius, 0.0f);
    EXPECT_EQ(Row(lens, 2).radius, 40.0f);
    for (const LensElement& e : lens.elements) EXPECT_TRUE(e.asphere.IsSphere());
}

// Every refused line gives its reason; the message quotes the line with single blanks.
TEST(AsphereLensFile, BadLinesAreRefusedWithTheirReason) {
    struct Case {
        const char* line;
        const char* reason;
    };
    const Case cases[] = {
        {"# asphere:", "Asphere line \"# asphere:\": no row number."},
        {"# asphere: 2", "Asphere line \"# asphere: 2\": no conic constant after the row."},
        {"# asphere: -1 0",
         "Asphere line \"# asphere: -1 0\": \"-1\" is not a row number (rows "
         "count from 1, the front row)."},
        {"# asphere: 2.0 0",
         "Asphere line \"# asphere: 2.0 0\": \"2.0\" is not a row number "
         "(rows count from 1, the front row)."},
        {"# asphere: 99999999999999999999 0",
         "Asphere line \"# asphere: 99999999999999999999 0\": row 99999999999999999999 does not "
         "exist "
         "(the file has 5 rows)."},
        {"# asphere: 2   12.5mm",
         "Asphere line \"# asphere: 2 12.5mm\": k \"12.5mm\" is not a "
         "number within the float range."},
        {"# asphere: 2 0 inf",
         "Asphere line \"# asphere: 2 0 inf\": A4 \"inf\" is not a number "
         "within the float range."},
        {"# asphere: 2 0 0 0 0 0 0 0 -1e40",
         "Asphere line \"# asphere: 2 0 0 0 0 0 0 0 -1e40\": A16 \"-1e40\" is not a number within "
         "the float range."},
        {"# asphere A2: 2",
         "Asphere line \"# asphere A2: 2\": one value expected after the row, "
         "the r^2 coefficient A2."},
        {"# asphere A2: 2 1e-3 1e-4",
         "Asphere line \"# asphere A2: 2 1e-3 1e-4\": one value "
         "expected after the row, the r^2 coefficient A2."},
        {"# asphere A2: 3 1e-3",
         "Asphere line \"# asphere A2: 3 1e-3\": row 3 is the aperture "
         "stop, which is not a surface."},
        {"# asphere A2: 6 1e-3",
         "Asphere line \"# asphere A2: 6 1e-3\": row 6 does not exist (the "
         "file has 5 rows)."},
        // A control character in the line is shown escaped, not printed as it is.
        {"# asphere: 2 -1\x1d",
         "Asphere line \"# asphere: 2 -1\\x1D\": k \"-1\\x1D\" is not a number within the "
         "float range."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const TempFile file(kRows + std::string(c.line) + "\n");
        LensSystem lens;
        EXPECT_FALSE(lens.Load(file.c_str()));
        EXPECT_EQ(lens.loadError, c.reason);
        // The next load of a good file clears the reason.
        const TempFile good(kRows);
        EXPECT_TRUE(lens.Load(good.c_str()));
        EXPECT_EQ(lens.loadError, "");
    }
    // Failures that are not an asphere line's keep their single message.
    LensSystem lens;
    EXPECT_FALSE(lens.Load(FixturePath("four_rows.lens").c_str()));
    EXPECT_EQ(lens.loadError, "");
    EXPECT_FALSE(lens.Load(FixturePath("no_such_file.lens").c_str()));
    EXPECT_EQ(lens.loadError, "");
}

// Both forms for one row are allowed; each at most once.
TEST(AsphereLensFile, BothFormsForOneRow) {
    const TempFile file(std::string(kRows) + "# asphere A2: 2 1e-3\n# asphere: 2 -1 1e-6\n");
    LensSystem lens;
    ASSERT_TRUE(lens.Load(file.c_str())) << lens.loadError;
    EXPECT_EQ(Row(lens, 2).asphere.terms[0], 1e-3f);
    EXPECT_EQ(Row(lens, 2).asphere.conic, -1.0f);
    EXPECT_EQ(Row(lens, 2).asphere.terms[1], 1e-6f);

    const TempFile twice(std::string(kRows) + "# asphere A2: 2 1e-3\n# asphere A2: 2 1e-3\n");
    EXPECT_FALSE(lens.Load(twice.c_str()));
    EXPECT_EQ(lens.loadError,
              "Asphere line \"# asphere A2: 2 1e-3\": row 2 already has an \"asphere A2:\" line.");
}

// The writer's lines, read back by the loader, give the same floats.
TEST(AsphereLensFile, WrittenLinesReadBackTheSameSurface) {
    Asphere a;
    a.conic = -0.7345678f;
    a.terms[1] = 1.10721e-5f;
    a.terms[2] = 1.837e-7f;
    a.terms[4] = -3.3333333e-13f;
    EXPECT_EQ(FormatAsphereLines(4, a),
              "# asphere: 4 -0.734567821 1.10721003e-05 1.83699996e-07 0 -3.33333323e-13\n");
    Asphere b;
    b.terms[0] = 0.1f;
    b.terms[7] = 1e-30f;
    EXPECT_EQ(FormatAsphereLines(2, b),
              "# asphere: 2 0 0 0 0 0 0 0 1e-30\n# asphere A2: 2 0.100000001\n");
    EXPECT_EQ(FormatAsphereLines(1, Asphere()), "");

    const TempFile file(FormatAsphereLines(4, a) + FormatAsphereLines(2, b) + kRows);
    LensSystem lens;
    ASSERT_TRUE(lens.Load(file.c_str())) << lens.loadError;
    EXPECT_EQ(Row(lens, 4).asphere.conic, a.conic);
    EXPECT_EQ(Row(lens, 4).asphere.terms, a.terms);
    EXPECT_EQ(Row(lens, 2).asphere.terms, b.terms);
}

// k = 0 with every term 0 on every surface is the sphere: start-up, frames' cardinal points and
// both fans give bit for bit the numbers of the file without the lines.
TEST(AsphereLensFile, ZeroConicAndTermsGiveExactlyTheSpheresResults) {
    const std::string bundled = BundledLensPath();
    std::string zeros;
    for (int row = 1; row <= 13; ++row) {
        if (row == 8) continue;  // the stop
        zeros += "# asphere: " + std::to_string(row) + " 0 0 0 0 0 0 0 0\n";
        zeros += "# asphere A2: " + std::to_string(row) + " -0\n";
    }
    std::string text;
    {
        std::FILE* f = std::fopen(bundled.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    const TempFile withZeros(zeros + text);
    LensSystem spheres, zeroAspheres;
    ASSERT_TRUE(spheres.Load(bundled.c_str()));
    ASSERT_TRUE(zeroAspheres.Load(withZeros.c_str())) << zeroAspheres.loadError;
    ASSERT_EQ(PrepareLens(spheres, 2000.0f), PreparationResult::Ready);
    ASSERT_EQ(PrepareLens(zeroAspheres, 2000.0f), PreparationResult::Ready);
    lens_state::ExpectSameLens(spheres, zeroAspheres);

    for (const float originY : {0.0f, 12.0f}) {
        const Point origin(0.0f, originY, spheres.imageZ);
        std::vector<RayPath> a, b;
        ForEachFanRay(spheres.exitPupil, 24, origin, [&](const Ray& ray) {
            Ray out;
            a.emplace_back();
            spheres.Trace(ray, out, a.back());
            b.emplace_back();
            zeroAspheres.Trace(ray, out, b.back());
        });
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(a[i].size(), b[i].size()) << i;
            for (std::size_t k = 0; k < a[i].size(); ++k) {
                EXPECT_EQ(a[i][k].x, b[i][k].x);
                EXPECT_EQ(a[i][k].y, b[i][k].y);
                EXPECT_EQ(a[i][k].z, b[i][k].z);
            }
        }
    }
}
