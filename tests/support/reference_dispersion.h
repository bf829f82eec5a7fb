#pragma once

// Dispersion written for the tests only, in double precision and without any of the program's
// code: the glass table's three formulas, the table read afresh, the Abbe-number model solved as
// a 3-by-3 linear system, a lens file's glass and abbe lines turned into the index of every row
// at a wavelength, and the image of an axial object found with real rays, as the program's
// focusing does, to check the program's single-precision lens at other wavelengths.

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/reference_optics.h"
#include "tests/support/test_paths.h"

namespace reference {

// The Fraunhofer lines, nm.
constexpr double kF = 486.1327;
constexpr double kD = 587.5618;
constexpr double kC = 656.2725;
constexpr double kG = 435.8343;

// n² of the table's formulas, λ in µm; c0 first, then the pairs.
inline double FormulaIndex(int formula, const std::vector<double>& c, double um) {
    const double l2 = um * um;
    double n2 = formula == 3 ? c[0] : 1.0 + c[0];
    for (std::size_t i = 1; i + 1 < c.size(); i += 2) {
        if (formula == 1) n2 += c[i] * l2 / (l2 - c[i + 1] * c[i + 1]);  // Sellmeier
        if (formula == 2) n2 += c[i] * l2 / (l2 - c[i + 1]);             // Sellmeier-2
        if (formula == 3) n2 += c[i] * std::pow(um, c[i + 1]);           // polynomial
    }
    return std::sqrt(n2);
}

struct TableGlass {
    std::string catalogue, name;
    double nd = 0.0, vd = 0.0;
    int formula = 0;  // 0: none given
    std::vector<double> coefficients;
};

inline std::string Upper(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

// The rows of glass/optical_glass.tsv: catalogue, name, nd, vd, formula, coefficients.
inline std::vector<TableGlass> ReadGlassTable(const std::string& path) {
    std::vector<TableGlass> table;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line.rfind("catalogue\t", 0) == 0) continue;
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string f; std::getline(split, f, '\t');) fields.push_back(f);
        TableGlass g;
        g.catalogue = fields.at(0);
        g.name = fields.at(1);
        g.nd = std::stod(fields.at(2));
        g.vd = std::stod(fields.at(3));
        if (fields.size() > 5 && !fields[4].empty()) {
            g.formula = std::stoi(fields[4]);
            std::istringstream numbers(fields[5]);
            for (double v; numbers >> v;) g.coefficients.push_back(v);
        }
        table.push_back(g);
    }
    return table;
}

// The shipped glass table (glass/optical_glass.tsv of the source tree), read once.
inline const std::vector<TableGlass>& ShippedGlassTable() {
    static const std::vector<TableGlass> table =
        ReadGlassTable(SourcePath("glass/optical_glass.tsv"));
    return table;
}

// The glass of that name in that catalogue (case ignored); with no catalogue, of the glasses of
// that name the one whose nd is nearest `nd`. nullptr when there is none.
inline const TableGlass* FindGlass(const std::vector<TableGlass>& table, const std::string& name,
                                   const std::string& catalogue, double nd) {
    const TableGlass* best = nullptr;
    for (const TableGlass& g : table) {
        if (Upper(g.name) != Upper(name)) continue;
        if (!catalogue.empty() && Upper(g.catalogue) != Upper(catalogue)) continue;
        if (best == nullptr || std::fabs(g.nd - nd) < std::fabs(best->nd - nd)) best = &g;
    }
    return best;
}

// The normal line of partial dispersion, P_g,F = 0.6438 − 0.001682·νd.
inline double NormalLinePgF(double vd) { return 0.6438 - 0.001682 * vd; }

