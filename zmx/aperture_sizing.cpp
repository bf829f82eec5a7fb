#include "zmx/aperture_sizing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "paraxial/afocal.h"
#include "zmx/conversion_text.h"
#include "zmx/paraxial_rows.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Lengths beyond this (10 km) are not a camera lens.
constexpr double kLongestLength = 1e7;
// A field angle the paraxial sizing is given at most; beyond it tan() says nothing useful.
constexpr double kWidestSizingAngle = 80.0;
// Neighbouring surfaces are kept at least this fraction of their axial distance apart at the
// rim of the smaller one when their apertures are sized.
constexpr double kEdgeFraction = 0.1;

class ApertureSizer {
public:
    ApertureSizer(const LensPrescription& lens, PlacedLens& placed, ConversionNotes& notes,
                  std::string& why)
        : lens_(lens),
          rows_(placed.rows),
          sized_(placed.sized),
          placed_(placed),
          notes_(notes),
          why_(why) {}

    bool Fail(const std::string& what) {
        why_ = what;
        return false;
    }

    // The marginal ray's and the full-field chief ray's heights at each row, by the file's
    // aperture and field; the clear apertures still 0 are sized from them.
    bool Size() {
        notes_.focalLength = ParaxialFocalLength(rows_);
        const double focalLength = notes_.focalLength;
        if (!(std::fabs(focalLength) <= kAfocalFocalLength)) {
            return Fail(
                "the lens is afocal: light that enters it parallel to the axis leaves it "
                "parallel (" +
                (std::isfinite(focalLength)
                     ? "a paraxial focal length of " + Num(focalLength) + " mm, beyond 10^6 mm"
                     : std::string("no finite paraxial focal length")) +
                "), so it forms no image to show");
        }
        const std::size_t stop = StopRow(rows_);
        const ParaxialRay a = TraceParaxial(rows_, 1.0, 0.0);  // parallel, unit height
        const ParaxialRay b = TraceParaxial(rows_, 0.0, 1.0);  // through the front vertex
        const double yaStop = a.heights[stop];
        const double ybStop = b.heights[stop];
        const bool infinite = placed_.objectAtInfinity;
        const double d = placed_.objectDistance;  // object to the front vertex, when finite
        const bool onlyTheStop =
            sized_[stop] && std::count(sized_.begin(), sized_.end(), true) == 1;
        if (onlyTheStop && lens_.entrancePupilDiameter == 0.0 && lens_.fNumber == 0.0 &&
            !(lens_.objectNA > 0.0 && !infinite)) {
            if (!SizeStopByItsNeighbours(infinite ? a.heights : NearHeights(a, b, d), stop)) {
                return false;
            }
        }
        const double stopSemi = rows_[stop].aperture / 2.0;
        const bool needed = std::find(sized_.begin(), sized_.end(), true) != sized_.end();

        // The marginal ray as alpha * (d a + b) for a near object, alpha * a for a far one.
        double alpha = 0.0;
        double epd = 0.0;
        std::string from;
        // What the f-number line says the entrance pupil came from, when no FNUM gives it.
        std::string pupilFrom = lens_.namesEntrancePupil
                                    ? "the focal length over ENPD"
                                    : "the focal length over the entrance pupil that the stop's "
                                      "semi-diameter gives";
        if (lens_.entrancePupilDiameter > 0.0) {
            epd = lens_.entrancePupilDiameter;
            from = lens_.entrancePupilText;
        } else if (lens_.fNumber > 0.0 && std::isfinite(focalLength)) {
            epd = std::fabs(focalLength) / lens_.fNumber;
            from = "FNUM " + Num(lens_.fNumber);
        }
        const double pupilFromFront = -ybStop / yaStop;  // in front of the first vertex
        if (epd > 0.0) {
            alpha = infinite ? epd / 2.0 : epd / 2.0 / (d - pupilFromFront);
        } else if (lens_.objectNA > 0.0 && !infinite) {
            // The marginal ray leaves the axial object point at the angle whose sine is the NA.
            alpha = std::tan(std::asin(lens_.objectNA));
            epd = 2.0 * alpha * (d - pupilFromFront);
            from = "OBNA " + Num(lens_.objectNA);
            pupilFrom = "the focal length over the entrance pupil that OBNA gives";
        } else if (stopSemi > 0.0) {
            alpha = infinite ? stopSemi / yaStop : stopSemi / (d * yaStop + ybStop);
            epd = infinite ? 2.0 * alpha : 0.0;
            from = "the stop's semi-diameter";
        }
        if (lens_.fNumber > 0.0) {
            notes_.fNumber = lens_.fNumber;
            notes_.fNumberFrom = "FNUM";
        } else if (epd > 0.0 && std::isfinite(focalLength)) {
            notes_.fNumber = std::fabs(focalLength) / epd;
            notes_.fNumberFrom = pupilFrom;
        }
        if (!needed) {
            notes_.apertures =
                "clear apertures: from the file's DIAM values (semi-diameters, "
                "doubled)";
            ClampToSurfaces();
            return true;
        }
        if (!(std::isfinite(alpha) && alpha != 0.0)) {
            if (lens_.objectNA > 0.0 && infinite) {
                return Fail(
                    "the clear apertures cannot be sized: OBNA gives the aperture as the object's "
                    "numerical aperture, and the object is at infinity");
            }
            return Fail(
                "the clear apertures cannot be sized: the file has no DIAM on some "
                "surfaces and gives no aperture (ENPD, FNUM, or a DIAM on the stop)");
        }
        std::vector<double> marginal(rows_.size());
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            marginal[i] =
                infinite ? alpha * a.heights[i] : alpha * (d * a.heights[i] + b.heights[i]);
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
        notes_.apertures = "clear apertures: " +
                           std::string(sized_.size() == static_cast<std::size_t>(std::count(
                                                            sized_.begin(), sized_.end(), true))
                                           ? "the file has no DIAM values; "
                                           : "where the file has no DIAM (or 0); ") +
                           "sized from " + from + " and " + fieldText +
                           ": at each surface the paraxial marginal ray's height plus the "
                           "full-field chief ray's height, the stop from the marginal ray";
        ClampToSurfaces();
        KeepEdgesApart();
        return true;
    }

private:
    // The heights of the paraxial ray from the axial point of a near object at the distance d in
    // front of the first row that meets it at unit slope.
    std::vector<double> NearHeights(const ParaxialRay& a, const ParaxialRay& b, double d) const {
        std::vector<double> heights(rows_.size());
        for (std::size_t i = 0; i < rows_.size(); ++i) heights[i] = d * a.heights[i] + b.heights[i];
        return heights;
    }

