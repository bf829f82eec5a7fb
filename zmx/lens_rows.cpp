#include "zmx/lens_rows.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "lens/lens_table.h"

Asphere RowAsphere(const LensRow& row) {
    Asphere a;
    if (!row.aspheric) return a;
    a.conic = static_cast<float>(row.conic);
    for (const auto& [i, value] : row.asphericTerms) {
        if (i >= 1 && i <= Asphere::kTermCount) a.terms[i - 1] = static_cast<float>(value);
    }
    return a;
}

bool ReadLensRows(const std::string& path, std::vector<LensRow>& rows, std::string* asphereError) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    LensTable table;
    std::string error;
    const LensTableEnd end = ReadLensTable(in, table, error);
    if (end == LensTableEnd::BadCommentLine && asphereError != nullptr) *asphereError = error;
    if (end != LensTableEnd::Complete) return false;
    // The loader's own rules give each row its asphere.
    std::vector<LensElement> surfaces = FileOrderElements(table.rows);
    if (!ApplyCommentLines(table, surfaces, error)) {
        if (asphereError != nullptr) *asphereError = error;
        return false;
    }
    std::vector<LensRow> read;
    for (std::size_t k = 0; k < table.rows.size(); ++k) {
        const LensTableRow& t = table.rows[k];
        LensRow row;
        row.radius = t.radius;
        row.thickness = t.thickness;
        row.index = t.index;
        row.aperture = t.aperture;
        row.isStop = t.IsStop();
        const Asphere& a = surfaces[k].asphere;
        if (!a.IsSphere()) {
            row.aspheric = true;
            row.conic = a.conic;
            for (int i = 0; i < Asphere::kTermCount; ++i) {
                if (a.terms[i] != 0.0f) row.asphericTerms[i + 1] = a.terms[i];
            }
        }
        read.push_back(row);
    }
    rows = std::move(read);
    return true;
}

std::string FloatText(double value) {
    const float f = static_cast<float>(value);
    char buffer[64];
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(f));
        if (static_cast<float>(std::strtod(buffer, nullptr)) == f) break;
    }
    return buffer;
}
