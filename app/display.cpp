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

// Writes the back buffer, the frame just drawn, to `count` new PNGs (one per p pressed since
// the last frame) and says where they went, or why the first that failed could not be saved.
void SaveFrameAsPngs(int count) {
    std::string first;
    std::string name;
    for (int i = 0; i < count; ++i) {
        const bool saved = SaveNumberedFile(
            ExportStem(viewer.lensPath), ".png",
            [](std::FILE* file) {
                return WriteWindowPng(file, viewer.windowWidth, viewer.windowHeight);
            },
            name);
        if (!saved) {
            viewer.notice = "could not save a PNG: " + name;
            glutPostRedisplay();
            return;
        }
        if (i == 0) first = name;
    }
    viewer.notice = "saved ./" + first + (count > 1 ? " to ./" + name : "");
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
    if (viewer.pngRequests > 0) {
        const int count = viewer.pngRequests;
        viewer.pngRequests = 0;
        SaveFrameAsPngs(count);
    }
    glutSwapBuffers();
}
