// The analysis panel's pages drawn on a PanelCanvas: the ray-aberration plot and numbers, the
// spot diagrams, the beam at the stop, the curves across the frame and the MTF chart.
#include "view/analysis_page_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dispersion/wavelengths.h"
#include "view/fan_drawing.h"
#include "view/field_pages.h"
#include "view/line_writer.h"

namespace {

constexpr int kPad = kPanelPadding;
constexpr int kLine = kPanelLineHeight;
constexpr int kChar = kPanelCharWidth;
constexpr int kBase = kPanelBaseline;

constexpr float kAxisGray[3] = {0.4f, 0.4f, 0.4f};
constexpr float kLabelGray[3] = {0.75f, 0.75f, 0.75f};
constexpr float kWhite[3] = {1.0f, 1.0f, 1.0f};

using PanelLine = LineWriter<kPanelLineCapacity>;

// A rectangle in window pixels, y down.
struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

void Colour(PanelCanvas* canvas, const float rgb[3]) { canvas->SetColor(rgb[0], rgb[1], rgb[2]); }

void Text(PanelCanvas* canvas, int x, int baseline, const char* text) {
    canvas->Text(x, baseline, text, static_cast<int>(std::strlen(text)));
}

// The number of panel lines a composed line takes at maxChars characters.
int WrappedLineCount(const char* line, int maxChars) {
    int count = 0;
    WrapLine(line, maxChars, [&](int, const char*, int) { ++count; });
    return count;
}

// Draws a composed line wrapped to maxChars from the line whose top is at `top` down; a piece
// that would not fit above `bottom` is left out. Returns the top of the next line.
int DrawWrapped(PanelCanvas* canvas, int x, int top, int bottom, int maxChars, const char* line) {
    int baseline = top + kBase;
    WrapLine(line, maxChars, [&](int indent, const char* begin, int length) {
        if (baseline > bottom) return;
        if (canvas != nullptr) canvas->Text(x + indent * kChar, baseline, begin, length);
        baseline += kLine;
    });
    return baseline - kBase;
}

// 1, 2 or 5 times a power of ten, at least value (and at least 1).
double RoundScale(double value) {
    if (!(value > 1.0) || !std::isfinite(value)) return 1.0;
    const double decade = std::pow(10.0, std::floor(std::log10(value)));
    for (double step : {1.0, 2.0, 5.0, 10.0}) {
        if (step * decade >= value) return step * decade;
    }
    return 10.0 * decade;
}

// --- The ray-aberration page ------------------------------------------------------------------

constexpr int kMaxPlotHeight = 120;
constexpr int kMinPlotHeight = 24;
constexpr int kFocalShiftPlotHeight = 48;  // with colour on, below the colour lines
// The label column left of each plot's box, for its scale; it keeps its width as the scale
// changes, so the box does not jump.
constexpr int kLabelColumn = 7;

constexpr float kFocalShiftCurve[3] = {0.85f, 0.85f, 0.85f};

// One curve of the aberration plot: a fan's film errors, y (meridional) or x (sagittal), in a
// colour.
struct Curve {
    const AnalysisFan* fan = nullptr;
    bool sagittal = false;
    float rgb[3] = {0.0f, 0.0f, 0.0f};
};

double ErrorUm(const AnalysisRay& ray, bool sagittal) {
    return (sagittal ? ray.filmX : ray.filmHeight) * 1000.0;
}

// The scale's labels ("+100um" at the top of the box, "-100um" at its bottom) in the label
// column left of the box.
void DrawScaleLabels(const Box& area, const Box& box, const char* top, const char* bottom,
                     PanelCanvas* canvas) {
    Text(canvas, area.x, box.y + kBase, top);
    Text(canvas, area.x, box.y + box.height, bottom);
}

// The plot's box in `area`: right of the label column, above the row of labels below it.
Box PlotBox(const Box& area, const char* top, const char* bottom) {
    const int labelChars = std::max<int>(
        kLabelColumn, static_cast<int>(std::max(std::strlen(top), std::strlen(bottom))) + 1);
    Box box = area;
    box.x = area.x + labelChars * kChar;
    box.width = area.width - labelChars * kChar;
    box.height = area.height - kLine;
    return box;
}

// The transverse ray aberration plot in `area`: film error (um) against pupil coordinate, for
// each curve a polyline through the passing rays broken where rays are blocked and a dot per
// passing ray, the axes, and a round scale that covers the largest error of them all. The
// scale's labels stand left of the plot's box and the pupil coordinate's ends (-1, +1) under it,
// the names of the meridional and sagittal curves between them where there is room, clear of the
// curves; with no ray to plot there is no scale. The curves are drawn in order, the last over
// the others.
void DrawAberrationPlot(const Box& area, const Curve* curves, int curveCount,
                        const float meridionalName[3], PanelCanvas* canvas) {
    double largest = 0.0;
    bool anyPoint = false;
    for (int c = 0; c < curveCount; ++c) {
        for (const AnalysisRay& ray : *curves[c].fan) {
            const double um = ErrorUm(ray, curves[c].sagittal);
            if (!ray.passed || !std::isfinite(um)) continue;
            anyPoint = true;
            largest = std::max(largest, std::fabs(um));
        }
    }
    const double scale = RoundScale(largest);
    char top[24], bottom[24];
    std::snprintf(top, sizeof top, "+%gum", scale);
    std::snprintf(bottom, sizeof bottom, "-%gum", scale);
    const Box box = PlotBox(area, top, bottom);
    if (box.width < 4 * kChar || box.height < 2) return;

    const float midY = box.y + box.height * 0.5f;
    const float halfHeight = box.height * 0.5f;
    const float midX = box.x + box.width * 0.5f;
    const float halfWidth = box.width * 0.5f;

    Colour(canvas, kAxisGray);
    canvas->Line(static_cast<float>(box.x), midY, static_cast<float>(box.x + box.width), midY);
    canvas->Line(midX, static_cast<float>(box.y), midX, static_cast<float>(box.y + box.height));
    if (anyPoint) {
        for (int end : {box.y, box.y + box.height}) {  // scale ticks
            canvas->Line(midX - 3.0f, static_cast<float>(end), midX + 3.0f,
                         static_cast<float>(end));
        }
    }

    Colour(canvas, kLabelGray);
    if (anyPoint) DrawScaleLabels(area, box, top, bottom, canvas);
    const int labelRow = box.y + box.height + kBase + 2;
    Text(canvas, box.x, labelRow, "-1");
    Text(canvas, box.x + box.width - 2 * kChar, labelRow, "+1");
    // The curves' names between -1 and +1, each in its curve's colour.
    const char* const meridional = "meridional";
    const char* const sagittal = "sagittal";
    const int legendChars = static_cast<int>(std::strlen(meridional) + 2 + std::strlen(sagittal));
    if (box.width >= (legendChars + 6) * kChar) {
        const int legendX = static_cast<int>(midX) - legendChars * kChar / 2;
        Colour(canvas, meridionalName);
        Text(canvas, legendX, labelRow, meridional);
        Colour(canvas, kSagittalCurve);
        Text(canvas, legendX + static_cast<int>(std::strlen(meridional) + 2) * kChar, labelRow,
             sagittal);
    }

    for (int c = 0; c < curveCount; ++c) {
        const Curve& curve = curves[c];
        auto at = [&](const AnalysisRay& ray, float& x, float& y) {
            const double um = ErrorUm(ray, curve.sagittal);
            if (!ray.passed || !std::isfinite(um)) return false;
            x = midX + halfWidth * ray.pupil;
            y = midY - halfHeight * static_cast<float>(um / scale);
            return true;
        };
        Colour(canvas, curve.rgb);
        // The polyline: a segment between each pair of neighbouring passing rays.
        float lastX = 0.0f, lastY = 0.0f;
        bool last = false;
        for (const AnalysisRay& ray : *curve.fan) {
            float x = 0.0f, y = 0.0f;
            const bool here = at(ray, x, y);
            if (here && last) canvas->Line(lastX, lastY, x, y);
            last = here;
            lastX = x;
            lastY = y;
        }
        for (const AnalysisRay& ray : *curve.fan) {
            float x = 0.0f, y = 0.0f;
            if (at(ray, x, y)) canvas->Dot(x, y, 3.0f);
        }
    }
}

// The chromatic focal shift in `area`: the paraxial image's shift from the d-line's (um or mm,
// vertical, + toward the lens) against the wavelength from 400 nm at the left to 700 nm at the
// right, a polyline broken where the lens has no paraxial image, with the colour lenses'
// wavelengths marked by dots in their fans' colours. The scale, round as the aberration plot's,
// stands left of the box; "400" and "700nm" under its ends.
void DrawFocalShiftPlot(const ColourAnalysis& c, const Box& area, PanelCanvas* canvas) {
    double largest = 0.0;
    for (const FocalShiftPoint& p : c.focalShift) {
        if (std::isfinite(p.shiftMm)) largest = std::max(largest, std::fabs(p.shiftMm * 1000.0));
    }
    for (const WavelengthImage& w : c.wavelengths) {
        const double shift = (w.paraxialImageZ - c.dParaxialImageZ) * 1000.0;
        if (std::isfinite(shift)) largest = std::max(largest, std::fabs(shift));
    }
    const double scale = RoundScale(largest);  // um
    char top[24], bottom[24];
    if (scale >= 1000.0) {
        std::snprintf(top, sizeof top, "+%gmm", scale / 1000.0);
        std::snprintf(bottom, sizeof bottom, "-%gmm", scale / 1000.0);
    } else {
        std::snprintf(top, sizeof top, "+%gum", scale);
        std::snprintf(bottom, sizeof bottom, "-%gum", scale);
    }
    const Box box = PlotBox(area, top, bottom);
    if (box.width < 4 * kChar || box.height < 2) return;

    const double firstNm = kFocalShiftFirstNm;
    const double lastNm = kFocalShiftFirstNm + (kFocalShiftPoints - 1) * kFocalShiftStepNm;
    const float midY = box.y + box.height * 0.5f;
    const float halfHeight = box.height * 0.5f;
    auto at = [&](double nm, double shiftUm, float& x, float& y) {
        if (!std::isfinite(shiftUm) || nm < firstNm || nm > lastNm) return false;
        x = box.x + static_cast<float>((nm - firstNm) / (lastNm - firstNm)) * box.width;
        y = midY - halfHeight * static_cast<float>(shiftUm / scale);
        return true;
    };

    // The zero line (the d-line's image), the box's left edge with the scale's ticks.
    Colour(canvas, kAxisGray);
    canvas->Line(static_cast<float>(box.x), midY, static_cast<float>(box.x + box.width), midY);
    canvas->Line(static_cast<float>(box.x), static_cast<float>(box.y), static_cast<float>(box.x),
                 static_cast<float>(box.y + box.height));
    for (int end : {box.y, box.y + box.height}) {
        canvas->Line(static_cast<float>(box.x), static_cast<float>(end),
                     static_cast<float>(box.x) + 3.0f, static_cast<float>(end));
    }

    Colour(canvas, kLabelGray);
    DrawScaleLabels(area, box, top, bottom, canvas);
    // The wavelengths under the box's ends, as one piece of text.
    char ends[kPanelLineCapacity];
    const int endsLength = std::min<int>(box.width / kChar, kPanelLineCapacity - 1);
    std::memset(ends, ' ', sizeof ends);
    if (endsLength >= 9) {
        std::memcpy(ends, "400", 3);
        std::memcpy(ends + endsLength - 5, "700nm", 5);
        canvas->Text(box.x, box.y + box.height + kBase + 2, ends, endsLength);
    }

    Colour(canvas, kFocalShiftCurve);
    for (int k = 1; k < kFocalShiftPoints; ++k) {
        const FocalShiftPoint& a = c.focalShift[static_cast<std::size_t>(k - 1)];
        const FocalShiftPoint& b = c.focalShift[static_cast<std::size_t>(k)];
        float ax = 0.0f, ay = 0.0f, bx = 0.0f, by = 0.0f;
        if (at(a.wavelengthNm, a.shiftMm * 1000.0, ax, ay) &&
            at(b.wavelengthNm, b.shiftMm * 1000.0, bx, by)) {
            canvas->Line(ax, ay, bx, by);
        }
    }
    for (std::size_t i = 0; i < ColourLenses::kCount; ++i) {
        const WavelengthImage& w = c.wavelengths[i];
        float x = 0.0f, y = 0.0f;
        if (!at(w.wavelengthNm, (w.paraxialImageZ - c.dParaxialImageZ) * 1000.0, x, y)) continue;
        canvas->SetColor(kColourFanColours[i].r, kColourFanColours[i].g, kColourFanColours[i].b);
        canvas->Dot(x, y, 5.0f);
    }
}

void SetRgb(float rgb[3], float r, float g, float b) {
    rgb[0] = r;
    rgb[1] = g;
    rgb[2] = b;
}

// The plot at the top, under it the numbers' lines (ComposePanelText's lines after the title),
// and with colour on the colour lines and the focal shift plot. The plot's curves: the sagittal
// fan's, then the meridional fan's, in its colour without colour; with colour on one meridional
// curve per wavelength in its fan's colour, the d-line's last (or the d-line's alone in its
// colour when the lens has no colour).
int DrawRayAberrationPage(const PanelView& view, const PanelPlace& place, PanelCanvas* canvas) {
    const PanelText& text = *view.rayAberrationText;
    const ColourPanelText* colourText = view.colourText;
    const int colourLines = colourText != nullptr ? colourText->count : 0;
    const ColourAnalysis& colour = view.pages->colour;
    const bool colourReady = view.colour && colour.ready;
    int lineCount = place.titleLines;
    for (int i = 1; i < kPanelTextLines; ++i) {
        lineCount += WrappedLineCount(text.lines[i].data(), place.maxChars);
    }
    for (int i = 0; i < colourLines; ++i) {
        lineCount += WrappedLineCount(colourText->lines[i].data(), place.maxChars);
    }
    const int textHeight = lineCount * kLine;
    // With colour, the focal shift plot and the row of its labels below the colour lines, when
    // the aberration plot keeps its least height beside it.
    int focalArea = colourReady ? kFocalShiftPlotHeight + kLine + kPad : 0;
    const auto plotHeightBeside = [&](int otherArea) {
        return std::min(kMaxPlotHeight, place.room - textHeight - 3 * kPad - kLine - otherArea);
    };
    if (focalArea > 0 && plotHeightBeside(focalArea) < kMinPlotHeight) focalArea = 0;
    // The plot and the row of its pupil labels below it, when there is room for both.
    int plotHeight = plotHeightBeside(focalArea);
    if (plotHeight < kMinPlotHeight) plotHeight = 0;
    const int plotArea = plotHeight > 0 ? plotHeight + kLine : 0;
    const int height = std::min(place.room, textHeight + 3 * kPad + plotArea + focalArea);
    if (canvas == nullptr) return height;

    const ImageAnalysis& image = view.pages->image;
    const int x = place.x + kPad;
    const int bottom = place.y + height - kPad;
    int top = place.contentTop;
    if (plotHeight > 0) {
        Curve curves[ColourLenses::kCount + 1];
        int count = 0;
        Curve& sagittal = curves[count++];
        sagittal.fan = &image.sagittalFan;
        sagittal.sagittal = true;
        SetRgb(sagittal.rgb, kSagittalCurve[0], kSagittalCurve[1], kSagittalCurve[2]);
        float meridionalName[3] = {kMeridionalCurve[0], kMeridionalCurve[1], kMeridionalCurve[2]};
        if (view.colour) {
            const FanColour& d = kColourFanColours[1];
            SetRgb(meridionalName, d.r, d.g, d.b);
        }
        if (!colourReady) {
            Curve& c = curves[count++];
            c.fan = &image.fan;
            SetRgb(c.rgb, meridionalName[0], meridionalName[1], meridionalName[2]);
        } else {
            // The d-line's fan is the panel's own analysis, drawn last over the others.
            std::size_t d = ColourLenses::kCount;
            for (std::size_t i = 0; i < ColourLenses::kCount; ++i) {
                if (colour.wavelengths[i].wavelengthNm == kDLineNm) d = i;
            }
            for (std::size_t i = 0; i < ColourLenses::kCount; ++i) {
                if (i == d) continue;
                Curve& c = curves[count++];
                c.fan = &colour.wavelengths[i].fan.fan;
                SetRgb(c.rgb, kColourFanColours[i].r, kColourFanColours[i].g,
                       kColourFanColours[i].b);
            }
            if (d < ColourLenses::kCount) {
                Curve& c = curves[count++];
                c.fan = &image.fan;
                SetRgb(c.rgb, kColourFanColours[d].r, kColourFanColours[d].g,
                       kColourFanColours[d].b);
            }
        }
        Box plot;
        plot.x = x;
        plot.y = top;
        plot.width = place.width - 2 * kPad;
        plot.height = plotArea;
        DrawAberrationPlot(plot, curves, count, meridionalName, canvas);
        top = plot.y + plot.height + kPad;
    }
    Colour(canvas, kWhite);
    for (int i = 1; i < kPanelTextLines; ++i) {
        top = DrawWrapped(canvas, x, top, bottom, place.maxChars, text.lines[i].data());
    }
    for (int i = 0; i < colourLines; ++i) {
        top = DrawWrapped(canvas, x, top, bottom, place.maxChars, colourText->lines[i].data());
    }
    if (focalArea > 0 && top + focalArea <= bottom) {
        Box plot;
        plot.x = x;
        plot.y = top + kPad;
        plot.width = place.width - 2 * kPad;
        plot.height = kFocalShiftPlotHeight + kLine;
        DrawFocalShiftPlot(colour, plot, canvas);
    }
    return height;
}

// --- The spot-diagram page --------------------------------------------------------------------

constexpr int kSpotGap = 6;       // between the spot boxes
constexpr int kMaxSpotBox = 104;  // pixels a side
constexpr int kMinSpotBox = 24;
constexpr int kSpotColumnLines = 5;  // under each box: place, height, rays, RMS, geo radius

// "1.0", "12.3", "123.4", "1235": a number of um in at most six characters.
void AddMicrometres(PanelLine& line, double um) {
    if (!std::isfinite(um)) {
        line.Add("--");
    } else if (std::fabs(um) < 999.95) {
        line.Add("%.1f", um);
    } else {
        line.Add("%.0f", um);
    }
}

const char* PlaceName(SpotPlace place) {
    switch (place) {
        case SpotPlace::Axis:
            return "axis";
        case SpotPlace::RayOrigin:
            return "origin";
        case SpotPlace::Corner:
            return "corner";
        case SpotPlace::SevenTenthsCorner:
            return "0.7corner";
    }
    return "";
}

// The lines under spot `image`'s box: its place, its height on the film, the rays passing,
// and the RMS and geometric radius about the centroid (um).
void ComposeSpotColumn(const SpotImage& image,
                       std::array<char, kPanelLineCapacity> (&lines)[kSpotColumnLines]) {
    PanelLine place(lines[0]);
    place.Add("%s", PlaceName(image.place));
    PanelLine height(lines[1]);
    height.Add("%.1fmm", static_cast<double>(image.imageHeightMm));
    const Spot& spot = image.spot;
    PanelLine rays(lines[2]);
    if (spot.traced) {
        rays.Add("%d/%d", spot.raysPassed, kSpotRays);
    } else {
        rays.Add("no chief");  // no ray from the image point reaches the stop's centre
    }
    PanelLine rms(lines[3]);
    rms.Add("RMS ");
    AddMicrometres(rms, spot.traced ? spot.rmsRadiusUm : NAN);
    PanelLine geo(lines[4]);
    geo.Add("geo ");
    AddMicrometres(geo, spot.traced ? spot.geoRadiusUm : NAN);
}

// The largest distance of any passing ray, of any wavelength shown, from its box's centre (the
// image point), um.
double LargestSpotReach(const SpotDiagrams& spots, bool colour) {
    double largest = 0.0;
    for (const SpotImage& image : spots.images) {
        auto reach = [&](const Spot& spot) {
            if (!spot.traced) return;
            for (const SpotRay& r : spot.rays) {
                if (r.passed)
                    largest = std::fmax(largest, std::fmax(std::fabs(r.xUm), std::fabs(r.yUm)));
            }
        };
        reach(image.spot);
        if (colour && spots.colour) {
            for (const Spot& s : image.colours) reach(s);
        }
    }
    return largest;
}

void DrawSpotDots(const Spot& spot, const Box& box, double halfUm, float size,
                  PanelCanvas* canvas) {
    if (!spot.traced) return;
    const float cx = box.x + box.width * 0.5f, cy = box.y + box.height * 0.5f;
    const float half = box.width * 0.5f;
    for (const SpotRay& r : spot.rays) {
        if (!r.passed) continue;
        const float x = cx + half * static_cast<float>(r.xUm / halfUm);
        const float y = cy - half * static_cast<float>(r.yUm / halfUm);
        if (x < box.x || x > box.x + box.width || y < box.y || y > box.y + box.height) continue;
        canvas->Dot(x, y, size);
    }
}

// A circle of `radius` pixels about (cx, cy) as 32 segments, the part inside the box.
void DrawCircle(float cx, float cy, float radius, const Box& box, PanelCanvas* canvas) {
    constexpr int kSegments = 32;
    constexpr double kPi = 3.14159265358979323846;
    auto inside = [&](float x, float y) {
        return x >= box.x && x <= box.x + box.width && y >= box.y && y <= box.y + box.height;
    };
    float lastX = cx + radius, lastY = cy;
    for (int i = 1; i <= kSegments; ++i) {
        const double phi = 2.0 * kPi * i / kSegments;
        const float x = cx + radius * static_cast<float>(std::cos(phi));
        const float y = cy - radius * static_cast<float>(std::sin(phi));
        if (inside(lastX, lastY) && inside(x, y)) canvas->Line(lastX, lastY, x, y);
        lastX = x;
        lastY = y;
    }
}

// Three square boxes side by side, one per image point, each centred on its image point (where
// its chief ray lands) on one um scale for all three: the box's half width. In each, the
// passing rays' landing points (with colour, the F and C rays first and the d rays over them),
// a cross at the centre and the Airy disk as a circle. Under each box its numbers; under all,
// the scale and the Airy disk's radius.
int DrawSpotPage(const PanelView& view, const PanelPlace& place, PanelCanvas* canvas) {
    const SpotDiagrams& spots = view.pages->spots;
    const bool colour = view.colour && spots.colour;
    const double reach = LargestSpotReach(spots, colour);
    const double halfUm =
        RoundScale(std::fmax(reach, std::isfinite(spots.airyRadiusUm) ? spots.airyRadiusUm : 0.0));
    // The lines under the columns: the radii's unit, the scale and the Airy disk, colour.
    std::array<char, kPanelLineCapacity> foot[3];
    int footLines = 0;
    {
        PanelLine unit(foot[footLines++]);
        unit.Add("radii in um about the centroid");
        PanelLine scale(foot[footLines++]);
        scale.Add("box %gum, Airy ", 2.0 * halfUm);
        AddMicrometres(scale, spots.airyRadiusUm);
        scale.Add("um");
        if (std::isfinite(spots.workingFStop)) {
            scale.Add(" at f/%.2f", static_cast<double>(spots.workingFStop));
        }
        if (colour) {
            PanelLine line(foot[footLines++]);
            line.Add("F d C, the numbers at d");
        }
    }
    int textLines = place.titleLines + kSpotColumnLines;
    for (int i = 0; i < footLines; ++i)
        textLines += WrappedLineCount(foot[i].data(), place.maxChars);

    const int inner = place.width - 2 * kPad;
    int boxSide = std::min(kMaxSpotBox, (inner - 2 * kSpotGap) / 3);
    const int textHeight = textLines * kLine;
    boxSide = std::min(boxSide, place.room - textHeight - 3 * kPad);
    if (boxSide < kMinSpotBox) boxSide = 0;
    const int height =
        std::min(place.room, textHeight + 3 * kPad + (boxSide > 0 ? boxSide + kPad : 0));
    if (canvas == nullptr) return height;

    const int x = place.x + kPad;
    const int bottom = place.y + height - kPad;
    int top = place.contentTop;
    const int column = boxSide > 0 ? boxSide + kSpotGap : (inner + kSpotGap) / 3;
    const int columnChars = std::max(1, std::min(place.maxChars / 3, (column - 2) / kChar));
    if (boxSide > 0) {
        for (int p = 0; p < kSpotImagePoints; ++p) {
            const SpotImage& image = spots.images[p];
            Box box{x + p * column, top, boxSide, boxSide};
            Colour(canvas, kAxisGray);
            const float l = box.x + 0.5f, r = box.x + box.width - 0.5f;
            const float t = box.y + 0.5f, b = box.y + box.height - 0.5f;
            canvas->Line(l, t, r, t);
            canvas->Line(r, t, r, b);
            canvas->Line(r, b, l, b);
            canvas->Line(l, b, l, t);
            const float cx = box.x + box.width * 0.5f, cy = box.y + box.height * 0.5f;
            canvas->Line(cx - 3.0f, cy, cx + 3.0f, cy);
            canvas->Line(cx, cy - 3.0f, cx, cy + 3.0f);
            if (!image.spot.traced) continue;
            if (colour) {
                for (int c = 0; c < kSpotColours; ++c) {
                    if (spots.wavelengthsNm[c] == kDLineNm) continue;
                    const FanColour& f = kColourFanColours[c];
                    canvas->SetColor(f.r, f.g, f.b);
                    DrawSpotDots(image.colours[c], box, halfUm, 2.0f, canvas);
                }
                const FanColour& d = kColourFanColours[1];
                canvas->SetColor(d.r, d.g, d.b);
            } else {
                Colour(canvas, kSpotDots);
            }
            DrawSpotDots(image.spot, box, halfUm, 2.0f, canvas);
            if (std::isfinite(spots.airyRadiusUm)) {
                Colour(canvas, kLabelGray);
                const float airy =
                    box.width * 0.5f * static_cast<float>(spots.airyRadiusUm / halfUm);
                DrawCircle(cx, cy, airy, box, canvas);
            }
        }
        top += boxSide + kPad;
    }
    // The numbers, a column under each box.
    Colour(canvas, kWhite);
    for (int p = 0; p < kSpotImagePoints; ++p) {
        std::array<char, kPanelLineCapacity> lines[kSpotColumnLines];
        ComposeSpotColumn(spots.images[p], lines);
        for (int i = 0; i < kSpotColumnLines; ++i) {
            const int baseline = top + i * kLine + kBase;
            if (baseline > bottom) break;
            const int length =
                std::min(columnChars, static_cast<int>(std::strlen(lines[i].data())));
            canvas->Text(x + p * column, baseline, lines[i].data(), length);
        }
    }
    top += kSpotColumnLines * kLine;
    Colour(canvas, kLabelGray);
    for (int i = 0; i < footLines; ++i) {
        top = DrawWrapped(canvas, x, top, bottom, place.maxChars, foot[i].data());
    }
    return height;
}

// --- The beam page ----------------------------------------------------------------------------

constexpr int kMaxBeamCell = 6;  // pixels a side
constexpr int kMinBeamCell = 2;
constexpr int kLegendChars = 12;   // a swatch, a space, "surface 12"
constexpr int kBeamTextLines = 2;  // the fraction, the cells

constexpr float kClipperPalette[8][3] = {
    {0.3f, 0.5f, 1.0f}, {1.0f, 0.35f, 0.3f}, {0.3f, 0.8f, 0.3f}, {0.9f, 0.3f, 0.9f},
    {0.2f, 0.8f, 0.9f}, {1.0f, 0.6f, 0.1f},  {0.6f, 0.4f, 1.0f}, {0.7f, 0.7f, 0.2f},
};

void CellColour(const BeamFootprint& beam, int cell, float rgb[3]) {
    const float* c = kBeamLost;
    if (cell == kCellPassed) c = kBeamPassed;
    if (cell > 0 && BeamClipperColour(beam, cell, rgb)) return;
    rgb[0] = c[0];
    rgb[1] = c[1];
    rgb[2] = c[2];
}

// The beam's cells as squares in stop coordinates (+y up), each in the colour of what stops its
// ray, the stop's rim as a circle; beside them a legend, a swatch and "surface N" per clipping
// row (most cells first); under them the beam against the axis's.
int DrawBeamPage(const PanelView& view, const PanelPlace& place, PanelCanvas* canvas) {
    const BeamFootprint& beam = view.pages->beam;
    const int inner = place.width - 2 * kPad;
    const int textHeight = (place.titleLines + kBeamTextLines) * kLine;
    const bool legendBeside = inner >= kMinBeamCell * kBeamGrid + kPad + kLegendChars * kChar;
    const int besideWidth = legendBeside ? inner - kPad - kLegendChars * kChar : inner;
    int cell = std::min(kMaxBeamCell, besideWidth / kBeamGrid);
    cell = std::min(cell, (place.room - textHeight - 3 * kPad - kPad) / kBeamGrid);
    if (cell < kMinBeamCell) cell = 0;
    const int grid = cell * kBeamGrid;
    const int legendLines = beam.traced ? 1 + beam.clipperCount : 0;
    const int legendBelow = legendBeside || grid == 0 ? 0 : legendLines * kLine;
    const int height =
        std::min(place.room, textHeight + 3 * kPad + (grid > 0 ? grid + kPad : 0) + legendBelow);
    if (canvas == nullptr) return height;

    const int x = place.x + kPad;
    const int bottom = place.y + height - kPad;
    int top = place.contentTop;
    if (grid > 0 && beam.traced) {
        for (int row = 0; row < kBeamGrid; ++row) {
            for (int column = 0; column < kBeamGrid; ++column) {
                const int value = beam.cells[row * kBeamGrid + column];
                if (value == kCellOutsideStop) continue;
                float rgb[3];
                CellColour(beam, value, rgb);
                canvas->SetColor(rgb[0], rgb[1], rgb[2]);
                const int cx = x + column * cell, cy = top + row * cell;
                canvas->FillRect(cx, cy, cx + cell, cy + cell);
            }
        }
        Colour(canvas, kAxisGray);
        const Box disc{x, top, grid, grid};
        DrawCircle(x + grid * 0.5f, top + grid * 0.5f, grid * 0.5f, disc, canvas);
        // The legend: beside the grid, or under it in a narrow panel.
        int legendX = x, legendTop = top + grid + kPad;
        if (legendBeside) {
            legendX = x + grid + kPad;
            legendTop = top;
        }
        const int legendBottom = legendBeside ? top + grid : bottom;
        for (int i = 0; i < legendLines; ++i) {
            const int baseline = legendTop + i * kLine + kBase;
            if (baseline > legendBottom) break;
            float rgb[3];
            std::array<char, kPanelLineCapacity> label;
            PanelLine line(label);
            if (i == 0) {
                CellColour(beam, kCellPassed, rgb);
                line.Add("passes");
            } else {
                const int row = beam.clippers[i - 1].row;
                BeamClipperColour(beam, row, rgb);
                line.Add("surface %d", row);
            }
            canvas->SetColor(rgb[0], rgb[1], rgb[2]);
            canvas->FillRect(legendX, baseline - 9, legendX + 8, baseline - 1);
            Colour(canvas, kWhite);
            const int length = std::min(static_cast<int>(std::strlen(label.data())),
                                        std::max(0, place.maxChars - (legendX - x) / kChar - 2));
            canvas->Text(legendX + 2 * kChar, baseline, label.data(), length);
        }
        top += grid + kPad + legendBelow;
    }
    std::array<char, kPanelLineCapacity> words;
    Colour(canvas, kWhite);
    {
        PanelLine line(words);
        if (!beam.traced) {
            line.Add("beam --  (no chief ray from the ray origin)");
        } else if (std::isfinite(beam.relativeToAxis)) {
            line.Add("beam %.0f %% of the axis's", 100.0 * beam.relativeToAxis);
        } else {
            line.Add("beam --  (nothing of the axis's passes)");
        }
    }
    top = DrawWrapped(canvas, x, top, bottom, place.maxChars, words.data());
    if (beam.traced) {
        PanelLine line(words);
        line.Add("%d of %d cells pass at %.1fmm", beam.cellsPassed, beam.cellsInStop,
                 static_cast<double>(beam.imageHeightMm));
        DrawWrapped(canvas, x, top, bottom, place.maxChars, words.data());
    }
    return height;
}

// --- The field and MTF pages -------------------------------------------------------------------

// The content the two pages ask for below the title, pixels: four plots in two rows; the chart
// over the through-focus curve. A shorter panel gets less (view/field_pages.h fits its plots).
constexpr int kFieldPageContent = 280;
constexpr int kMtfPageContent = 340;

int PicturePageHeight(const PanelPlace& place, int content) {
    return std::min(place.room, place.titleLines * kLine + 2 * kPad + content);
}

// Where the page's picture goes: inside the panel's padding, below the title.
PageBox PictureBox(const PanelPlace& place, int height) {
    PageBox box;
    box.x = place.x + kPad;
    box.y = place.contentTop;
    box.width = place.width - 2 * kPad;
    box.height = place.y + height - kPad - place.contentTop;
    return box;
}

// Draws a composed picture, each ink in the page's colour for it: the curves in `first` and
// `second`.
void DrawPicture(const PagePicture& picture, const float first[3], const float second[3],
                 PanelCanvas* canvas) {
    auto inkColour = [&](PageInk ink) -> const float* {
        switch (ink) {
            case PageInk::Title:
            case PageInk::Text:
                return kWhite;
            case PageInk::Dim:
                return kLabelGray;
            case PageInk::Axis:
                return kAxisGray;
            case PageInk::First:
                return first;
            case PageInk::Second:
                return second;
            case PageInk::Marker:
                return kBestFocusMark;
        }
        return kWhite;
    };
    // The boxes and scales first, so that the curves lie over them.
    for (const PageInk pass :
         {PageInk::Axis, PageInk::Dim, PageInk::First, PageInk::Second, PageInk::Marker}) {
        Colour(canvas, inkColour(pass));
        for (int i = 0; i < picture.segmentCount; ++i) {
            const PageSegment& s = picture.segments[static_cast<std::size_t>(i)];
            if (s.ink == pass) canvas->Line(s.x0, s.y0, s.x1, s.y1);
        }
    }
    for (int i = 0; i < picture.textCount; ++i) {
        const PageText& t = picture.texts[static_cast<std::size_t>(i)];
        if (t.text[0] == '\0') continue;
        Colour(canvas, inkColour(t.ink));
        Text(canvas, static_cast<int>(std::lround(t.x)), static_cast<int>(std::lround(t.y)),
             t.text.data());
    }
}

// Whether the page's result was sampled coarsely during a drag.
bool ShownCoarse(const PanelView& view, AnalysisPageId page) {
    return view.pages->computedFor[static_cast<std::size_t>(page)].coarse;
}

// Four small plots against image height (ComposeFieldPage).
int DrawFieldPage(const PanelView& view, const PanelPlace& place, PanelCanvas* canvas) {
    const int height = PicturePageHeight(place, kFieldPageContent);
    if (canvas == nullptr || view.picture == nullptr) return height;
    ComposeFieldPage(view.pages->field, ShownCoarse(view, AnalysisPageId::Field),
                     PictureBox(place, height), *view.picture);
    DrawPicture(*view.picture, kFieldCurve, kFieldCurve, canvas);
    return height;
}

// The MTF chart and the through-focus curve (ComposeMtfPage).
int DrawMtfPage(const PanelView& view, const PanelPlace& place, PanelCanvas* canvas) {
    const int height = PicturePageHeight(place, kMtfPageContent);
    if (canvas == nullptr || view.picture == nullptr) return height;
    ComposeMtfPage(view.pages->mtf, view.mtfDiffraction, ShownCoarse(view, AnalysisPageId::Mtf),
                   PictureBox(place, height), *view.picture);
    DrawPicture(*view.picture, kMtfLowerCurve, kMtfHigherCurve, canvas);
    return height;
}

}  // namespace

