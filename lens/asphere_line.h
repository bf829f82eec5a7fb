#pragma once

#include <string>
#include <vector>

#include "lens/asphere.h"
#include "lens/lens_element.h"

// The lens file's asphere lines. They are comment lines (a lone "#" where a row would begin),
// so a loader that knows only the four columns opens the file as its base spheres:
//
//   # asphere: ROW k A4 A6 A8 A10 A12 A14 A16
//   # asphere A2: ROW A2
//
// ROW numbers the file's rows from 1 at the front, the stop row counted; k is the conic
// constant and A4 … A16 the coefficients of r⁴ … r¹⁶ (trailing ones may be left out and are
// 0). The second form gives the rarely used r² term. Each form appears at most once per row.
// A line of either form whose ROW is not a number at all ("# asphere: none") is free text, as
// before; one whose ROW is a number must name a row and give numbers.

// One asphere line as read: the row it names and the values it sets (for the first form the
// conic and A4 … A16, for the second A2 only).
struct AsphereLine {
    enum class Form { Conic, R2Term };
    Form form = Form::Conic;
    long row = 0;         // rows beyond 10^12 are held at about that
    std::string rowText;  // the row as written, for messages
    Asphere values;
    std::string text;  // the line as written, for messages
};

enum class AsphereLineParse { Comment, Asphere, Malformed };

// Reads the text of a comment line (what follows its "#"). Comment when the line is not an
// asphere line; Asphere with `line` filled; Malformed with a one-line reason in `error`.
AsphereLineParse ParseAsphereLine(const std::string& comment, AsphereLine& line,
                                  std::string& error);

// Gives each row named by an asphere line its values. `fileOrder` holds the rows as read,
// the first row at index 0. False, with a one-line reason in `error`, for a row that does not
// exist, the stop, or a form given twice for one row.
bool ApplyAsphereLines(const std::vector<AsphereLine>& lines, std::vector<LensElement>& fileOrder,
                       std::string& error);

// The asphere lines of a surface in row `row`, each ending in a line feed, as the loader reads
// them back (values written with float precision, trailing zero terms left out); empty for a
// spherical surface.
std::string FormatAsphereLines(long row, const Asphere& asphere);
