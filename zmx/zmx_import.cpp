#include "zmx/zmx_import.h"

#include "zmx/aperture_sizing.h"
#include "zmx/conversion_text.h"
#include "zmx/stop_placement.h"
#include "zmx/zmx_prescription.h"

bool ConvertZmx(const ZmxFile& file, const ZmxSource& source, const GlassTable* table,
                const std::vector<GlassOverride>& overrides, ConvertedLens& lens,
                std::string& why) {
    ConversionNotes notes;
    LensPrescription prescription;
    std::vector<double> media;
    PlacedLens placed;
    if (!ReadZmxPrescription(file, prescription, notes, why) ||
        !ResolveGlasses(prescription, table, overrides, media, notes, why) ||
        !PlaceStop(prescription, media, placed, notes, why) ||
        !SizeApertures(prescription, placed, notes, why)) {
        return false;
    }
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
    source.encoding = DetectTextEncoding(bytes);
    ZmxFile file;
    if (!ParseZmx(DecodeToUtf8(bytes, source.encoding), file, why)) return false;

    ConvertedLens lens;
    if (!ConvertZmx(file, source, LoadedGlassTable(), overrides, lens, why)) return false;
    lensText = LensText(lens);
    return true;
}
