#pragma once

#include <string>
#include <vector>

#include "zmx/lens_prescription.h"
#include "zmx/lens_rows.h"
#include "zmx/stop_placement.h"

// The last stage of a conversion: the rows made a lens file the loader takes (padded to its five
// rows, every value within a lens file's range) and the header that says how they were found.

// A converted lens: its rows and the header that says how they were found.
struct ConvertedLens {
    std::vector<LensRow> rows;
    std::vector<std::string> header;  // the header's lines, without the leading "# "
};

// Pads a lens of fewer than five rows with flat air rows at the film side, between the rim of
// the last surface and the rear focal point, as wide as the widest row (they refract nothing and
// block nothing), checks that every value fits a lens file, and writes the header: origin first
// (where the lens was converted from), then what the prescription and the notes say. False, with
// one line in why, when a value is beyond the range of a lens file.
bool WriteConvertedLens(const LensPrescription& lens, const std::string& origin, PlacedLens& placed,
                        ConversionNotes& notes, ConvertedLens& converted, std::string& why);

// The lens description file for the converted lens: the header as "# " lines, the asphere
// lines, the column line, then the rows.
std::string LensText(const ConvertedLens& lens);
