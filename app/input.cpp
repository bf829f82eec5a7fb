#include "app/input.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/analysis_panel.h"
#include "app/viewer_state.h"
#include "view/export_file.h"
#include "view/svg_canvas.h"
#include "view/view_framing.h"

namespace {

constexpr unsigned char kEscape = 27;
constexpr unsigned char kTab = 9;
constexpr float kFStopStep = 0.1f;

void StepFStop(float delta) {
    if (lensSystem.SetFStop(lensSystem.fStop + delta)) lensSystem.ComputeExitPupil();
}

// The view for f in the part of the window the analysis panel leaves free, when it is shown:
// beside it or below it, whichever takes in the object plane too, or else shows the picture
// larger.
ViewPlacement FrameBesideThePanel(const PixelArea& panel) {
    const int w = viewer.windowWidth;
    const int h = viewer.windowHeight;
    const PixelArea whole = BetweenTheBars(w, h);
    const PixelArea beside{panel.x1, whole.y0, whole.x1, whole.y1};
    const PixelArea below{whole.x0, panel.y1, whole.x1, whole.y1};
    const ViewPlacement right = FrameLensIn(lensSystem, viewer.rayOrigin, w, h, beside);
    const ViewPlacement under = FrameLensIn(lensSystem, viewer.rayOrigin, w, h, below);
    if (under.objectPlane != right.objectPlane) return under.objectPlane ? under : right;
    return under.scale > right.scale ? under : right;
}

// f: the lens, the image plane with the ray origin and, when it fits, the object plane in view
// (and clear of the analysis panel); f again: the start-up view.
void ToggleFraming() {
    if (viewer.framed) {
        viewer.scale = viewer.startScale;
        viewer.panX = 0.0f;
        viewer.panY = 0.0f;
        viewer.framed = false;
        return;
    }
    const PixelArea panel = AnalysisPanelArea(viewer.windowWidth, viewer.windowHeight);
    const ViewPlacement p =
        panel.x1 > panel.x0
            ? FrameBesideThePanel(panel)
            : FrameLens(lensSystem, viewer.rayOrigin, viewer.windowWidth, viewer.windowHeight);
    viewer.scale = p.scale;
    viewer.panX = p.panX;
    viewer.panY = p.panY;
    viewer.framed = true;
}

// s: the view as shown, as an SVG in the working directory.
void SaveSvg() {
    const FrameView view = viewer.View();
    const std::string svg = FrameSvg(lensSystem, view);
    std::string name;  // or the reason it could not be saved
    if (WriteNumberedFile(ExportStem(viewer.lensPath), ".svg", svg, name)) {
        viewer.notice = "saved ./" + name;
    } else {
        viewer.notice = "could not save an SVG: " + name;
    }
}

}  // namespace

void Keyboard(unsigned char key, int, int) {
    KeyPressed(key, key == kTab ? glutGetModifiers() : 0);
}

void KeyPressed(unsigned char key, int modifiers) {
    if (viewer.showHelp) {  // the key only hides the help
        viewer.showHelp = false;
        glutPostRedisplay();
        return;
    }
    // The notice of the last saved picture stays until the next change; saving again keeps the
    // picture as shown, notice and all.
    if (key != 'p' && key != 's') viewer.notice.clear();
    switch (key) {
        case kEscape:
            std::exit(0);
        case 'r':
            viewer.rayOrigin = Point(0.0f, 0.0f, lensSystem.imageZ);
            break;
        case 'd':
            viewer.showRays = !viewer.showRays;
            break;
        case 'm':
            viewer.traceMode =
                viewer.traceMode == TraceMode::Precise ? TraceMode::ThickLens : TraceMode::Precise;
            break;
        case 'c':
            viewer.colour = !viewer.colour;
            break;
        case '=':
            StepFStop(kFStopStep);
            break;
        case '-':
            StepFStop(-kFStopStep);
            break;
        case 'a':
            ToggleAnalysisPanel();
            break;
        case kTab:  // Shift+Tab arrives as Tab with Shift held (app/shift_tab.h)
            StepAnalysisPage((modifiers & GLUT_ACTIVE_SHIFT) != 0 ? -1 : 1);
            break;
        case '<':
            StepMtfFrequencies(-1);
            break;
        case '>':
            StepMtfFrequencies(1);
            break;
        case 'k':
            ToggleMtfDiffraction();
            break;
        case '[':
            StepCircleOfConfusion(-1);
            break;
        case ']':
            StepCircleOfConfusion(1);
            break;
        case 'g':
            StepFilmFormat();
            break;
        case 'f':
            ToggleFraming();
            break;
        case 'h':
        case '?':
            viewer.showHelp = true;
            break;
        case 'p':
            ++viewer.pngRequests;  // written by the next frame, as drawn
            break;
        case 's':
            SaveSvg();
            break;
        default:
            break;
    }
    glutPostRedisplay();
}

void Mouse(int button, int state, int x, int y) {
    viewer.lastMouseX = x;
    viewer.lastMouseY = y;
    if (viewer.showHelp && state == GLUT_DOWN) {  // the click only hides the help
        viewer.showHelp = false;
        glutPostRedisplay();
        return;
    }
    viewer.notice.clear();
    // Only the three buttons have a held flag; wheel turns arrive as further buttons.
    if (button >= 0 && button < 3) {
        if (state == GLUT_DOWN) viewer.buttonHeld[button] = true;
        if (state == GLUT_UP) viewer.buttonHeld[button] = false;
    }
    glutPostRedisplay();
}

void Motion(int x, int y) {
    const float inv = 1.0f / viewer.scale;  // the zoom in force before this event
    const int dx = viewer.lastMouseX - x;
    const int dy = viewer.lastMouseY - y;
    viewer.notice.clear();

    if (viewer.buttonHeld[GLUT_LEFT_BUTTON]) {
        viewer.panX += 2.0f * static_cast<float>(dx) * inv;
        viewer.panY += 2.0f * static_cast<float>(dy) * inv;
    }
    if (viewer.buttonHeld[GLUT_MIDDLE_BUTTON]) {
        const float d = 4.0f * static_cast<float>(dx) * inv;
        if (lensSystem.Focus(viewer.focusDistance + d)) {
            viewer.focusDistance += d;
            viewer.rayOrigin.z = lensSystem.imageZ;
        }
        viewer.rayOrigin.y += static_cast<float>(dy) * inv;
    }
    if (viewer.buttonHeld[GLUT_RIGHT_BUTTON]) {
        const float candidate = viewer.scale + 3.0f * static_cast<float>(x - viewer.lastMouseX) /
                                                   static_cast<float>(viewer.windowWidth);
        // A window of zero width gives no finite step; the zoom then stays.
        if (std::isfinite(candidate) && candidate >= 1.0f) viewer.scale = candidate;
    }

    viewer.lastMouseX = x;
    viewer.lastMouseY = y;
    glutPostRedisplay();
}

void Reshape(int width, int height) {
    // GL draws nothing beyond its largest viewport, and the software driver crashes on windows
    // from 32705 pixels across: a window made larger is asked back to that size and drawn so.
    GLint largest[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
    if (largest[0] > 0 && largest[1] > 0 && (width > largest[0] || height > largest[1])) {
        width = std::min(width, largest[0]);
        height = std::min(height, largest[1]);
        glutReshapeWindow(width, height);
    }
    viewer.windowWidth = width;
    viewer.windowHeight = height;
    glViewport(0, 0, width, height);
}