// n(λ) = A + B/λ² + C/λ⁴ (λ in µm) through n(d) = nd, n(F) − n(C) = (nd − 1)/νd and
// n(g) − n(F) = P_g,F·(n(F) − n(C)) on the normal line: three linear equations in A, B, C,
// solved by Gaussian elimination with partial pivoting.
inline std::array<double, 3> AbbeCauchy(double nd, double vd) {
    const auto row = [](double nm) {
        const double u = 1.0 / std::pow(nm / 1000.0, 2);
        return std::array<double, 3>{1.0, u, u * u};
    };
    const std::array<double, 3> d = row(kD), f = row(kF), c = row(kC), g = row(kG);
    const double fc = (nd - 1.0) / vd;
    double m[3][4] = {{d[0], d[1], d[2], nd},
                      {f[0] - c[0], f[1] - c[1], f[2] - c[2], fc},
                      {g[0] - f[0], g[1] - f[1], g[2] - f[2], NormalLinePgF(vd) * fc}};
    for (int k = 0; k < 3; ++k) {
        int pivot = k;
        for (int i = k + 1; i < 3; ++i) {
            if (std::fabs(m[i][k]) > std::fabs(m[pivot][k])) pivot = i;
        }
        for (int j = 0; j < 4; ++j) std::swap(m[k][j], m[pivot][j]);
        for (int i = k + 1; i < 3; ++i) {
            const double factor = m[i][k] / m[k][k];
            for (int j = k; j < 4; ++j) m[i][j] -= factor * m[k][j];
        }
    }
    std::array<double, 3> x{};
    for (int k = 2; k >= 0; --k) {
        double sum = m[k][3];
        for (int j = k + 1; j < 3; ++j) sum -= m[k][j] * x[static_cast<std::size_t>(j)];
        x[static_cast<std::size_t>(k)] = sum / m[k][k];
    }
    return x;
}

inline double AbbeIndex(double nd, double vd, double nm) {
    const std::array<double, 3> abc = AbbeCauchy(nd, vd);
    const double u = 1.0 / std::pow(nm / 1000.0, 2);
    return abc[0] + abc[1] * u + abc[2] * u * u;
}

// The index at `nm` of the medium behind each row of a lens file (file order), from its
// "# glass: ROW NAME [CATALOGUE]" and "# abbe: ROW VD" lines: a table glass's formula shifted to
// the row's index at the d-line (the table's Vd through the Abbe model for a glass without a
// formula), an Abbe number through the model; rows without a line keep their column.
inline std::vector<Row> RowsAtWavelength(const std::string& path,
                                         const std::vector<TableGlass>& table, double nm) {
    std::vector<Row> rows = ReadRows(path);
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string hash, form;
        std::size_t row = 0;
        if (!(words >> hash >> form >> row) || hash != "#" || row < 1 || row > rows.size()) {
            continue;
        }
        double& index = rows[row - 1].index;
        const double nd = index;
        if (form == "abbe:") {
            double vd = 0.0;
            words >> vd;
            index = AbbeIndex(nd, vd, nm);
        } else if (form == "glass:") {
            std::string name, catalogue;
            words >> name >> catalogue;
            const TableGlass* g = FindGlass(table, name, catalogue, nd);
            if (g == nullptr) continue;
            index = g->formula == 0 ? AbbeIndex(nd, g->vd, nm)
                                    : nd + FormulaIndex(g->formula, g->coefficients, nm / 1000) -
                                          FormulaIndex(g->formula, g->coefficients, kD / 1000);
        }
    }
    return rows;
}

// The surfaces of a lens file at a wavelength, aspheres included.
inline std::vector<Surface> ReadLayoutAtWavelength(const std::string& path,
                                                   const std::vector<TableGlass>& table,
                                                   double nm) {
    std::vector<Surface> surfaces = Layout(RowsAtWavelength(path, table, nm));
    ReadAsphereLines(path, surfaces);
    return surfaces;
}

