#pragma once

#include <string>
#include <vector>

#include "lens/lens_element.h"

// The lens file's padding line, a comment line that names rows added only so that a lens has the
// five rows the loader needs (a converted singlet and its stop, say):
//
//   # padding: ROW ROW ...
//
// ROW numbers the file's rows from 1 at the front, the stop row counted. Such a row must lie in
// air on both sides, so that it refracts nothing; it is loaded as any row (and, as wide as the
// widest, blocks nothing), but not drawn. A line whose first word after the colon is not a number
// is free text.

enum class PaddingLineParse { Comment, Padding, Malformed };

// Reads the text of a comment line (what follows its "#"). Comment when it is not a padding line;
// Padding with the rows it names appended to rows; Malformed with a one-line reason in error.
PaddingLineParse ParsePaddingLine(const std::string& comment, std::vector<long>& rows,
                                  std::string& error);

// Marks the named rows of the file-order elements as padding. False, with a one-line reason in
// error, for a row that does not exist, is the stop, or does not lie in air on both sides (the
// last surface has air behind it whatever its index says).
bool ApplyPaddingRows(const std::vector<long>& rows, std::vector<LensElement>& fileOrder,
                      std::string& error);

// The padding line for those rows (1 at the front), ending in a line feed; empty for none.
std::string FormatPaddingLine(const std::vector<long>& rows);
