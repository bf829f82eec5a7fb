/*
 * Turns a FieldAnalysis into two pages of plots, stored as line segments and texts in a
 * PagePicture. Each page is made in the same order: the picture is cleared, the page is composed,
 * and the texts are trimmed to the box. Values become pixels through a Plot, which the frame, the
 * curves and the markers share, so its box and ranges must be set before anything is drawn with
 * it. Only texts are trimmed afterwards, so the composers check the height left before they draw a
 * plot. An analysis that is not valid gives a title and its failure text, and its samples are then
 * not read.
 */
#include "view/field_pages.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// The extern declaration in the header gives this constant external linkage; a const defined
// without it would be local to this file.
const char* const kCoarseNote = "coarse while dragging";

namespace {

// Text widths are worked out as characters times this width, so it must match the fixed-width font
// the page is shown in.
constexpr int kCharWidth = 9;
constexpr int kLineHeight = 15;
constexpr int kBaseline = 11;    // from the top of a text line
constexpr int kLabelColumn = 5;  // characters left of a plot for its scale
constexpr int kGap = 6;          // between plots
constexpr int kMinPlotHeight = 24;
constexpr float kDash = 5.0f, kDashGap = 3.0f;  // a dashed curve's pieces, pixels

// 1, 2 or 5 times a power of ten, at least value and at least floor.
double RoundScale(double value, double floor) {
    // Written as a negation so that NaN also gives the floor. With a floor of zero or more it also
    // keeps zero and negative values away from log10.
    if (!(value > floor) || !std::isfinite(value)) return floor;
    const double decade = std::pow(10.0, std::floor(std::log10(value)));
    // For 0.34 the decade is 0.1 and the steps 0.1 and 0.2 are too small, so the result is 0.5; 7
    // needs the step of 10. The small tolerance lets a value that is already round keep its own
    // step when the product comes out a hair below it.
    for (double step : {1.0, 2.0, 5.0, 10.0}) {
        if (step * decade >= value * (1.0 - 1e-12)) return step * decade;
    }
    return 10.0 * decade;
}

// A plot's box in pixels and the ranges it shows; values beyond the vertical range are drawn at
// its edge.
struct Plot {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    // The two ends of a range must differ, since X and Y divide by their difference.
    double x0 = 0.0, x1 = 1.0, y0 = 0.0, y1 = 1.0;