    // A stop without a size in a file that gives no other aperture (FLOA, every other surface
    // with its DIAM): the widest opening a paraxial axial beam fills through the other rows'
    // clear apertures. The program sizes the stop for the smallest f-number at start-up anyway;
    // this is its starting diameter and the file's f-number. heights: the paraxial axial ray at
    // unit scale.
    bool SizeStopByItsNeighbours(const std::vector<double>& heights, std::size_t stop) {
        double scale = std::numeric_limits<double>::infinity();
        std::size_t limiting = rows_.size();
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            if (i == stop || rows_[i].isStop || heights[i] == 0.0) continue;
            const double fill = rows_[i].aperture / 2.0 / std::fabs(heights[i]);
            if (fill < scale) {
                scale = fill;
                limiting = i;
            }
        }
        const double diameter = 2.0 * scale * std::fabs(heights[stop]);
        if (!(std::isfinite(diameter) && diameter > 0.0 && diameter <= kLongestLength)) {
            return Fail(
                "the clear apertures cannot be sized: the stop has no DIAM, the file gives no "
                "aperture (ENPD or FNUM), and the paraxial axial beam is limited by no surface");
        }
        rows_[stop].aperture = diameter;
        sized_[stop] = false;
        notes_.approximations.push_back(Printf(
            "stop: the file gives it no DIAM and the lens no ENPD or FNUM; its diameter, %s mm, "
            "is the widest the paraxial axial beam fills through the other surfaces' clear "
            "apertures (row %zu, surface %d, limits it)",
            Num(diameter).c_str(), limiting + 1, rows_[limiting].surface));
        return true;
    }

    bool ChiefHeights(const ParaxialRay& a, const ParaxialRay& b, double d, double alpha,
                      std::vector<double>& chief, std::string& fieldText) {
        const double field = lens_.largestField;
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
        using Field = LensPrescription::Field;
        switch (lens_.fieldKind) {
            case Field::Angle: {
                const double angle = std::min(field, kWidestSizingAngle);
                byAngle(std::tan(angle * kPi / 180.0));
                fieldText = "the largest field angle, " + Num(field) + " degrees" +
                            (angle < field ? " (taken as " + Num(angle) + ")" : "");
                break;
            }
            case Field::ObjectHeight:
                if (placed_.objectAtInfinity) {
                    return Fail(
                        "the clear apertures cannot be sized: FTYP gives object heights and "
                        "the object is at infinity");
                }
                byObjectHeight(field);
                fieldText = "the largest object height, " + Num(field) + " mm";
                break;
            case Field::ParaxialImageHeight:
            case Field::RealImageHeight:
                if (placed_.objectAtInfinity) {
                    byAngle(field / notes_.focalLength);
                } else {
                    const double exitNu = alpha * (d * a.exitSlope + b.exitSlope) * a.exitIndex;
                    const double magnification = alpha / exitNu;
                    byObjectHeight(field / magnification);
                }
                fieldText = "the largest image height, " + Num(field) + " mm" +
                            (lens_.fieldKind == Field::RealImageHeight
                                 ? " (a real image height, taken as paraxial)"
                                 : "");
                break;
            case Field::Unsupported:
                return Fail("the clear apertures cannot be sized: " + lens_.unsupportedField +
                            " is not supported");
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

    // A clear aperture wider than most of its surface cannot be traced.
    void ClampToSurfaces() {
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            LensRow& r = rows_[i];
            const double limit = WidestClearAperture(r);
            if (r.aperture > limit) {
                notes_.approximations.push_back(Printf(
                    "row %zu (surface %d): clear aperture %s mm reduced to "
                    "%s mm, %g of its %s",
                    i + 1, r.surface, Num(r.aperture).c_str(), Num(limit).c_str(), kSphereFraction,
                    r.aspheric && r.conic != 0.0 ? "conic's widest diameter (where it is defined)"
                                                 : "sphere's diameter"));
                notes_.reducedSized = notes_.reducedSized || sized_[i];
                r.aperture = limit;
            }
        }
    }

    // Sized apertures are reduced where neighbouring surfaces would meet before their rims.
    void KeepEdgesApart() {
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
            notes_.approximations.push_back(
                Printf("row %zu (surface %d): sized clear aperture %s mm reduced to "
                       "%s mm, where it keeps a tenth of the axial distance to "
                       "row %zu at the rim",
                       k + 1, r.surface, Num(r.aperture).c_str(), Num(limit).c_str(),
                       (k == i ? j : i) + 1));
            r.aperture = limit;
            notes_.reducedSized = true;
        }
    }

    const LensPrescription& lens_;
    std::vector<LensRow>& rows_;
    std::vector<bool>& sized_;
    const PlacedLens& placed_;
    ConversionNotes& notes_;
    std::string& why_;
};

}  // namespace

double WidestClearAperture(const LensRow& row) {
    if (row.isStop || row.radius == kFlatRadius) return std::numeric_limits<double>::infinity();
    // An asphere is traced as far as its conic is defined, r < |R| / sqrt(1 + k): everywhere for
    // k <= -1 (a paraboloid or hyperboloid), within less than its sphere for an oblate k > 0.
    const double e = row.aspheric ? 1.0 + static_cast<double>(static_cast<float>(row.conic)) : 1.0;
    if (e <= 0.0) return std::numeric_limits<double>::infinity();
    return 2.0 * kSphereFraction * std::fabs(row.radius) / std::sqrt(e);
}

bool SizeApertures(const LensPrescription& lens, PlacedLens& placed, ConversionNotes& notes,
                   std::string& why) {
    ApertureSizer sizer(lens, placed, notes, why);
    return sizer.Size();
}
