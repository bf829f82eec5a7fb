/*
 * Draws one viewer frame onto whichever Canvas it is given. DrawFrame first refreshes the lens's
 * cardinal points and colour state, because the fans, marks and status lines read those results,
 * then paints from back to front. Lines and dots go to the canvas in world coordinates, while
 * bars, labels and status text are placed in window pixels. Filled rectangles count y down from
 * the top edge and text counts it up from the bottom, so the help overlay converts between the
 * two.
 */
#include "view/frame_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dispersion/colour_lenses.h"
#include "view/colour_panel_text.h"
#include "view/fan_drawing.h"
#include "view/key_help.h"
#include "view/label_layout.h"
#include "view/lens_cross_section.h"

namespace {

constexpr int kFanRays = 24;
constexpr int kBarHeight = 25;

void DrawAxes(const FrameView& view, Canvas& canvas) {
    const float w = static_cast<float>(view.width);
    const float h = static_cast<float>(view.height);
    canvas.SetColor(0.25f, 0.25f, 0.25f);
    canvas.SetLineWidth(2.0f);
    // Subtracting the pan cancels the one added by the world-to-window mapping, so panning along z
    // does not move the ends. At width 770 and scale 1 they land on window x 770 and 0.
    canvas.Segment(-w - view.panX, 0.0f, w - view.panX, 0.0f);
    canvas.Segment(0.0f, -h - view.panY, 0.0f, h - view.panY);
    canvas.SetLineWidth(1.0f);
}

// The bars along the top and bottom edges, 25 pixels high.
void DrawBars(const FrameView& view, Canvas& canvas) {
    const int w = view.width;
    const int h = view.height;
    canvas.SetColor(0.25f, 0.25f, 0.25f);
    canvas.FillRect(0, 0, w, kBarHeight);
    // The corners come bottom first: at height 480 this spans y 480 to 455, so a canvas has to
    // accept corners in either order.
    canvas.FillRect(0, h, w, h - kBarHeight);
}

void DrawStatusLines(const LensSystem& lens, const FrameView& view, Canvas& canvas) {
    const LensElement* stop = lens.ApertureStop();
    const double stopAperture = stop != nullptr ? stop->aperture : NAN;
    char text[256];  // longer text is cut to fit
    canvas.SetColor(1.0f, 1.0f, 1.0f);
    const bool colourReady = view.colour != nullptr && view.colour->Ready();
    const char* colourPart = colourReady ? " | colour F d C" : "";
    std::snprintf(text, sizeof text,
                  "fstop %1.1f (aperture %1.1fmm) | object %1.1fmm | image %1.1fmm | mode: %s%s",
                  static_cast<double>(lens.fStop), stopAperture,
                  static_cast<double>(lens.objectDistance), static_cast<double>(lens.imageZ),
                  TraceModeLabel(view.traceMode), colourPart);
    // The colour part comes at the end of a line that nearly fills the window: where the whole
    // line does not fit, the stop's diameter makes room for it.
    if (colourReady && 9 + 9 * static_cast<long>(std::strlen(text)) > view.width) {
        // The test counts a 9-pixel margin and 9 pixels per character: at width 770, 84 characters
        // need 765 and stay, 85 need 774 and take this shorter form.
        std::snprintf(text, sizeof text,
                      "fstop %1.1f | object %1.1fmm | image %1.1fmm | mode: %s%s",
                      static_cast<double>(lens.fStop), static_cast<double>(lens.objectDistance),
                      static_cast<double>(lens.imageZ), TraceModeLabel(view.traceMode), colourPart);
    }
    canvas.StatusText(9, view.height - 16, text);
    // The bottom line shows one thing at a time: a notice comes first, then the colour failure
    // text, then the cardinal points.
    if (view.notice.empty() && view.colour != nullptr && !colourReady) {
        ColourFailureText(*view.colour, text, sizeof text);
    } else if (view.notice.empty()) {
        // The pupil's y is its half-height, as the cross-section draws it, so it is doubled to
        // show a diameter.
        std::snprintf(
            text, sizeof text,
            "F %1.1fmm | F' %1.1fmm | P %1.1fmm | P' %1.1fmm | exit pupil (%1.1fmm, %1.1fmm)",
            static_cast<double>(lens.frontFocalZ), static_cast<double>(lens.rearFocalZ),
            static_cast<double>(lens.frontPrincipalZ), static_cast<double>(lens.rearPrincipalZ),
            static_cast<double>(lens.exitPupil.z), 2.0 * static_cast<double>(lens.exitPupil.y));
    } else {
        // Copied through %s so that a percent sign in the notice is printed, not read as a format.
        std::snprintf(text, sizeof text, "%s", view.notice.c_str());
    }
    canvas.StatusText(9, 8, text);
}

}  // namespace

std::array<PlacedText, 4> AxisLabels(const FrameView& view) {
    // Placed in a space of two units per pixel from the window's centre, y downward: "+z" and
    // "-z" 4 pixels above the optical axis near the left and right edges, "+y" and "-y" on the
    // vertical axis near the top and bottom.
    const float w = static_cast<float>(view.width);
    const float h = static_cast<float>(view.height);
    const float axisY = -view.scale * view.panY - 8.0f;
    const float axisX = -view.scale * view.panX;
    const auto at = [&](const char* text, float x, float y) {
        // Example for a 770 by 480 window without pan: "+z" lands at (7.5, 244) and "+y" at (385,
        // 442.5), whose 12-pixel ascent ends just under the top bar at 455.
        return PlacedText{text, (x + w) / 2.0f, (h - y) / 2.0f};
    };
    return {at("+z", 15.0f - w, axisY), at("-z", w - 50.0f, axisY), at("+y", axisX, 75.0f - h),
            at("-y", axisX, h - 65.0f)};
}

