/*
 * Takes a lens file from its bytes to lens text. ConvertZmxBytes decodes and parses, then
 * ConvertZmx runs the conversion stages, each working on what the earlier ones filled in. A single
 * ConversionNotes passes through all of them and ends at the writer. The first stage to fail stops
 * the chain.
 */
#include "zmx/zmx_import.h"

#include "lens/glass_line.h"
#include "zmx/aperture_sizing.h"
#include "zmx/conversion_text.h"
#include "zmx/stop_placement.h"
#include "zmx/zmx_prescription.h"

namespace {

// Gives each glass row the dispersion of its surface's glass, which its glass or abbe line will
// carry, and says for the header where each came from or why a row has none. A row's glass is
// its surface's (a stop row beside a surface has none of its own).
void AttachDispersion(const LensPrescription& lens, const std::vector<SurfaceDispersion>& glasses,
                      PlacedLens& placed, ConversionNotes& notes) {
    for (std::size_t i = 0; i < placed.rows.size(); ++i) {
        LensRow& row = placed.rows[i];
        // The index is compared in single precision, so 1.00000001 rounds to 1 and the row counts
        // as air. Written as a negation, the test skips a NaN index too.
        if (row.isStop || !(static_cast<float>(row.index) > 1.0f)) continue;
        for (std::size_t k = 0; k < lens.surfaces.size(); ++k) {
            // Rows are matched by surface number, not position, because stop rows shift the
            // positions. glasses runs parallel to lens.surfaces, so it needs an entry for each
            // surface.
            if (lens.surfaces[k].number != row.surface) continue;
            row.dispersion = glasses[k].dispersion;
            const int number = static_cast<int>(i + 1);
            notes.dispersion.push_back(
                Printf("row %d (%s): ", number, SurfaceName(row.surface).c_str()) + glasses[k].how);
            if (row.dispersion.source == MediumDispersion::Source::Unknown) {
                notes.dispersionMissing.push_back(number);
            }
            break;
        }
    }
}

}  // namespace

bool ConvertZmx(const ZmxFile& file, const ZmxSource& source, const GlassTable* table,
                const std::vector<GlassOverride>& overrides, ConvertedLens& lens,
                std::string& why) {
    ConversionNotes notes;
    LensPrescription prescription;
    std::vector<double> media;
    std::vector<SurfaceDispersion> dispersion;
    PlacedLens placed;
    // The order matters: || runs the stages from left to right, and PlaceStop uses the media that
    // ResolveGlasses fills in.
    if (!ReadZmxPrescription(file, prescription, notes, why) ||
        !ResolveGlasses(prescription, table, overrides, media, notes, why, &dispersion) ||
        !PlaceStop(prescription, media, placed, notes, why)) {
        return false;
    }
    AttachDispersion(prescription, dispersion, placed, notes);
    if (!SizeApertures(prescription, placed, notes, why)) return false;
    const std::string origin = "converted by kavoptic-convert from " + Clean(source.fileName) +
                               " (" + TextEncodingName(source.encoding) +
                               ", a sequential .zmx lens file)";
    return WriteConvertedLens(prescription, origin, placed, notes, lens, why);
}

bool ConvertZmxBytes(const std::string& bytes, const std::string& fileName,
                     const std::vector<GlassOverride>& overrides, std::string& lensText,
                     std::string& why) {
    ZmxSource source;
    source.fileName = fileName;
    // The detected encoding serves twice: to decode the bytes and to be named in the lens header.
    source.encoding = DetectTextEncoding(bytes);
    ZmxFile file;
    if (!ParseZmx(DecodeToUtf8(bytes, source.encoding), file, why)) return false;

    ConvertedLens lens;
    if (!ConvertZmx(file, source, LoadedGlassTable(), overrides, lens, why)) return false;
    // Reached only on success, so a failed conversion leaves the caller's text as it was.
    lensText = LensText(lens);
    return true;
}