    // Not clamped, unlike Y: a caller must pass an x within the range to stay inside the box.
    float X(double x) const {
        return left + static_cast<float>((x - x0) / (x1 - x0)) * (right - left);
    }
    float Y(double y) const {
        // With a range of -0.5 to 0.5 and a box from 100 down to 200, the value 0.25 gives t =
        // 0.75 and y = 125. The result is subtracted from bottom because pixels count downwards.
        const double t = std::clamp((y - y0) / (y1 - y0), 0.0, 1.0);
        return bottom - static_cast<float>(t) * (bottom - top);
    }
};

// The 5 and 6 are the positions of the format and of its first value, which let the compiler check
// the calls; they must change if a parameter is added before them.
void Text(PagePicture& p, float x, float baseline, PageInk ink, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void Text(PagePicture& p, float x, float baseline, PageInk ink, const char* format, ...) {
    char text[kPageTextCapacity];
    va_list values;
    va_start(values, format);
    // A text longer than the buffer is cut here and still ends in a null.
    std::vsnprintf(text, sizeof text, format, values);
    va_end(values);
    p.Text(x, baseline, ink, text);
}

// The box, a horizontal line at y = 0 when it lies inside, and the vertical scale's labels left
// of the box.
void DrawFrame(PagePicture& p, const Plot& plot, const char* topLabel, const char* bottomLabel) {
    p.Segment(plot.left, plot.top, plot.right, plot.top, PageInk::Axis);
    p.Segment(plot.right, plot.top, plot.right, plot.bottom, PageInk::Axis);
    p.Segment(plot.right, plot.bottom, plot.left, plot.bottom, PageInk::Axis);
    p.Segment(plot.left, plot.bottom, plot.left, plot.top, PageInk::Axis);
    // Strict on both sides, so a range from 0 to 100 gets no second line on top of the box's lower
    // edge.
    if (plot.y0 < 0.0 && plot.y1 > 0.0) {
        p.Segment(plot.left, plot.Y(0.0), plot.right, plot.Y(0.0), PageInk::Axis);
    }
    // Five characters, or 45 pixels: the same inset the composers give the box's left edge. A
    // label such as "+0.01" just fills it.
    const float labelX = plot.left - kLabelColumn * kCharWidth;
    p.Text(labelX, plot.top + kBaseline - 2, PageInk::Dim, topLabel);
    p.Text(labelX, plot.bottom, PageInk::Dim, bottomLabel);
}

// The labels of the horizontal ends under the box.
void DrawEnds(PagePicture& p, const Plot& plot, const char* left, const char* right) {
    const float baseline = plot.bottom + kBaseline;
    p.Text(plot.left, baseline, PageInk::Dim, left);
    // The right label ends at the box's edge, so its start is found from its length: "21.6mm"
    // begins 54 pixels to the left.
    const float width = static_cast<float>(std::strlen(right) * kCharWidth);
    p.Text(plot.right - width, baseline, PageInk::Dim, right);
}

// A polyline through the points (x(k), y(k)), k < n, broken where y is not a number; dashed
// (kDash on, kDashGap off along its length) or solid.
template <typename X, typename Y>
void DrawCurve(PagePicture& p, const Plot& plot, int n, X&& x, Y&& y, PageInk ink, bool dashed) {
    // Carried over from one segment to the next, so that the dashes do not restart at each sample;
    // a break in the curve resets it.
    float phase = 0.0f;  // along the dash pattern
    for (int k = 0; k + 1 < n; ++k) {
        const double ya = y(k), yb = y(k + 1);
        // One missing value drops both segments that touch it.
        if (!std::isfinite(ya) || !std::isfinite(yb)) {
            phase = 0.0f;
            continue;
        }
        const float ax = plot.X(x(k)), ay = plot.Y(ya);
        const float bx = plot.X(x(k + 1)), by = plot.Y(yb);
        if (!dashed) {
            p.Segment(ax, ay, bx, by, ink);
            continue;
        }
        const float length = std::hypot(bx - ax, by - ay);
        float done = 0.0f;
        // Each pass runs to the end of the current dash or gap, or to the end of the segment. A
        // length of 12 from phase 0 gives a dash to 5, a gap to 8 and a dash to 12; the next
        // segment then starts 4 into the pattern and draws the dash's last pixel. A segment of no
        // length skips the loop, and with it the division by length.
        while (done < length) {
            const float period = kDash + kDashGap;
            const float inPeriod = std::fmod(phase, period);
            const bool on = inPeriod < kDash;
            const float step = std::min(length - done, on ? kDash - inPeriod : period - inPeriod);
            if (on) {
                const float s0 = done / length, s1 = (done + step) / length;
                p.Segment(ax + (bx - ax) * s0, ay + (by - ay) * s0, ax + (bx - ax) * s1,
                          ay + (by - ay) * s1, ink);
            }
            done += step;
            phase += step;
        }
    }
}

// The largest magnitude of a sample's value over the heights.
template <typename Value>
double Largest(const FieldAnalysis& a, Value&& value) {
    double largest = 0.0;
    for (const FieldSample& s : a.samples) {
        const double v = value(s);
        // Samples without a value are passed over. If none has one the result is 0, which
        // RoundScale turns into the floor.
        if (std::isfinite(v)) largest = std::max(largest, std::fabs(v));
    }
    return largest;
}

// One of the field page's four plots in its cell: caption, box, scale and curves.
struct FieldPlot {
    const char* caption;
    bool percentOfAxis;  // 0 to 100 %, else ± a round scale
    // Stops a nearly flat curve from being stretched to the full height; the per cent plots do not
    // read it.
    double floor;        // the smallest ± scale
};

// With `ends` the box gives up one line at the foot of its cell for the labels. The caller makes
// those cells one line taller, so the boxes of both rows come out equally high.
void ComposeFieldPlot(PagePicture& p, const FieldAnalysis& a, int which, const PageBox& cell,
                      bool ends) {
    // The order is tied to the switch below, which picks the curves by the same index.
    static const FieldPlot kPlots[4] = {
        {"distortion %", false, 0.1},
        {"focus mm T dashed", false, 0.01},
        {"vignetting %", true, 0.0},
        {"illumination %", true, 0.0},
    };
    const FieldPlot& kind = kPlots[which];
    p.Text(static_cast<float>(cell.x), static_cast<float>(cell.y + kBaseline), PageInk::Text,
           kind.caption);
    Plot plot;
    plot.left = static_cast<float>(cell.x + kLabelColumn * kCharWidth);
    plot.right = static_cast<float>(cell.x + cell.width);
    plot.top = static_cast<float>(cell.y + kLineHeight + 2);
    plot.bottom = static_cast<float>(cell.y + cell.height - (ends ? kLineHeight : 0));
    plot.x1 = a.samples.back().imageHeightMm;
    // A zero or NaN height would leave X without a usable range to divide by.
    if (!(plot.x1 > 0.0)) plot.x1 = 1.0;
    auto height = [&](int k) { return a.samples[k].imageHeightMm; };
    char top[16], bottom[16];
    if (kind.percentOfAxis) {
        plot.y0 = 0.0;
        plot.y1 = 100.0;
        std::snprintf(top, sizeof top, "100");
        std::snprintf(bottom, sizeof bottom, "0");
    } else {
        // Both foci share one scale so that they can be compared: largest values of 0.03 and 0.12
        // give ±0.2.
        const double scale = RoundScale(
            which == 0
                ? Largest(a, [](const FieldSample& s) { return s.distortionPct; })
                : std::max(Largest(a, [](const FieldSample& s) { return s.sagittalFocusMm; }),
                           Largest(a, [](const FieldSample& s) { return s.tangentialFocusMm; })),
            kind.floor);
        plot.y0 = -scale;
        plot.y1 = scale;
        std::snprintf(top, sizeof top, "+%g", scale);
        std::snprintf(bottom, sizeof bottom, "-%g", scale);
    }
    DrawFrame(p, plot, top, bottom);
    const auto& s = a.samples;
    switch (which) {
        case 0:
            DrawCurve(
                p, plot, kFieldHeights, height, [&](int k) { return s[k].distortionPct; },
                PageInk::First, false);
            break;
        case 1:
            DrawCurve(
                p, plot, kFieldHeights, height, [&](int k) { return s[k].sagittalFocusMm; },
                PageInk::First, false);
            DrawCurve(
                p, plot, kFieldHeights, height, [&](int k) { return s[k].tangentialFocusMm; },
                PageInk::First, true);
            break;
        case 2:
            DrawCurve(
                p, plot, kFieldHeights, height, [&](int k) { return 100.0 * s[k].vignetting; },
                PageInk::First, false);
            break;
        default:
            DrawCurve(
                p, plot, kFieldHeights, height,
                [&](int k) { return 100.0 * s[k].relativeIllumination; }, PageInk::First, false);
            break;
    }
    if (ends) {
        char corner[16];
        std::snprintf(corner, sizeof corner, "%.1fmm", a.samples.back().imageHeightMm);
        DrawEnds(p, plot, "0", corner);
    }
}

// The last line of a page, kCoarseNote, when coarse; returns the height it takes.
int CoarseLine(PagePicture& p, bool coarse, const PageBox& box) {
    if (!coarse) return 0;
    p.Text(static_cast<float>(box.x),
           static_cast<float>(box.y + box.height - kLineHeight + kBaseline), PageInk::Dim,
           kCoarseNote);
    return kLineHeight;
}

// Cuts each text to the characters that fit within the box's width and leaves out one whose
// line does not fit within its height, so that a narrow or short panel shows what it can.
void FitTexts(PagePicture& p, const PageBox& box) {
    for (int i = 0; i < p.textCount; ++i) {
        PageText& t = p.texts[static_cast<std::size_t>(i)];
        const int room = static_cast<int>((box.x + box.width - t.x) / kCharWidth);
        // A text's y is its baseline, so the top of its line lies kBaseline above it.
        const bool fits =
            t.y - kBaseline >= box.y && t.y - kBaseline + kLineHeight <= box.y + box.height;
        if (!fits || room <= 0) {
            // Emptied rather than removed, so the count and the other texts' places stay as they
            // are.
            t.text[0] = '\0';
        } else if (room < kPageTextCapacity) {
            t.text[static_cast<std::size_t>(room)] = '\0';
        }
    }
}

void ComposeField(const FieldAnalysis& a, bool coarse, const PageBox& box, PagePicture& picture) {
    const float x = static_cast<float>(box.x);
    Text(picture, x, static_cast<float>(box.y + kBaseline), PageInk::Title, "field, %s",
         a.format.label);
    // Placed before the validity check, so the note also appears under a failure.
    const int note = CoarseLine(picture, coarse, box);
    if (!a.valid) {
        picture.Text(x, static_cast<float>(box.y + kLineHeight + kBaseline), PageInk::Text,
                     a.failure);
        return;
    }
    // Two rows of two plots under the title, the lower with the heights' ends under them.
    const int top = box.y + kLineHeight + 2;
    // A box 300 high without a note leaves 268, so each row gets 131 and each plot 114 after its
    // caption.
    const int room = box.height - kLineHeight - 2 - note - kLineHeight;  // title, note, ends
    const int rowHeight = (room - kGap) / 2;
    // Rows are equally high, so either all four plots are drawn or none.
    if (rowHeight - kLineHeight - 2 < kMinPlotHeight) return;
    const int cellWidth = (box.width - kGap) / 2;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            PageBox cell;
            cell.x = box.x + column * (cellWidth + kGap);
            cell.y = top + row * (rowHeight + kGap);
            cell.width = cellWidth;
            // The extra line is the one ComposeFieldPlot takes back for the labels of the heights.
            cell.height = rowHeight + (row == 1 ? kLineHeight : 0);
            ComposeFieldPlot(picture, a, 2 * row + column, cell, row == 1);
        }
    }
}

