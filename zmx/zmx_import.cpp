#include "zmx/zmx_import.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "lens/asphere_line.h"
#include "zmx/paraxial_rows.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Lengths beyond this (10 km) are not a camera lens; they are refused rather than carried into
// single-precision rows.
constexpr double kLongestLength = 1e7;
// A radius below a micrometre is no lens surface.
constexpr double kStrongestCurvature = 1e3;
// A field angle the paraxial sizing is given at most; beyond it tan() says nothing useful.
constexpr double kWidestSizingAngle = 80.0;
// A sized or given clear aperture is kept within this fraction of its sphere's diameter.
constexpr double kSphereFraction = 0.95;
// Neighbouring surfaces are kept at least this fraction of their axial distance apart at the
// rim of the smaller one when their apertures are sized.
constexpr double kEdgeFraction = 0.1;

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

std::string Num(double value) { return Printf("%.6g", value); }

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Header text from the file: control characters become blanks, so that a comment stays on its
// line; at most 200 bytes, cut between characters.
std::string Clean(const std::string& text) {
    constexpr std::size_t kLongest = 200;
    std::string out;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        out.push_back(u < 0x20 || u == 0x7F ? ' ' : c);
    }
    if (out.size() > kLongest) {
        std::size_t end = kLongest;
        while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80) --end;
        out.resize(end);
    }
    return out;
}

std::string SurfaceName(int number) { return "surface " + std::to_string(number); }

bool UnitScale(const std::string& unit, double& scale) {
    const std::string u = Upper(unit);
    if (u == "MM") {
        scale = 1.0;
    } else if (u == "CM") {
        scale = 10.0;
    } else if (u == "IN") {
        scale = 25.4;
    } else if (u == "METER" || u == "M") {
        scale = 1000.0;
    } else {
        return false;
    }
    return true;
}

bool UsableIndex(double nd) { return std::isfinite(nd) && nd >= 1.0 && nd <= 4.0; }

// 0 0 and 1.5 40 are what a file stores for a catalogue glass whose index it leaves to the
// catalogue.
bool IsPlaceholder(double nd, double vd) { return nd == 0.0 || (nd == 1.5 && vd == 40.0); }

bool Lists(const std::vector<std::string>& catalogues, const std::string& name) {
    for (const std::string& c : catalogues) {
        if (Upper(c) == Upper(name)) return true;
    }
    return false;
}

class Converter {
public:
    Converter(const ZmxFile& file, const ZmxSource& source, const GlassTable* table,
              const std::vector<GlassOverride>& overrides, std::string& why)
        : file_(file), source_(source), table_(table), overrides_(overrides), why_(why) {}

    bool Run(ConvertedLens& lens) {
        if (!CheckFile() || !CheckSurfaces() || !ResolveMedia() || !BuildRows() ||
            !SizeApertures() || !Pad()) {
            return false;
        }
        // The loader reads single-precision values and takes a row of four zeros for the end of
        // a broken file: a stop of no size at no distance, after rounding, cannot be written.
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const LensRow& r = rows_[i];
            for (double value : {r.radius, r.thickness, r.index, r.aperture}) {
                if (!std::isfinite(static_cast<float>(value))) {
                    return Fail(
                        Printf("row %zu (surface %d): a value beyond the range of a lens "
                               "file (the file's numbers are out of range)",
                               i + 1, r.surface));
                }
            }
            if (static_cast<float>(r.radius) == 0.0f && static_cast<float>(r.thickness) == 0.0f &&
                static_cast<float>(r.index) == 0.0f && static_cast<float>(r.aperture) == 0.0f) {
                return Fail(Printf("row %zu (surface %d): the stop's diameter rounds to 0", i + 1,
                                   r.surface));
            }
        }
        lens.rows = rows_;
        lens.header = Header();
        return true;
    }

