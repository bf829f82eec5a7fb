#pragma once

#include <string>
#include <vector>

#include "dispersion/glass_table.h"
#include "zmx/converted_lens.h"
#include "zmx/glass_resolution.h"
#include "zmx/lens_rows.h"
#include "zmx/text_decoding.h"
#include "zmx/zmx_file.h"

// The .zmx import: a parsed file through the stages of a conversion, each with its input and
// output types. Its prescription in mm (zmx/zmx_prescription.h), the index behind each surface
// (zmx/glass_resolution.h), the rows with the stop placed (zmx/stop_placement.h), the clear
// apertures sized (zmx/aperture_sizing.h), the rows and header written (zmx/converted_lens.h).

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

// The whole way from a file's bytes to lens text: decodes, parses, finds the glass table when
// it is needed, converts. False with the reason in why.
bool ConvertZmxBytes(const std::string& bytes, const std::string& fileName,
                     const std::vector<GlassOverride>& overrides, std::string& lensText,
                     std::string& why);