void DrawMarkLabels(const LensSystem& lens, const FrameView& view, Canvas& canvas) {
    const std::array<MarkLabel, kMarkCount> marks = MarkLabels(lens);
    std::array<PlacedText, kMarkCount> placed;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const MarkLabel& m = marks[i];
        placed[i] = {m.text, WindowX(view, m.z), WindowY(view, m.y) - kMarkLabelDrop};
    }
    const std::array<PlacedText, 4> fixed = AxisLabels(view);
    // The axis labels count as obstacles although they are drawn later. Marks are placed in array
    // order, so on a clash the earlier mark keeps its place and the later one moves down 15 pixels
    // at a time.
    LayOutLabels(placed.data(), placed.size(), fixed.data(), fixed.size(), view.width, view.height);
    for (std::size_t i = 0; i < marks.size(); ++i) {
        canvas.SetColor(marks[i].r, marks[i].g, marks[i].b);
        canvas.Label(placed[i].x, placed[i].y, placed[i].text.c_str());
    }
}

void DrawHelpOverlay(const FrameView& view, Canvas& canvas) {
    const std::vector<HelpLine>& lines = HelpLines();
    std::size_t longest = 0;
    for (const HelpLine& line : lines) longest = std::max(longest, std::strlen(line.text));
    const int padding = 12;
    const int lineHeight = 16;
    const int boxWidth = static_cast<int>(longest) * 9 + 2 * padding;
    const int boxHeight = static_cast<int>(lines.size()) * lineHeight + 2 * padding;
    const int left = (view.width - boxWidth) / 2;
    const int top = (view.height - boxHeight) / 2;
    canvas.SetColor(0.5f, 0.5f, 0.6f);  // a thin light frame around a dark panel
    canvas.FillRect(left - 1, top - 1, left + boxWidth + 1, top + boxHeight + 1);
    canvas.SetColor(0.1f, 0.1f, 0.22f);
    canvas.FillRect(left, top, left + boxWidth, top + boxHeight);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].heading) {
            canvas.SetColor(0.0f, 1.0f, 1.0f);
        } else {
            canvas.SetColor(1.0f, 1.0f, 1.0f);
        }
        // With 22 help lines the box is 22 * 16 + 24 = 376 high, so at height 480 its top is 52.
        // The first baseline is then 76 from the top edge, which Label receives as 480 - 76 = 404
        // from the bottom.
        const int baseline = top + padding + static_cast<int>(i + 1) * lineHeight - 4;
        canvas.Label(static_cast<float>(left + padding), static_cast<float>(view.height - baseline),
                     lines[i].text);
    }
}

void DrawFrame(LensSystem& lens, const FrameView& view, Canvas& canvas) {
    DrawAxes(view, canvas);

    // The call needs two paths to trace into, but nothing here draws them.
    RayPath imageSidePath = RayPath::Discarding();
    RayPath objectSidePath = RayPath::Discarding();
    lens.ComputeCardinalPoints(imageSidePath, objectSidePath);

    Point fanEnd(0.0f, 0.0f, 0.0f);
    const bool thick = view.traceMode == TraceMode::ThickLens;
    // Colour: the lens at F, d and C follows every change of the lens (and only then is readied
    // again); a lens whose glasses are not all known shows the d-line fan alone.
    const bool colourReady = view.colour != nullptr && view.colour->Update(lens);
    // The colour update above runs even with the rays hidden, because the status lines ask Ready()
    // about the same state.
    if (view.showRays) {
        if (colourReady) {
            DrawColourFans(lens, *view.colour, thick, kFanRays, view.rayOrigin, fanEnd, canvas);
        } else if (view.colour != nullptr) {
            DrawFanToward(lens, lens.exitPupil, thick, kFanRays, view.rayOrigin,
                          kColourFanColours[1], fanEnd, canvas);
        } else if (thick) {
            DrawThickLensFan(lens, kFanRays, view.rayOrigin, fanEnd, canvas);
        } else {
            DrawPreciseFan(lens, kFanRays, view.rayOrigin, canvas);
        }
    }
    DrawLensLines(lens, canvas, view.arcSegments);
    if (view.showRays) {
        canvas.SetColor(1.0f, 1.0f, 0.0f);
        if (thick) canvas.Dot(fanEnd.z, fanEnd.y, 3.0f);
        canvas.Dot(view.rayOrigin.z, view.rayOrigin.y, 3.0f);
    }
    canvas.SetLineWidth(1.0f);

    // Below one segment DrawLensLines draws no marks, so their labels are left out as well.
    if (view.arcSegments >= 1) DrawMarkLabels(lens, view, canvas);
    // The bars cover lens lines and mark labels that reach the edges, so the status text drawn
    // later has a plain background.
    DrawBars(view, canvas);
    canvas.SetColor(0.0f, 1.0f, 1.0f);
    for (const PlacedText& label : AxisLabels(view)) {
        canvas.Label(label.x, label.y, label.text.c_str());
    }
    DrawStatusLines(lens, view, canvas);

    if (view.showHelp) DrawHelpOverlay(view, canvas);
}