private:
    bool Fail(const std::string& what) {
        why_ = what;
        return false;
    }

    const ZmxSurface& Surface(std::size_t k) const { return file_.surfaces[k]; }
    std::size_t ImageSurface() const { return file_.surfaces.size() - 1; }

    bool CheckFile() {
        if (Upper(file_.mode) != "SEQ") {
            return Fail("MODE " + Clean(file_.mode) +
                        ": only sequential files are supported, not non-sequential ones");
        }
        if (!UnitScale(file_.unit, scale_)) {
            return Fail("UNIT " + Clean(file_.unit) + " is not supported (MM, CM, IN or METER)");
        }
        if (file_.surfaces.size() < 3) {
            return Fail("no lens surface between the object (SURF 0) and the image surface");
        }
        if (!file_.surfaces[0].glass.empty() && Upper(file_.surfaces[0].glass) != "AIR") {
            return Fail("SURF 0: an object in glass (" + Clean(file_.surfaces[0].glass) +
                        ") is not supported; the object side must be air");
        }
        if (file_.configurations > 1) {
            notes_.push_back(
                Printf("configurations: the file has %d; configuration %d, whose "
                       "values its surfaces hold, is taken",
                       file_.configurations, file_.storedConfiguration));
        }
        return true;
    }

    // Refuses what a lens of spheres cannot be: the checks run surface by surface, so the
    // message names the first surface that cannot be taken.
    bool CheckSurfaces() {
        for (std::size_t k = 1; k < ImageSurface(); ++k) {
            const ZmxSurface& s = Surface(k);
            const std::string name = SurfaceName(s.number);
            const std::string type = Upper(s.type);
            if (type == "COORDBRK") {
                return Fail(name +
                            ": a coordinate break (TYPE COORDBRK): tilted and decentred "
                            "surfaces are not supported");
            }
            if (type == "TOROIDAL" || type == "BICONICX" || type == "BICONIC") {
                return Fail(name + ": a toroidal surface (TYPE " + Clean(s.type) +
                            ") is not rotationally symmetric: not supported");
            }
            if (type == "CYLINDER" || type == "CYLINDRICAL") {
                return Fail(name + ": a cylindrical surface (TYPE " + Clean(s.type) +
                            ") is not rotationally symmetric: not supported");
            }
            if (type == "GRATING" || type == "DGRATING" || type == "EGRATING") {
                return Fail(name + ": a grating (TYPE " + Clean(s.type) + ") is not supported");
            }
            if (type == "NONSEQCO") {
                return Fail(name + ": a non-sequential component (TYPE NONSEQCO) is not supported");
            }
            if (type != "STANDARD" && type != "EVENASPH") {
                return Fail(name + ": TYPE " + Clean(s.type) +
                            " is not supported (only STANDARD spheres and EVENASPH)");
            }
            if (s.tiltedOrDecentred) {
                return Fail(name + ": tilted or decentred (SCBD): not supported");
            }
            if (Upper(s.glass) == "MIRROR") {
                return Fail(name + ": a mirror (GLAS MIRROR): mirrors are not supported");
            }
            if (s.infiniteThickness) {
                return Fail(name + ": DISZ INFINITY inside the lens is not supported");
            }
            if (std::fabs(s.thickness * scale_) > kLongestLength) {
                return Fail(name + ": DISZ " + Num(s.thickness) + " is out of range");
            }
            if (std::fabs(s.curvature) / scale_ > kStrongestCurvature) {
                return Fail(name + ": CURV " + Num(s.curvature) + " is out of range");
            }
            if (s.hasSemiDiameter &&
                (s.semiDiameter < 0.0 || s.semiDiameter * scale_ > kLongestLength)) {
                return Fail(name + ": DIAM " + Num(s.semiDiameter) + " is out of range");
            }
            if (s.isStop) {
                if (stop_ != 0) {
                    return Fail("two STOP surfaces (" + std::to_string(stop_) + " and " +
                                std::to_string(k) + ")");
                }
                stop_ = k;
            }
        }
        if (file_.surfaces[0].isStop) return Fail("SURF 0: the object surface cannot be the stop");
        if (Surface(ImageSurface()).isStop) {
            return Fail(SurfaceName(Surface(ImageSurface()).number) +
                        ": the image surface cannot be the stop");
        }
        if (stop_ == 0) {
            stop_ = 1;
            notes_.push_back(
                "stop: the file marks none (no STOP); surface 1 is taken as the stop, "
                "as the format does by default");
        }
        if (file_.hasEntrancePupil && (!(file_.entrancePupilDiameter >= 0.0) ||
                                       file_.entrancePupilDiameter * scale_ > kLongestLength)) {
            return Fail("ENPD " + Num(file_.entrancePupilDiameter) + " is out of range");
        }
        if (file_.hasFNumber && !(file_.fNumber >= 0.0 && file_.fNumber < 1e6)) {
            return Fail("FNUM " + Num(file_.fNumber) + " is out of range");
        }
        return true;
    }

    // The index behind each lens surface, and a line for the header on where it came from.
    bool ResolveMedia() {
        media_.assign(file_.surfaces.size(), 1.0);
        for (std::size_t k = 1; k < ImageSurface(); ++k) {
            const ZmxSurface& s = Surface(k);
            if (s.glass.empty() || Upper(s.glass) == "AIR") continue;
            if (!ResolveGlass(s, media_[k])) return false;
        }
        const ZmxSurface& image = Surface(ImageSurface());
        if (!image.glass.empty() && Upper(image.glass) != "AIR") {
            return Fail(SurfaceName(image.number) + ", the last in the file, has glass " +
                        Clean(image.glass) +
                        " behind it; the image surface lies in air (is the "
                        "file cut short?)");
        }
        // The lens model has air behind its last surface; a file whose image lies in glass is
        // either not a camera lens or cut short after a GLAS line.
        const std::size_t last = ImageSurface() - 1;
        if (media_[last] != 1.0) {
            return Fail(SurfaceName(Surface(last).number) + ": glass " +
                        Clean(Surface(last).glass) +
                        " reaches the image surface; the image must lie in air (is the file cut "
                        "short?)");
        }
        return true;
    }

    bool ResolveGlass(const ZmxSurface& s, double& nd) {
        const std::string name = SurfaceName(s.number);
        const std::string glass = Clean(s.glass);
        for (const GlassOverride& o : overrides_) {
            if (Upper(o.name) == Upper(s.glass)) {
                nd = o.index;
                glassNotes_.push_back(name + ": " + glass + ", nd " + FloatText(nd) +
                                      " given with --glass");
                return true;
            }
        }
        const bool stored = s.glassHasIndex && UsableIndex(s.glassIndex) &&
                            !IsPlaceholder(s.glassIndex, s.glassAbbe);
        if (s.modelGlass && stored) {
            nd = s.glassIndex;
            glassNotes_.push_back(name + ": " + glass + ", a model glass, nd " + FloatText(nd) +
                                  " as the file stores it");
            return true;
        }
        if (table_ != nullptr) {
            if (const Glass* g = table_->Find(s.glass, file_.catalogues)) {
                nd = g->nd;
                glassNotes_.push_back(name + ": " + glass + ", nd " + FloatText(nd) +
                                      " from the glass table (" + g->catalogue + ")");
                return true;
            }
            // Schott renamed its glasses when it took lead and arsenic out of them, keeping nd:
            // the old name with "N-" before it is the same glass for the d-line.
            const bool schott = file_.catalogues.empty() || Lists(file_.catalogues, "SCHOTT");
            if (schott && Upper(s.glass).rfind("N-", 0) != 0) {
                if (const Glass* g = table_->FindIn("N-" + s.glass, "SCHOTT")) {
                    nd = g->nd;
                    glassNotes_.push_back(name + ": " + glass +
                                          " is not in the glass table; taken as " + g->name +
                                          " (SCHOTT), its lead- and arsenic-free successor of "
                                          "the same nd, nd " +
                                          FloatText(nd));
                    return true;
                }
            }
        }
        if (stored) {
            nd = s.glassIndex;
            glassNotes_.push_back(name + ": " + glass + " is not in the glass table; nd " +
                                  FloatText(nd) + " as the file stores it");
            return true;
        }
        std::string message = name + ": glass " + glass;
        if (table_ == nullptr) {
            message += " needs the glass table, which was not found (glass/optical_glass.tsv)";
        } else {
            message += " is not in the glass table and the file stores no index for it";
            const std::vector<const Glass*> nearest = table_->Nearest(s.glass, 5);
            std::string names;
            for (const Glass* g : nearest) {
                names += (names.empty() ? "" : ", ") + g->name + " (" + g->catalogue + ")";
            }
            if (!names.empty()) message += " (nearest: " + names + ")";
        }
        return Fail(message + "; give its index with --glass " + glass + "=INDEX");
    }

    void AddRow(double radius, double thickness, double index, double aperture, bool isStop,
                int surface) {
        LensRow row;
        row.radius = radius;
        row.thickness = thickness;
        row.index = index;
        row.aperture = aperture;
        row.isStop = isStop;
        row.surface = surface;
        rows_.push_back(row);
        sized_.push_back(aperture == 0.0);
    }

    bool BuildRows() {
        leadingAir_ = file_.surfaces[0].infiniteThickness ? 0.0 : file_.surfaces[0].thickness;
        objectAtInfinity_ = file_.surfaces[0].infiniteThickness ||
                            std::fabs(file_.surfaces[0].thickness * scale_) > 1e10;
        double medium = 1.0;
        for (std::size_t k = 1; k < ImageSurface(); ++k) {
            const ZmxSurface& s = Surface(k);
            const double after = media_[k];
            const bool isStop = k == stop_;
            const std::string name = SurfaceName(s.number);
            const bool evenAsphere = Upper(s.type) == "EVENASPH";
            // The curvature paraxial rays see: an even asphere's r^2 term bends them too.
            double curvature = s.curvature;
            if (evenAsphere) {
                if (const auto r2 = s.parameters.find(1); r2 != s.parameters.end()) {
                    curvature += 2.0 * r2->second;
                }
            }
            const bool flat = curvature == 0.0;
            const double t = s.thickness * scale_;
            const bool hasAperture = s.hasSemiDiameter && s.semiDiameter > 0.0;
            const double aperture = hasAperture ? 2.0 * s.semiDiameter * scale_ : 0.0;

            if (!isStop && flat && medium == after) {
                if (rows_.empty()) {
                    leadingAir_ += s.thickness;
                    notes_.push_back(name +
                                     ": a flat surface in front of the lens with the same "
                                     "medium on both sides, left out with the air space "
                                     "before the lens");
                    medium = after;
                    continue;
                }
                if (!hasAperture) {
                    rows_.back().thickness += t;
                    notes_.push_back(name +
                                     ": a flat dummy surface (the same medium on both "
                                     "sides, no DIAM) left out");
                    medium = after;
                    continue;
                }
            }
            // The row's radius is CURV's own sphere; an asphere's terms go to its asphere lines.
            const double radius =
                s.curvature == 0.0 || std::fabs(scale_ / s.curvature) > kFlatRadius
                    ? kFlatRadius
                    : scale_ / s.curvature;
            if (isStop && flat && medium == after) {
                AddRow(0.0, t, 0.0, aperture, true, s.number);
                stopNote_ = "stop: " + name + ", a flat surface of its own";
            } else if (isStop && (flat ? radius : curvature) > 0.0) {
                AddRow(0.0, 0.0, 0.0, aperture, true, s.number);
                AddRow(radius, t, after, aperture, false, s.number);
                stopNote_ = "stop: on " + name +
                            " (curved or glass): a stop row of thickness 0 "
                            "at its vertex, in front of it";
            } else if (isStop) {
                AddRow(radius, 0.0, after, aperture, false, s.number);
                AddRow(0.0, t, 0.0, aperture, true, s.number);
                stopNote_ = "stop: on " + name +
                            " (curved): a stop row of thickness 0 at its "
                            "vertex, behind it";
            } else {
                AddRow(radius, t, after, aperture, false, s.number);
            }
            if (!KeepAsphere(s, evenAsphere)) return false;
            medium = after;
        }
        if (rows_.empty() || StopRow(rows_) == rows_.size()) {
            return Fail("no lens surface between the object and the image");
        }
        bool refracting = false;
        for (const LensRow& r : rows_) refracting = refracting || !r.isStop;
        if (!refracting) return Fail("no refracting surface: the lens is only its stop");
        return true;
    }

    // Keeps the asphere of an even asphere (CONI and PARM 1 to 8) or of a conic STANDARD surface
    // (CONI) on its row, the coefficients scaled to mm: with r and the sag both in units of u
    // mm, a coefficient A of r^(2i) is A·u^(1 - 2i) in mm (k has no unit). The format measures
    // the sag along the light, as the lens file does, and its CURV has the sign of the row's
    // radius: the terms are taken with their signs. False when a value is beyond what a lens
    // file holds.
    bool KeepAsphere(const ZmxSurface& s, bool evenAsphere) {
        const std::string name = SurfaceName(s.number);
        std::string terms;
        if (s.conic != 0.0) terms += "conic " + Num(s.conic);
        std::map<int, double> inMillimetres;
        if (evenAsphere) {
            for (const auto& [i, value] : s.parameters) {
                if (i < 1 || i > Asphere::kTermCount || value == 0.0) continue;
                inMillimetres[i] = value * std::pow(scale_, 1.0 - 2.0 * i);
                terms += (terms.empty() ? "" : ", ") + Printf("r^%d ", 2 * i) + Num(value);
            }
        }
        if (terms.empty()) return true;  // k = 0 and every term 0: the sphere itself
        if (!(std::fabs(s.conic) <= FLT_MAX)) {
            return Fail(name + ": CONI " + Num(s.conic) + " is out of range");
        }
        for (const auto& [i, value] : inMillimetres) {
            if (!(std::fabs(value) <= FLT_MAX)) {
                return Fail(name + ": PARM " + std::to_string(i) + " " + Num(s.parameters.at(i)) +
                            " is out of range");
            }
        }
        std::size_t row = 0;
        for (std::size_t k = 0; k < rows_.size(); ++k) {
            LensRow& r = rows_[k];
            if (r.surface != s.number || r.isStop) continue;
            r.aspheric = true;
            r.conic = s.conic;
            r.asphericTerms = inMillimetres;
            row = k + 1;
        }
        if (row == 0) return true;  // a flat stop between equal media: it refracts nothing
        if (RowAsphere(rows_[row - 1]).IsSphere()) {
            // Coefficients this small in mm do not change a single-precision sag.
            for (LensRow& r : rows_) {
                if (r.surface == s.number) r.aspheric = false;
            }
            notes_.push_back(name + ": its aspheric terms (" + terms +
                             ") round to 0 in a lens file's single precision: a sphere");
            return true;
        }
        asphereNotes_.push_back(
            Printf("row %zu: ", row) + name + ", " +
            (evenAsphere ? "an even asphere (" : "a conic (") + terms +
            (scale_ == 1.0 ? "" : "; coefficients in " + Clean(file_.unit) + ", scaled to mm") +
            "), kept exactly in its asphere line" +
            (inMillimetres.count(1) != 0 ? "s (the r^2 term in \"# asphere A2:\")" : ""));
        return true;
    }

    // The marginal ray's and the full-field chief ray's heights at each row, by the file's
    // aperture and field; the clear apertures still 0 are sized from them.
    bool SizeApertures() {
        focalLength_ = ParaxialFocalLength(rows_);
        const std::size_t stop = StopRow(rows_);
        const ParaxialRay a = TraceParaxial(rows_, 1.0, 0.0);  // parallel, unit height
        const ParaxialRay b = TraceParaxial(rows_, 0.0, 1.0);  // through the front vertex
        const double yaStop = a.heights[stop];
        const double ybStop = b.heights[stop];
        const double d = leadingAir_ * scale_;  // object to the front vertex, when finite
        const double stopSemi = rows_[stop].aperture / 2.0;
        const bool needed = std::find(sized_.begin(), sized_.end(), true) != sized_.end();

        // The marginal ray as alpha * (d a + b) for a near object, alpha * a for a far one.
        double alpha = 0.0;
        double epd = 0.0;
        std::string from;
        if (file_.hasEntrancePupil && file_.entrancePupilDiameter > 0.0) {
            epd = file_.entrancePupilDiameter * scale_;
            from = "ENPD " + Num(file_.entrancePupilDiameter);
        } else if (file_.hasFNumber && file_.fNumber > 0.0 && std::isfinite(focalLength_)) {
            epd = std::fabs(focalLength_) / file_.fNumber;
            from = "FNUM " + Num(file_.fNumber);
        }
        if (epd > 0.0) {
            if (objectAtInfinity_) {
                alpha = epd / 2.0;
            } else {
                const double pupilFromFront = -ybStop / yaStop;  // in front of the first vertex
                alpha = epd / 2.0 / (d - pupilFromFront);
            }
        } else if (stopSemi > 0.0) {
            alpha = objectAtInfinity_ ? stopSemi / yaStop : stopSemi / (d * yaStop + ybStop);
            epd = objectAtInfinity_ ? 2.0 * alpha : 0.0;
            from = "the stop's semi-diameter";
        }
        if (file_.hasFNumber && file_.fNumber > 0.0) {
            fNumber_ = file_.fNumber;
            fNumberFrom_ = "FNUM";
        } else if (epd > 0.0 && std::isfinite(focalLength_)) {
            fNumber_ = std::fabs(focalLength_) / epd;
            fNumberFrom_ = file_.hasEntrancePupil ? "the focal length over ENPD"
                                                  : "the focal length over the entrance pupil "
                                                    "that the stop's semi-diameter gives";
        }
        if (!needed) {
            apertureNote_ =
                "clear apertures: from the file's DIAM values (semi-diameters, "
                "doubled)";
            return ClampToSpheres();
        }
        if (!(std::isfinite(alpha) && alpha != 0.0)) {
            return Fail(
                "the clear apertures cannot be sized: the file has no DIAM on some "
                "surfaces and gives no aperture (ENPD, FNUM, or a DIAM on the stop)");
        }
        std::vector<double> marginal(rows_.size());
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            marginal[i] = objectAtInfinity_ ? alpha * a.heights[i]
                                            : alpha * (d * a.heights[i] + b.heights[i]);
        }
        std::vector<double> chief(rows_.size(), 0.0);
        std::string fieldText;
        if (!ChiefHeights(a, b, d, alpha, chief, fieldText)) return false;

        for (std::size_t i = 0; i < rows_.size(); ++i) {
            if (!sized_[i]) continue;
            const double semi =
                std::fabs(marginal[i]) + (rows_[i].isStop ? 0.0 : std::fabs(chief[i]));
            rows_[i].aperture = 2.0 * semi;
            if (!std::isfinite(rows_[i].aperture) || rows_[i].aperture <= 0.0 ||
                rows_[i].aperture > kLongestLength) {
                return Fail("the clear apertures cannot be sized: the paraxial rays give row " +
                            std::to_string(i + 1) + " no usable height");
            }
        }
        apertureNote_ = "clear apertures: " +
                        std::string(sized_.size() == static_cast<std::size_t>(std::count(
                                                         sized_.begin(), sized_.end(), true))
                                        ? "the file has no DIAM values; "
                                        : "where the file has no DIAM (or 0); ") +
                        "sized from " + from + " and " + fieldText +
                        ": at each surface the paraxial marginal ray's height plus the "
                        "full-field chief ray's height, the stop from the marginal ray";
        return ClampToSpheres() && KeepEdgesApart();
    }

    bool ChiefHeights(const ParaxialRay& a, const ParaxialRay& b, double d, double alpha,
                      std::vector<double>& chief, std::string& fieldText) {
        double field = 0.0;
        auto largest = [&](const std::vector<double>& values, std::size_t i) {
            return i < values.size() ? values[i] : 0.0;
        };
        std::size_t count = std::max(file_.xFields.size(), file_.yFields.size());
        if (file_.fieldCount > 0)
            count = std::min(count, static_cast<std::size_t>(file_.fieldCount));
        for (std::size_t i = 0; i < count; ++i) {
            field =
                std::max(field, std::hypot(largest(file_.xFields, i), largest(file_.yFields, i)));
        }
        const std::size_t stop = StopRow(rows_);
        const double yaStop = a.heights[stop];
        const double ybStop = b.heights[stop];
        if (field == 0.0) {
            fieldText = "an axial field only";
            return true;
        }
        // The chief ray through the stop's centre with slope u in front of the lens, and the
        // one that starts at height h on a near object.
        auto byAngle = [&](double u) {
            for (std::size_t i = 0; i < rows_.size(); ++i) {
                chief[i] = u * (b.heights[i] - ybStop / yaStop * a.heights[i]);
            }
        };
        auto byObjectHeight = [&](double h) {
            const double u = -h * yaStop / (d * yaStop + ybStop);
            for (std::size_t i = 0; i < rows_.size(); ++i) {
                chief[i] = h * a.heights[i] + u * (d * a.heights[i] + b.heights[i]);
            }
        };
        const int type = file_.fieldType;
        if (type == 0 || type == 4) {
            const double angle = std::min(field, kWidestSizingAngle);
            byAngle(std::tan(angle * kPi / 180.0));
            fieldText = "the largest field angle, " + Num(field) + " degrees" +
                        (angle < field ? " (taken as " + Num(angle) + ")" : "");
        } else if (type == 1) {
            if (objectAtInfinity_) {
                return Fail(
                    "the clear apertures cannot be sized: FTYP gives object heights and "
                    "the object is at infinity");
            }
            byObjectHeight(field * scale_);
            fieldText = "the largest object height, " + Num(field * scale_) + " mm";
        } else if (type == 2 || type == 3) {
            const double h = field * scale_;
            if (objectAtInfinity_) {
                byAngle(h / focalLength_);
            } else {
                const double exitNu = alpha * (d * a.exitSlope + b.exitSlope) * a.exitIndex;
                const double magnification = alpha / exitNu;
                byObjectHeight(h / magnification);
            }
            fieldText = "the largest image height, " + Num(h) + " mm" +
                        (type == 3 ? " (a real image height, taken as paraxial)" : "");
        } else {
            return Fail("the clear apertures cannot be sized: field type " + std::to_string(type) +
                        " (FTYP) is not supported");
        }
        for (double h : chief) {
            if (!std::isfinite(h)) {
                return Fail(
                    "the clear apertures cannot be sized: the chief ray does not pass "
                    "the lens paraxially");
            }
        }
        return true;
    }

    // A clear aperture wider than most of its sphere cannot be traced. An asphere is traced as
    // far as its conic is defined, r < |R| / sqrt(1 + k): everywhere for k <= -1 (a paraboloid
    // or hyperboloid), within less than its sphere for an oblate k > 0.
    bool ClampToSpheres() {
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            LensRow& r = rows_[i];
            if (r.isStop || r.radius == kFlatRadius) continue;
            const double e =
                r.aspheric ? 1.0 + static_cast<double>(static_cast<float>(r.conic)) : 1.0;
            if (e <= 0.0) continue;
            const double limit = 2.0 * kSphereFraction * std::fabs(r.radius) / std::sqrt(e);
            if (r.aperture > limit) {
                notes_.push_back(Printf(
                    "row %zu (surface %d): clear aperture %s mm reduced to "
                    "%s mm, %g of its %s",
                    i + 1, r.surface, Num(r.aperture).c_str(), Num(limit).c_str(), kSphereFraction,
                    r.aspheric && r.conic != 0.0 ? "conic's widest diameter (where it is defined)"
                                                 : "sphere's diameter"));
                reducedSized_ = reducedSized_ || sized_[i];
                r.aperture = limit;
            }
        }
        return true;
    }

    // Sized apertures are reduced where neighbouring surfaces would meet before their rims.
    bool KeepEdgesApart() {
        std::size_t front = rows_.size();
        double gap = 0.0;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            if (rows_[i].isStop) {
                if (front != rows_.size()) gap += rows_[i].thickness;
                continue;
            }
            if (front != rows_.size() && gap > 0.0 && (sized_[front] || sized_[i])) {
                KeepApart(front, i, gap);
            }
            front = i;
            gap = rows_[i].thickness;
        }
        return true;
    }

    void KeepApart(std::size_t i, std::size_t j, double t) {
        LensRow& a = rows_[i];
        LensRow& b = rows_[j];
        const double wanted = kEdgeFraction * t;
        auto edge = [&](double h) { return t - RowSag(a, h) + RowSag(b, h); };
        double high = std::min(a.aperture, b.aperture) / 2.0;
        if (!(edge(high) < wanted)) return;
        double low = 0.0;
        for (int step = 0; step < 60; ++step) {
            const double mid = (low + high) / 2.0;
            (edge(mid) >= wanted ? low : high) = mid;
        }
        const double limit = 2.0 * low;
        for (std::size_t k : {i, j}) {
            LensRow& r = rows_[k];
            if (!sized_[k] || r.aperture <= limit) continue;
            notes_.push_back(
                Printf("row %zu (surface %d): sized clear aperture %s mm reduced to "
                       "%s mm, where it keeps a tenth of the axial distance to "
                       "row %zu at the rim",
                       k + 1, r.surface, Num(r.aperture).c_str(), Num(limit).c_str(),
                       (k == i ? j : i) + 1));
            r.aperture = limit;
            reducedSized_ = true;
        }
    }

    // Flat air rows at the film side, between the last surface's rim and the rear focal point,
    // so that the loader finds its five rows; they refract nothing and block nothing.
    bool Pad() {
        if (rows_.size() >= 5) return true;
        const std::size_t missing = 5 - rows_.size();
        const LensRow last = rows_.back();
        double rim = 0.0;
        if (!last.isStop) rim = std::max(0.0, RowSag(last, last.aperture / 2.0));
        const double backFocus = ParaxialBackFocus(rows_);
        double widest = 0.0;
        for (const LensRow& r : rows_) widest = std::max(widest, r.aperture);
        std::vector<double> at;
        for (std::size_t k = 1; k <= missing; ++k) {
            if (std::isfinite(backFocus) && backFocus > rim && backFocus - rim < kLongestLength) {
                at.push_back(rim + (backFocus - rim) * 0.5 * static_cast<double>(k) /
                                       static_cast<double>(missing + 1));
            } else {
                at.push_back(rim + 0.5 * static_cast<double>(k));
            }
        }
        const double fileGap = last.thickness;
        rows_.back().thickness = at[0];
        for (std::size_t k = 0; k < missing; ++k) {
            LensRow pad;
            pad.radius = kFlatRadius;
            pad.index = 1.0;
            pad.aperture = widest;
            pad.padding = true;
            pad.thickness = k + 1 < missing ? at[k + 1] - at[k] : fileGap - at[k];
            rows_.push_back(pad);
            sized_.push_back(false);
        }
        notes_.push_back(
            Printf("padding: %zu flat air row%s added at the film side, %s mm "
                   "behind the last surface (the loader needs five rows); they "
                   "refract nothing and are as wide as the widest surface",
                   missing, missing == 1 ? "" : "s", Num(at[0]).c_str()));
        return true;
    }

    std::vector<std::string> Header() const {
        std::vector<std::string> h;
        h.push_back("converted by kavoptic-convert from " + Clean(source_.fileName) + " (" +
                    TextEncodingName(source_.encoding) + ", a sequential .zmx lens file)");
        if (!file_.name.empty()) h.push_back("NAME: " + Clean(file_.name));
        for (const std::string& note : file_.notes) h.push_back("NOTE: " + Clean(note));
        h.push_back("unit: " + Clean(file_.unit) +
                    (scale_ == 1.0 ? ", lengths as in the file"
                                   : ", every length multiplied by " + Num(scale_) + " to mm"));
        h.push_back("indices at the d-line (587.6 nm), of the medium behind each surface:");
        if (glassNotes_.empty()) h.push_back("  all air: the file names no glass");
        for (const std::string& g : glassNotes_) h.push_back("  " + g);
        if (!stopNote_.empty()) h.push_back(stopNote_);
        for (const std::string& a : asphereNotes_) h.push_back("aspheric surface: " + a);
        h.push_back(apertureNote_);
        for (const std::string& n : notes_) h.push_back("approximation: " + n);
        if (reducedSized_) {
            h.push_back(
                "approximation: sized clear apertures were reduced, so the file's full "
                "beam does not pass them all: the smallest f-number the program finds "
                "is above the f-number line");
        }
        if (std::isfinite(focalLength_)) {
            h.push_back("focal length: " + Num(focalLength_));
        } else {
            h.push_back("no finite focal length: the lens is afocal paraxially");
        }
        if (fNumber_ > 0.0 && std::isfinite(fNumber_)) {
            h.push_back("f-number: " + Num(fNumber_));
            h.push_back("f-number from: " + fNumberFrom_);
        }
        h.push_back("focal length and f-number computed paraxially from the converted rows");
        h.push_back("units mm; flat surfaces written as radius 1e8; stop row = radius 0, index 0");
        return h;
    }

    const ZmxFile& file_;
    const ZmxSource& source_;
    const GlassTable* table_;
    const std::vector<GlassOverride>& overrides_;
    std::string& why_;

    double scale_ = 1.0;
    std::size_t stop_ = 0;
    std::vector<double> media_;
    std::vector<LensRow> rows_;
    std::vector<bool> sized_;
    double leadingAir_ = 0.0;
    bool objectAtInfinity_ = true;
    bool reducedSized_ = false;
    double focalLength_ = 0.0;
    double fNumber_ = 0.0;
    std::string fNumberFrom_;
    std::string stopNote_;
    std::string apertureNote_;
    std::vector<std::string> glassNotes_;
    std::vector<std::string> asphereNotes_;
    std::vector<std::string> notes_;
};

}  // namespace

