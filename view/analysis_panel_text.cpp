#include "view/analysis_panel_text.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "view/line_writer.h"

namespace {

using PanelLine = LineWriter<kPanelLineCapacity>;

bool Finite(double value) { return std::isfinite(value); }

// "surface 3", or "the exit" for a ray that left the lens with no finite end.
void AddSurface(PanelLine& line, int row) {
    if (row == 0) {
        line.Add("the exit");
    } else {
        line.Add("surface %d", row);
    }
}

// "rays 24/24", or "rays 17/24, 5 blocked by surface 3, 2 by surface 1": every row that stops
// rays, the one that stops most first, then from the front.
void RaysLine(const ImageAnalysis& a, PanelLine& line) {
    int rows[kAnalysisRays];
    int counts[kAnalysisRays];
    int distinct = 0;
    for (const AnalysisRay& ray : a.fan) {
        if (ray.passed) continue;
        int i = 0;
        while (i < distinct && rows[i] != ray.blockedBy) ++i;
        if (i == distinct) {
            rows[distinct] = ray.blockedBy;
            counts[distinct++] = 0;
        }
        ++counts[i];
    }
    for (int i = 1; i < distinct; ++i) {
        for (int j = i; j > 0 && (counts[j] > counts[j - 1] ||
                                  (counts[j] == counts[j - 1] && rows[j] < rows[j - 1]));
             --j) {
            std::swap(counts[j], counts[j - 1]);
            std::swap(rows[j], rows[j - 1]);
        }
    }
    line.Add("rays %d/%d", a.raysPassed, kAnalysisRays);
    for (int i = 0; i < distinct; ++i) {
        line.Add(i == 0 ? ", %d blocked by " : ", %d by ", counts[i]);
        AddSurface(line, rows[i]);
    }
}

// The angle of view on the analysis's format, or why the corner is out of reach and how far
// the lens does cover.
void AngleOfViewLine(const ImageAnalysis& a, PanelLine& line) {
    const char* format = a.format.label;
    if (!a.cornerClipped) {
        if (Finite(a.angleOfViewDeg)) {
            line.Add("angle of view %.1fdeg (%s)", static_cast<double>(a.angleOfViewDeg), format);
        } else {
            line.Add("angle of view -- (%s)", format);
        }
        return;
    }
    line.Add("angle of view -- (%s corner ", format);
    if (a.angleOfViewClippedBy > 0) {
        line.Add("clipped by surface %d", a.angleOfViewClippedBy);
    } else {
        line.Add("beyond the field");
    }
    if (Finite(a.coveredImageHeightMm) && Finite(a.coveredAngleDeg)) {
        line.Add("; covers %.1fmm, %.1fdeg", static_cast<double>(a.coveredImageHeightMm),
                 static_cast<double>(a.coveredAngleDeg));
    }
    line.Add(")");
}

}  // namespace

void ComposePanelText(const ImageAnalysis& a, TraceMode mode, PanelText& text) {
    int n = 0;
    PanelLine title(text.lines[n++]);
    title.Add("%s", mode == TraceMode::Precise ? "ray aberration, exact trace"
                                               : "exact trace (the model has none)");

    // The reason a value cannot be had is given once, where it first shows: the analysis's
    // failure on the first line (or, when every ray is stopped, on the blur's).
    PanelLine rays(text.lines[n++]);
    if (a.hasFan) {
        RaysLine(a, rays);
    } else {
        rays.Add("%s: no fan", AnalysisFailureText(a.failure));
    }

    PanelLine blur(text.lines[n++]);
    if (a.raysPassed > 0) {
        blur.Add("RMS %.1fum  blur %.1fum", static_cast<double>(a.rmsBlurUm),
                 static_cast<double>(a.blurDiameterUm));
    } else if (a.hasFan) {
        blur.Add("RMS --  (%s)", AnalysisFailureText(AnalysisFailure::NoRayReachesFilm));
    } else {
        blur.Add("RMS --");
    }

    PanelLine focus(text.lines[n++]);
    if (Finite(a.bestFocusShiftMm)) {
        focus.Add("best focus %+.3fmm", static_cast<double>(a.bestFocusShiftMm));
    } else if (a.raysPassed == 1) {
        focus.Add("best focus --  (one ray only)");
    } else if (a.raysPassed > 1) {
        focus.Add("best focus --  (the rays leave parallel)");
    } else {
        focus.Add("best focus --");
    }

    PanelLine magnification(text.lines[n++]);
    const double m = a.magnification;
    if (Finite(m)) {
        magnification.Add("magnification %.4f (1:", m);
        if (Finite(1.0 / std::fabs(m))) {
            magnification.Add("%.1f)", 1.0 / std::fabs(m));
        } else {
            magnification.Add("--)");
        }
    } else {
        magnification.Add("magnification --  (no focal points)");
    }

    // The beam's numbers are missing for the analysis's failure, said above, or, with light on
    // the film, for want of an exit pupil in front of it.
    PanelLine working(text.lines[n++]);
    const bool beamReasonGiven = !a.valid;
    if (Finite(a.workingFStop)) {
        working.Add("working f/%.2f", static_cast<double>(a.workingFStop));
    } else {
        working.Add(beamReasonGiven ? "working f/--" : "working f/--  (no exit pupil)");
    }
    if (a.fieldClippedBy > 0) {
        working.Add("  field clipped by surface %d", a.fieldClippedBy);
    } else if (Finite(a.fieldAngleDeg)) {
        working.Add("  field %.1fdeg", static_cast<double>(a.fieldAngleDeg));
    } else {
        working.Add("  field --");
    }

    PanelLine view(text.lines[n++]);
    AngleOfViewLine(a, view);

    PanelLine dof(text.lines[n++]);
    dof.Add("DOF c=%.3f: ", static_cast<double>(a.cocMm));
    const bool farInfinite = std::isinf(a.farLimitMm) && a.farLimitMm > 0.0f;
    if (Finite(a.nearLimitMm) && (farInfinite || Finite(a.farLimitMm))) {
        dof.Add("%.1f to ", static_cast<double>(a.nearLimitMm));
        if (farInfinite) {
            dof.Add("infinity");
        } else {
            dof.Add("%.1fmm", static_cast<double>(a.farLimitMm));
        }
    } else {
        dof.Add(beamReasonGiven || !Finite(a.workingFStop) ? "--"
                                                           : "--  (the film is not behind the "
                                                             "exit pupil)");
    }

    // Beyond 10 m in metres.
    PanelLine hyperfocal(text.lines[n++]);
    const double h = a.hyperfocalMm;
    if (!Finite(h)) {
        hyperfocal.Add("hyperfocal --");
    } else if (std::fabs(h) > 10000.0) {
        hyperfocal.Add("hyperfocal %.1fm", h / 1000.0);
    } else {
        hyperfocal.Add("hyperfocal %.1fmm", h);
    }
}