void ComposeMtf(const FieldAnalysis& a, bool diffraction, bool coarse, const PageBox& box,
                PagePicture& picture) {
    const float x = static_cast<float>(box.x);
    float baseline = static_cast<float>(box.y + kBaseline);
    if (diffraction) {
        Text(picture, x, baseline, PageInk::Title, "MTF %g/%g lp/mm x diffraction f/%.1f",
             a.lpmm[0], a.lpmm[1], a.workingFStop);
    } else {
        Text(picture, x, baseline, PageInk::Title, "MTF %g/%g lp/mm, geometric", a.lpmm[0],
             a.lpmm[1]);
    }
    const int note = CoarseLine(picture, coarse, box);
    baseline += kLineHeight;
    if (!a.valid) {
        picture.Text(x, baseline, PageInk::Text, a.failure);
        return;
    }
    // The legend: each frequency in its ink, then how the two orientations are drawn.
    char first[16], second[16];
    std::snprintf(first, sizeof first, "%g", a.lpmm[0]);
    std::snprintf(second, sizeof second, "%g", a.lpmm[1]);
    float at = x;
    picture.Text(at, baseline, PageInk::First, first);
    // One character more than the text, as a space: "10" moves the next word 27 pixels on.
    at += (std::strlen(first) + 1) * kCharWidth;
    picture.Text(at, baseline, PageInk::Second, second);
    at += (std::strlen(second) + 1) * kCharWidth;
    picture.Text(at, baseline, PageInk::Text,
                 a.colour ? "sag solid, mer dashed, F d C" : "sag solid, mer dashed");

    // The chart above, the through-focus curve below, with its caption and best focus.
    const int top = box.y + 2 * kLineHeight + 2;
    const int room = box.height - 2 * kLineHeight - 2 - note;
    // The four lines are the chart's end labels, the caption, the lower plot's end labels and the
    // best focus line. A box 400 high without a note has a room of 368, which gives the chart 181
    // and the lower plot 119.
    const int chartHeight = (room - 4 * kLineHeight - kGap) * 3 / 5;
    const int focusHeight = room - 4 * kLineHeight - kGap - 2 - chartHeight;
    if (chartHeight < kMinPlotHeight) return;
    // Diffraction only scales the curves: a factor of 1 leaves the geometric values as they are.
    const double factor[2] = {diffraction ? a.diffraction[0] : 1.0,
                              diffraction ? a.diffraction[1] : 1.0};
    Plot chart;
    chart.left = x + kLabelColumn * kCharWidth;
    chart.right = static_cast<float>(box.x + box.width);
    chart.top = static_cast<float>(top);
    chart.bottom = static_cast<float>(top + chartHeight);
    chart.x1 = a.samples.back().imageHeightMm > 0.0 ? a.samples.back().imageHeightMm : 1.0;
    DrawFrame(picture, chart, "1", "0");
    picture.Segment(chart.left, chart.Y(0.5), chart.right, chart.Y(0.5), PageInk::Dim);
    const auto& s = a.samples;
    auto height = [&](int k) { return s[k].imageHeightMm; };
    // The index f picks the frequency alike in the samples, the factors and the inks.
    for (int f = 0; f < 2; ++f) {
        const PageInk ink = f == 0 ? PageInk::First : PageInk::Second;
        DrawCurve(
            picture, chart, kFieldHeights, height,
            [&](int k) { return s[k].sagittal[f] * factor[f]; }, ink, false);
        DrawCurve(
            picture, chart, kFieldHeights, height,
            [&](int k) { return s[k].meridional[f] * factor[f]; }, ink, true);
    }
    char corner[16];
    std::snprintf(corner, sizeof corner, "%.1fmm", chart.x1);
    DrawEnds(picture, chart, "0", corner);

    const ThroughFocus& t = a.throughFocus;
    const int captionTop = top + chartHeight + kLineHeight + kGap;
    Text(picture, x, static_cast<float>(captionTop + kBaseline), PageInk::Text,
         "through focus %g lp/mm at %.1fmm", t.lpmm, t.imageHeightMm);
    // The lower plot gets the smaller share, so it is the first to go as the box shrinks; its
    // caption has already been placed.
    if (focusHeight < kMinPlotHeight) return;
    Plot focus;
    focus.left = chart.left;
    focus.right = chart.right;
    focus.top = static_cast<float>(captionTop + kLineHeight + 2);
    focus.bottom = focus.top + static_cast<float>(focusHeight);
    focus.x0 = -kThroughFocusRangeMm;
    focus.x1 = kThroughFocusRangeMm;
    DrawFrame(picture, focus, "1", "0");
    // The range is symmetric, so the film's position falls in the middle of the box.
    picture.Segment(focus.X(0.0), focus.top, focus.X(0.0), focus.bottom, PageInk::Axis);
    const float endsBaseline = focus.bottom + kBaseline;
    // These labels are fixed words, not made from kThroughFocusRangeMm, and must be changed along
    // with it.
    DrawEnds(picture, focus, "-0.2", "+0.2mm");
    const float bestBaseline = endsBaseline + kLineHeight;
    // The frame and its labels stay; only the curves and the marker are left out.
    if (!t.valid) {
        picture.Text(x, bestBaseline, PageInk::Text, "best focus --  (no light)");
        return;
    }
    auto shift = [&](int k) { return t.shiftMm[k]; };
    // Uses the ink and the factor of the second frequency, to match its curves in the chart above.
    DrawCurve(
        picture, focus, kThroughFocusSteps, shift, [&](int k) { return t.sagittal[k] * factor[1]; },
        PageInk::Second, false);
    DrawCurve(
        picture, focus, kThroughFocusSteps, shift,
        [&](int k) { return t.meridional[k] * factor[1]; }, PageInk::Second, true);
    // A shift that is not finite has no place on the axis, so words replace the marker.
    if (std::isfinite(t.bestFocusShiftMm)) {
        const float bx = focus.X(t.bestFocusShiftMm);
        picture.Segment(bx, focus.top, bx, focus.bottom, PageInk::Marker);
        Text(picture, x, bestBaseline, PageInk::Marker, "best focus %+.3fmm", t.bestFocusShiftMm);
    } else {
        picture.Text(x, bestBaseline, PageInk::Marker, "best focus beyond the range");
    }
}

}  // namespace

void ComposeFieldPage(const FieldAnalysis& a, bool coarse, const PageBox& box,
                      PagePicture& picture) {
    picture.Clear();
    ComposeField(a, coarse, box, picture);
    FitTexts(picture, box);
}

void ComposeMtfPage(const FieldAnalysis& a, bool diffraction, bool coarse, const PageBox& box,
                    PagePicture& picture) {
    picture.Clear();
    ComposeMtf(a, diffraction, coarse, box, picture);
    // In a box 180 pixels wide 20 characters fit, so the title "MTF 10/30 lp/mm, geometric" is cut
    // to "MTF 10/30 lp/mm, geo".
    FitTexts(picture, box);
}
