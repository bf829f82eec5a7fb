/*
 * Reads lens text into double-precision rows and maps a row's asphere to the loader's
 * single-precision form. Both public readers only open a stream and share ReadRows, which parses
 * the table, lets the loader's rules fill in aspheres, dispersion and padding, and then copies the
 * result row by row.
 */
#include "zmx/lens_rows.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "lens/lens_table.h"

Asphere RowAsphere(const LensRow& row) {
    Asphere a;
    if (!row.aspheric) return a;
    a.conic = static_cast<float>(row.conic);
    for (const auto& [i, value] : row.asphericTerms) {
        // Keys count from 1 and the array from 0, so the r^4 term, key 2, lands in terms[1]; keys
        // outside 1 to kTermCount are dropped.
        if (i >= 1 && i <= Asphere::kTermCount) a.terms[i - 1] = static_cast<float>(value);
    }
    return a;
}

namespace {

bool ReadRows(std::istream& in, LensFileRows& lens, std::string& why) {
    LensTable table;
    std::string error;
    const LensTableEnd end = ReadLensTable(in, table, error);
    if (end != LensTableEnd::Complete) {
        why = end == LensTableEnd::BadCommentLine
                  ? error
                  : "cannot read the lens file (or a row is four zeros)";
        return false;
    }
    // The loader's own rules give each row its asphere, its dispersion from the glass and abbe
    // lines, and mark the padding rows.
    std::vector<LensElement> surfaces = FileOrderElements(table.rows);
    std::vector<MediumDispersion> dispersion;
    if (!ApplyCommentLines(table, surfaces, dispersion, why)) return false;
    // Rows collect in a local and move to lens only at the end, so a failed read leaves the
    // caller's rows untouched.
    LensFileRows read;
    for (std::size_t k = 0; k < table.rows.size(); ++k) {
        const LensTableRow& t = table.rows[k];
        LensRow row;
        row.radius = t.radius;
        row.thickness = t.thickness;
        row.index = t.index;
        row.aperture = t.aperture;
        row.isStop = t.IsStop();
        row.padding = surfaces[k].padding;
        const Asphere& a = surfaces[k].asphere;
        if (!a.IsSphere()) {
            row.aspheric = true;
            row.conic = a.conic;
            for (int i = 0; i < Asphere::kTermCount; ++i) {
                // Zero terms get no key, so in rows read here the presence of a key, which
                // ParaxialCurvature tests for the r^2 term, means a nonzero value.
                if (a.terms[i] != 0.0f) row.asphericTerms[i + 1] = a.terms[i];
            }
        }
        if (k < dispersion.size()) row.dispersion = dispersion[k];
        read.rows.push_back(row);
    }
    read.design = table.design;
    lens = std::move(read);
    return true;
}

}  // namespace

bool ReadLensRows(const std::string& path, LensFileRows& lens, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot read the lens file (or a row is four zeros)";
        return false;
    }
    return ReadRows(in, lens, why);
}

bool ReadLensRowsFromText(const std::string& text, LensFileRows& lens, std::string& why) {
    std::istringstream in(text);
    return ReadRows(in, lens, why);
}

std::string FloatText(double value) {
    const float f = static_cast<float>(value);
    char buffer[64];
    // Nine significant digits are enough for any finite float, so the loop ends on an exact form.
    // One third fails at 6 and 7 digits and passes at 8, as 0.33333334.
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(f));
        if (static_cast<float>(std::strtod(buffer, nullptr)) == f) break;
    }
    return buffer;
}
