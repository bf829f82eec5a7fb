#include "app/display.h"

#include <GL/freeglut.h>

#include <cstdio>

#include "app/analysis_panel.h"
#include "app/gl_canvas.h"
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

void Display() {
    glClear(GL_COLOR_BUFFER_BIT);
    const FrameView view = viewer.View();
    {
        GlCanvas canvas(&view);
        DrawFrame(lensSystem, view, canvas);
    }
    DrawAnalysisPanel();  // draws nothing while hidden
    FlushText();          // all text is on the picture before it is saved or shown
    SetViewProjection();  // frames end with the world projection in force, as they begin
    if (viewer.pngRequested) {
        viewer.pngRequested = false;
        SaveFrameAsPng();
    }
    glutSwapBuffers();
}
