#pragma once

// Where the analysis panel is drawn: window pixels with y down from the top edge, as the panel
// lays itself out. The panel is described once (view/analysis_page_drawing.h) and drawn by the
// viewer's GL window (app/analysis_panel.cpp); a recording canvas lets tests read it without a
// window.
class PanelCanvas {
public:
    virtual ~PanelCanvas() = default;

    // The colour of everything drawn next, RGB in 0 to 1.
    virtual void SetColor(float r, float g, float b) = 0;
    // A one-pixel line between two window points.
    virtual void Line(float x0, float y0, float x1, float y1) = 0;
    // A square dot of `size` pixels centred on a window point.
    virtual void Dot(float x, float y, float size) = 0;
    // A filled rectangle between window pixels (x0, y0) and (x1, y1).
    virtual void FillRect(int x0, int y0, int x1, int y1) = 0;
    // `length` characters of text in the 9-by-15 bitmap font, the first character's raster
    // position at (x, baseline).
    virtual void Text(int x, int baseline, const char* text, int length) = 0;
};
