#pragma once

#include <string>
#include <vector>

#include "dispersion/glass_table.h"
#include "dispersion/medium_dispersion.h"
#include "lens/lens_element.h"

// The lens file's glass and abbe lines, which say how the index of the medium behind a row
// varies with wavelength. Like the asphere lines they are comment lines (a lone "#" where a row
// would begin), so a loader that knows only the four columns opens the file as before:
//
//   # glass: ROW NAME [CATALOGUE]
//   # abbe: ROW VD
//
// ROW numbers the file's rows from 1 at the front, the stop row counted. NAME is a glass of the
// glass table (case ignored), looked for in CATALOGUE when one is given, otherwise in every
// catalogue, taking the one whose nd is nearest the row's index; its formula gives the dispersion.
// VD is the Abbe number of the row's own index, for the tables that give only nd and νd
// (AbbeModel). The index column stays the d-line index: a table glass whose nd differs from it by
// more than kGlassNdTolerance is refused. One line per row. A line whose ROW is not a number at
// all ("# glass: BK7 and SF1") is free text, as before.

// The largest difference between a named glass's nd and the row's index column.
constexpr double kGlassNdTolerance = 0.002;

// The range of Abbe numbers an abbe line may give: that of the optical glasses and crystals
// transparent in the visible.
constexpr double kSmallestAbbeNumber = 10.0;
constexpr double kLargestAbbeNumber = 120.0;

// One glass or abbe line as read.
struct GlassLine {
    enum class Form { Glass, Abbe };
    Form form = Form::Glass;
    long row = 0;           // rows beyond 10^12 are held at about that
    std::string rowText;    // the row as written, for messages
    std::string name;       // Glass: the glass as written
    std::string catalogue;  // Glass: the catalogue as written, or empty
    double vd = 0.0;        // Abbe: the Abbe number
    std::string text;       // the line as written, for messages
};

enum class GlassLineParse { Comment, Glass, Malformed };

// Reads the text of a comment line (what follows its "#"). Comment when the line is not a glass
// or abbe line; Glass with `line` filled; Malformed with a one-line reason in `error`.
GlassLineParse ParseGlassLine(const std::string& comment, GlassLine& line, std::string& error);

// Gives each row named by a line its dispersion, looking glasses up in `table` (which may be
// nullptr when no glass table was found: then only abbe lines can be taken). `fileOrder` holds
// the rows as read, the first row at index 0, each with its index column. On success `rows`
// holds one entry per row when there is any line, and is empty when there is none. False, with a
// one-line reason in `error` and `rows` untouched, for a row that does not exist, is the stop or
// air, or has a line already; an unknown glass or catalogue (with the nearest names); a glass
// whose nd differs from the row's index by more than kGlassNdTolerance; a line for a row whose
// index is not a finite number above 1.
bool ApplyGlassLines(const std::vector<GlassLine>& lines, const std::vector<LensElement>& fileOrder,
                     const GlassTable* table, std::vector<MediumDispersion>& rows,
                     std::string& error);

// The line that gives row `row` a table glass, or an Abbe number, ending in a line feed, as the
// loader reads it back.
std::string FormatGlassLine(long row, const Glass& glass);
std::string FormatAbbeLine(long row, double vd);