const std::array<PageDrawing, kAnalysisPageCount> kPageDrawings = {{
    {DrawRayAberrationPage},
    {DrawSpotPage},
    {DrawBeamPage},
    {DrawFieldPage},
    {DrawMtfPage},
}};

bool BeamClipperColour(const BeamFootprint& beam, int row, float rgb[3]) {
    // The row's place among the clipping rows from the front.
    int place = 0;
    bool found = false;
    for (int i = 0; i < beam.clipperCount; ++i) {
        const int other = beam.clippers[i].row;
        if (other == row) found = true;
        if (other < row) ++place;
    }
    if (!found) return false;
    const float* c = kClipperPalette[place % 8];
    rgb[0] = c[0];
    rgb[1] = c[1];
    rgb[2] = c[2];
    return true;
}

namespace {

// Where the panel stands for a title in a window of windowWidth by windowHeight pixels; false
// when the window has no room for one line between the bars.
bool PlacePanel(const char* title, int windowWidth, int windowHeight, PanelPlace& place) {
    place.x = kPanelMargin;
    place.y = kPanelBarHeight + kPanelMargin;
    place.width = std::min(kPanelMaxWidth, windowWidth - 2 * kPanelMargin);
    place.maxChars = (place.width - 2 * kPad) / kChar;
    place.room = windowHeight - 2 * kPanelBarHeight - 2 * kPanelMargin;  // between the bars
    if (place.maxChars < 1 || place.room < kLine + 2 * kPad) return false;
    place.titleLines = WrappedLineCount(title, place.maxChars);
    place.contentTop = place.y + kPad + place.titleLines * kLine;
    return true;
}

}  // namespace

