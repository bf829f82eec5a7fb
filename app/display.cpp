#include "app/display.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "app/analysis_panel.h"
#include "app/gl_canvas.h"
#include "app/gl_primitives.h"
#include "app/png_export.h"
#include "app/viewer_state.h"
#include "view/export_file.h"
#include "view/frame_drawing.h"

namespace {

// Writes the back buffer, the frame just drawn, to a new PNG and says where it went.
void SaveFrameAsPng() {
    std::string name;
    std::FILE* file = CreateNumberedFile(ExportStem(viewer.lensPath), ".png", name);
    if (file == nullptr) {
        viewer.notice = "could not save a PNG: " + name;
    } else if (WriteWindowPng(file, viewer.windowWidth, viewer.windowHeight)) {
        viewer.notice = "saved ./" + name;
    } else {
        std::remove(name.c_str());  // no half-written picture is left behind
        viewer.notice = "could not write " + name;
    }
    glutPostRedisplay();  // show the notice
}

}  // namespace

void SetViewProjection() { SetWorldProjection(viewer.View()); }

void DrawText(int x, int y, void* font, const char* format, ...) {
    char text[256];
    va_list values;
    va_start(values, format);
    std::vsnprintf(text, sizeof text, format, values);  // cuts the text to fit
    va_end(values);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Pixel coordinates: 0 to size - 1 across the window. A window one pixel wide or high would
    // make that range empty, which GL refuses (GL_INVALID_VALUE, projection left unset); its
    // one pixel column or row sits at 0 under a range of 1 just as well.
    gluOrtho2D(0, std::max(viewer.windowWidth - 1, 1), 0, std::max(viewer.windowHeight - 1, 1));
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glPushAttrib(GL_TEXTURE_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_COLOR_MATERIAL);
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DITHER);

    if (x >= 0 && y >= 0) glRasterPos2i(x, y);
    DrawCharacters(font, text);

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    glPopAttrib();
}

void Display() {
    glClear(GL_COLOR_BUFFER_BIT);
    const FrameView view = viewer.View();
    {
        GlCanvas canvas(&view);
        DrawFrame(lensSystem, view, canvas);
    }
    DrawAnalysisPanel();  // draws nothing while hidden
    SetViewProjection();  // frames end with the world projection in force, as they begin
    if (viewer.pngRequested) {
        viewer.pngRequested = false;
        SaveFrameAsPng();
    }
    glutSwapBuffers();
}
