#include "app/display.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "app/analysis_panel.h"
#include "app/gl_primitives.h"
#include "app/viewer_state.h"
#include "trace/ray_fan_drawing.h"

namespace {

constexpr int kFanRays = 24;
constexpr int kBarHeight = 25;

void DrawAxes() {
    const float w = static_cast<float>(viewer.windowWidth);
    const float h = static_cast<float>(viewer.windowHeight);
    glColor3f(0.25f, 0.25f, 0.25f);
    glLineWidth(2.0f);
    DrawSegment(-w - viewer.panX, 0.0f, w - viewer.panX, 0.0f);
    DrawSegment(0.0f, -h - viewer.panY, 0.0f, h - viewer.panY);
    glLineWidth(1.0f);
}

void DrawRayFan() {
    if (viewer.traceMode == TraceMode::Precise) {
        DrawPreciseRayFan(lensSystem, kFanRays, viewer.rayOrigin);
    } else {
        Point end(0.0f, 0.0f, 0.0f);
        DrawThickLensRayFan(lensSystem, kFanRays, viewer.rayOrigin, end);
        glColor3f(1.0f, 1.0f, 0.0f);
        DrawDot(end.z, end.y, 3.0f);
    }
    glColor3f(1.0f, 1.0f, 0.0f);
    DrawDot(viewer.rayOrigin.z, viewer.rayOrigin.y, 3.0f);
}

// Grey bars along the top and bottom edges, in window pixels with y downward.
void DrawBars() {
    const int w = viewer.windowWidth;
    const int h = viewer.windowHeight;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0, w, h, 0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColor3f(0.25f, 0.25f, 0.25f);
    glBegin(GL_QUADS);
    glVertex2i(0, 0);
    glVertex2i(0, kBarHeight);
    glVertex2i(w, kBarHeight);
    glVertex2i(w, 0);
    glEnd();
    glColor3f(0.25f, 0.25f, 0.25f);
    glBegin(GL_QUADS);
    glVertex2i(0, h);
    glVertex2i(0, h - kBarHeight);
    glVertex2i(w, h - kBarHeight);
    glVertex2i(w, h);
    glEnd();
}

// "+z", "-z" beside the optical axis at the left and right edges, "+y", "-y" on the vertical
// axis near the top and bottom, in label space (two units per pixel from the centre, y down).
void DrawAxisLabels() {
    const float w = static_cast<float>(viewer.windowWidth);
    const float h = static_cast<float>(viewer.windowHeight);
    const float axisY = -viewer.scale * viewer.panY - 8.0f;
    const float axisX = -viewer.scale * viewer.panX;
    glLoadIdentity();
    gluOrtho2D(-w, w, h, -h);
    glColor3f(0.0f, 1.0f, 1.0f);
    DrawLabel(15.0f - w, axisY, "+z");
    DrawLabel(w - 50.0f, axisY, "-z");
    DrawLabel(axisX, 75.0f - h, "+y");
    DrawLabel(axisX, h - 65.0f, "-y");
}

void DrawStatusLines() {
    const LensElement* stop = lensSystem.ApertureStop();
    const double stopAperture = stop != nullptr ? stop->aperture : NAN;
    glColor3f(1.0f, 1.0f, 1.0f);
    DrawText(9, viewer.windowHeight - 16, GLUT_BITMAP_9_BY_15,
             "fstop %1.1f (aperture %1.1fmm) | object %1.1fmm | image %1.1fmm | mode: %s",
             static_cast<double>(lensSystem.fStop), stopAperture,
             static_cast<double>(lensSystem.objectDistance),
             static_cast<double>(lensSystem.imageZ), TraceModeLabel(viewer.traceMode));
    DrawText(9, 8, GLUT_BITMAP_9_BY_15,
             "F %1.1fmm | F' %1.1fmm | P %1.1fmm | P' %1.1fmm | exit pupil (%1.1fmm, %1.1fmm)",
             static_cast<double>(lensSystem.frontFocalZ),
             static_cast<double>(lensSystem.rearFocalZ),
             static_cast<double>(lensSystem.frontPrincipalZ),
             static_cast<double>(lensSystem.rearPrincipalZ),
             static_cast<double>(lensSystem.exitPupil.z),
             2.0 * static_cast<double>(lensSystem.exitPupil.y));
}

}  // namespace

void SetViewProjection() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const float inv = 1.0f / viewer.scale;
    const float w = static_cast<float>(viewer.windowWidth);
    const float h = static_cast<float>(viewer.windowHeight);
    gluOrtho2D(w * inv, -w * inv, -h * inv, h * inv);
    glTranslated(viewer.panX, viewer.panY, 0.0);
}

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
    SetViewProjection();
    DrawAxes();

    const float inv = 1.0f / viewer.scale;
    // The last f-stop change left the rear group's values in the cardinal points. The traces'
    // points are not drawn: paths that keep none let a lens of any length draw without
    // allocating.
    RayPath imageSidePath = RayPath::Discarding();
    RayPath objectSidePath = RayPath::Discarding();
    lensSystem.ComputeCardinalPoints(imageSidePath, objectSidePath);

    if (viewer.showRays) DrawRayFan();
    lensSystem.Draw(viewer.arcSegments, inv);

    DrawBars();
    DrawAxisLabels();
    DrawStatusLines();

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();  // the bars' push
    DrawAnalysisPanel();  // draws nothing while hidden
    glutSwapBuffers();
}