PixelArea AnalysisPanelAreaOf(const PanelView& view, int page, const char* title, int windowWidth,
                              int windowHeight) {
    PanelPlace place;
    if (page < 0 || page >= kAnalysisPageCount ||
        !PlacePanel(title, windowWidth, windowHeight, place)) {
        return {};
    }
    const int height = kPageDrawings[page].draw(view, place, nullptr);
    return {place.x, place.y, place.x + place.width, place.y + height};
}

void DrawAnalysisPanelOn(const PanelView& view, int page, const char* title, int windowWidth,
                         int windowHeight, PanelCanvas& canvas) {
    PanelPlace place;
    if (page < 0 || page >= kAnalysisPageCount ||
        !PlacePanel(title, windowWidth, windowHeight, place)) {
        return;  // no room for one line
    }
    const int height = kPageDrawings[page].draw(view, place, nullptr);

    // The backing, darker than the background so the text reads over rays, and its frame.
    canvas.SetColor(0.01f, 0.01f, 0.03f);
    canvas.FillRect(place.x, place.y, place.x + place.width, place.y + height);
    const float left = place.x + 0.5f;
    const float right = place.x + place.width - 0.5f;
    const float top = place.y + 0.5f;
    const float bottom = place.y + height - 0.5f;
    canvas.SetColor(0.45f, 0.45f, 0.45f);
    canvas.Line(left, top, left, bottom);
    canvas.Line(left, bottom, right, bottom);
    canvas.Line(right, bottom, right, top);
    canvas.Line(right, top, left, top);

    canvas.SetColor(0.6f, 0.9f, 1.0f);
    DrawWrapped(&canvas, place.x + kPad, place.y + kPad, place.y + height - kPad, place.maxChars,
                title);
    kPageDrawings[page].draw(view, place, &canvas);
}