bool ParseGlassOverride(const std::string& text, GlassOverride& glass, std::string& why) {
    const std::size_t equals = text.rfind('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) {
        why = "--glass needs NAME=INDEX, not '" + text + "'";
        return false;
    }
    const std::string number = text.substr(equals + 1);
    char* end = nullptr;
    const double index = std::strtod(number.c_str(), &end);
    if (end != number.c_str() + number.size() || !UsableIndex(index)) {
        why = "--glass " + text + ": the index must be a number from 1 to 4";
        return false;
    }
    glass.name = text.substr(0, equals);
    glass.index = index;
    return true;
}

bool ConvertZmx(const ZmxFile& file, const ZmxSource& source, const GlassTable* table,
                const std::vector<GlassOverride>& overrides, ConvertedLens& lens,
                std::string& why) {
    Converter converter(file, source, table, overrides, why);
    return converter.Run(lens);
}

std::string LensText(const ConvertedLens& lens) {
    std::string text;
    for (const std::string& line : lens.header) text += "# " + line + "\n";
    for (std::size_t i = 0; i < lens.rows.size(); ++i) {
        text += FormatAsphereLines(static_cast<long>(i + 1), RowAsphere(lens.rows[i]));
    }
    text += "# radius        thickness      index          aperture\n";
    for (const LensRow& r : lens.rows) {
        text += Printf("%-14s %-14s %-14s %s\n", FloatText(r.radius).c_str(),
                       FloatText(r.thickness).c_str(), FloatText(r.index).c_str(),
                       FloatText(r.aperture).c_str());
    }
    return text;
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