// The ray leaving the last surface of a trace from (y0, z0) toward (targetY, targetZ) through
// the surfaces in file order, without apertures; `lastHeight` is where it crossed the last
// refracting surface. False when it misses a surface or is totally reflected.
inline bool TraceOut(const std::vector<Surface>& lens, double y0, double z0, double targetY,
                     double targetZ, MeridionalRay& ray) {
    const double dy = targetY - y0;
    const double dz = targetZ - z0;
    const double length = std::hypot(dy, dz);
    ray = {y0, z0, dy / length, dz / length};
    for (const Surface& s : lens) {
        if (s.isStop || s.indexInFront == s.indexBehind) continue;
        if (!RefractAt(s, s.indexInFront, s.indexBehind, ray)) return false;
    }
    return true;
}

// The same from the image side: through the surfaces in reverse order, toward +z.
inline bool TraceOutFromImageSide(const std::vector<Surface>& lens, double y0, double z0,
                                  double targetY, double targetZ, MeridionalRay& ray) {
    const double dy = targetY - y0;
    const double dz = targetZ - z0;
    const double length = std::hypot(dy, dz);
    ray = {y0, z0, dy / length, dz / length};
    for (auto s = lens.rbegin(); s != lens.rend(); ++s) {
        if (s->isStop || s->indexInFront == s->indexBehind) continue;
        if (!RefractAt(*s, s->indexBehind, s->indexInFront, ray)) return false;
    }
    return true;
}

// The construction of RealRayCardinalPoints (axis-parallel real rays at height h, +h from the
// object side, -h from the image side) by the vector form of Snell's law, which also crosses
// aspheric surfaces.
inline bool ExactCardinalPoints(const std::vector<Surface>& lens, double h, CardinalPoints& cp) {
    MeridionalRay a{}, b{};
    if (!TraceOut(lens, h, 1e3, h, 0.0, a) || !TraceOutFromImageSide(lens, -h, -1e3, -h, 0.0, b)) {
        return false;
    }
    cp.rear = a.z - a.y / a.dy * a.dz;
    cp.rearPrincipal = a.z + (h - a.y) / a.dy * a.dz;
    cp.front = b.z - b.y / b.dy * b.dz;
    cp.frontPrincipal = b.z + (-h - b.y) / b.dy * b.dz;
    return true;
}

// The image of an axial object at z = distance by the two-ray construction with real rays at
// height h: one parallel to the axis, one through the front focal point F (frontFocalZ); the
// image lies where the first, after the lens, reaches the height at which the second left the
// last surface. NaN when a ray fails.
inline double TwoRayImageZ(const std::vector<Surface>& lens, double h, double distance,
                           double frontFocalZ) {
    MeridionalRay a{}, b{};
    if (!TraceOut(lens, h, distance, h, distance - 1.0, a) ||
        !TraceOut(lens, h, distance, 0.0, frontFocalZ, b)) {
        return std::nan("");
    }
    return a.z + (b.y - a.y) / a.dy * a.dz;
}

// The paraxial image of the axial object at z = objectZ: a y-nu trace (ParaxialFromObjectSide)
// entering the front surface at unit height from the object, the image where its last height
// runs out along its last slope. The surfaces' paraxial curvature is 1/radius: an r² asphere
// term would add to it, and no lens checked with this has one. NaN for a ray that leaves
// parallel to the axis.
inline double ParaxialImageZ(const std::vector<Surface>& lens, double objectZ) {
    const double u = 1.0 / (objectZ - lens.front().vertexZ);
    const ParaxialTrace trace = ParaxialFromObjectSide(lens, 1.0, u);
    if (trace.exitSlope == 0.0) return std::nan("");
    return lens.back().vertexZ + trace.heights.back() / trace.exitSlope;
}

// An eighth of the smallest aperture, stop included: the height of the program's test rays.
inline double TestRayHeight(const std::vector<Surface>& lens) {
    double smallest = 1e300;
    for (const Surface& s : lens) smallest = std::fmin(smallest, s.aperture);
    return smallest / 8;
}

}  // namespace reference
