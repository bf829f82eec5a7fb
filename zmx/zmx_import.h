#pragma once

#include <string>
#include <vector>

#include "zmx/glass_table.h"
#include "zmx/lens_rows.h"
#include "zmx/text_decoding.h"
#include "zmx/zmx_file.h"

// An index given on the command line for a glass by name (--glass NAME=INDEX).
struct GlassOverride {
    std::string name;
    double index = 0.0;
};

// Reads "NAME=INDEX" (an index from 1 to 4, finite). False, naming the fault in why, otherwise.
bool ParseGlassOverride(const std::string& text, GlassOverride& glass, std::string& why);

// A lens converted from a .zmx file: its rows and the header that says how they were found.
struct ConvertedLens {
    std::vector<LensRow> rows;
    std::vector<std::string> header;  // the header's lines, without the leading "# "
};

// What the conversion is told besides the file.
struct ZmxSource {
    std::string fileName;  // shown in the header
    TextEncoding encoding = TextEncoding::Utf8;
};

// Converts a parsed file into lens rows: lengths to mm, one row per refracting surface and one
// for the stop, indices from the file, --glass or the glass table, clear apertures sized where
// the file has none, padding to five rows. False, with one line in why naming the surface and
// what is not supported (or which glass is missing), when the lens cannot be converted as it
// is. table may be null when no table could be read; it is needed only for catalogue glasses.
bool ConvertZmx(const ZmxFile& file, const ZmxSource& source, const GlassTable* table,
                const std::vector<GlassOverride>& overrides, ConvertedLens& lens, std::string& why);

// The lens description file for the converted lens: the header as "# " lines, the column line,
// then the rows.
std::string LensText(const ConvertedLens& lens);

// The whole way from a file's bytes to lens text: decodes, parses, finds the glass table when
// it is needed, converts. False with the reason in why.
bool ConvertZmxBytes(const std::string& bytes, const std::string& fileName,
                     const std::vector<GlassOverride>& overrides, std::string& lensText,
                     std::string& why);
