#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "lens/asphere_line.h"
#include "lens/design_lines.h"
#include "lens/glass_line.h"
#include "lens/lens_element.h"

// The lens description file as written, read by the format's one set of rules: whitespace-
// separated tokens, four a row from the object side, numbers as atof reads them rounded to
// float, a lone "#" where a row would begin commenting out the rest of its line, and the comment
// lines of the kinds the program reads (asphere, glass, abbe, padding and design lines). The
// loader (LensSystem::Load) and the .zmx export both read a lens file through it.

// One row as written.
struct LensTableRow {
    float radius = 0.0f;
    float thickness = 0.0f;  // to the next row
    float index = 0.0f;      // of the medium behind the row
    float aperture = 0.0f;
    // The stop row: radius and index both 0.
    bool IsStop() const { return radius == 0.0f && index == 0.0f; }
};

// The rows in file order, and the comment lines that say more about them. A new kind of comment
// line gets its list here, its parser in ReadCommentLine and its use in ApplyCommentLines.
struct LensTable {
    std::vector<LensTableRow> rows;
    std::vector<AsphereLine> asphereLines;
    std::vector<GlassLine> glassLines;  // glass and abbe lines, in file order
    std::vector<long> paddingRows;      // rows that only fill the lens to five (# padding: ROW ...)
    DesignConditions design;            // what a converted lens keeps of its design's conditions
};

// How a read ended.
enum class LensTableEnd {
    Complete,        // read to the end
    FourZeros,       // stopped at a row of four zeros, which no lens has
    BadCommentLine,  // stopped at a malformed or overlong comment line it reads (error says why)
    Unreadable,      // the stream failed part-way, or a token is longer than any number needs
};

// Reads the table from the stream. The rows (and comment lines) before the point where the read
// stopped are in `table` whatever the end; error is written only for BadCommentLine. Throws
// only what allocation throws.
LensTableEnd ReadLensTable(std::istream& in, LensTable& table, std::string& error);

// The rows as elements in file order, front first: each surface at the float sum of the
// thicknesses before it (front vertex at 0, the rest at negative z), the stop flagged, every
// refractiveIndex the row's own index. No comment line is applied.
std::vector<LensElement> FileOrderElements(const std::vector<LensTableRow>& rows);

// Applies the table's comment lines to the file-order elements of its rows: asphere lines give
// their rows' surfaces a conic and polynomial terms, glass and abbe lines give rowDispersion the
// dispersion of the media behind their rows (one entry per row when there is any such line,
// none otherwise; lens/glass_line.h), padding lines mark their rows. The glass table
// (LoadedGlassTable) is read only when a glass line needs it. False, with a one-line reason in
// error, when a line names a row that does not exist or cannot take it (the stop; air for a
// glass or abbe line; a surface between other media for a padding line), repeats itself, or
// names a glass that cannot be taken.
bool ApplyCommentLines(const LensTable& table, std::vector<LensElement>& fileOrder,
                       std::vector<MediumDispersion>& rowDispersion, std::string& error);
