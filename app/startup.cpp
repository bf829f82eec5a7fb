/*
 * Readies the lens and view without GL, then opens the window. PrepareViewer expects lensSystem to
 * be loaded already; OpenViewerWindow creates the GL context, registers the callbacks and sets the
 * GL state. Frames come once the caller enters glutMainLoop.
 */
#include "app/startup.h"

#include <GL/freeglut.h>

#include <cstdio>

#include "app/display.h"
#include "app/input.h"
#include "app/leak_check.h"
#include "app/shift_tab.h"
#include "app/viewer_state.h"
#include "paraxial/lens_preparation.h"

bool PrepareViewer() {
    viewer.scale = InitialScale(viewer.windowHeight, lensSystem.MaxAperture());
    viewer.startScale = viewer.scale;
    const PreparationResult result = PrepareLens(lensSystem, viewer.focusDistance);
    if (result != PreparationResult::Ready) {
        std::fputs(PreparationMessage(result), stdout);
        return false;
    }
    // Must follow PrepareLens, whose focusing settles imageZ.
    viewer.rayOrigin = Point(0.0f, 0.0f, lensSystem.imageZ);
    return true;
}

void OpenViewerWindow(int& argc, char** argv) {
    glutInit(&argc, argv);
    CheckLeaksBeforeGlutExit();
    glutInitDisplayMode(GLUT_DOUBLE);
    glutInitWindowSize(viewer.windowWidth, viewer.windowHeight);
    glutCreateWindow("kavoptic");
    DeliverShiftTabAsTab();

    glutDisplayFunc(Display);
    glutMotionFunc(Motion);
    glutMouseFunc(Mouse);
    glutKeyboardFunc(Keyboard);
    glutReshapeFunc(Reshape);
    glutIdleFunc(nullptr);  // frames are drawn only when asked for

    SetInitialGLState();
}

// Needs a current context, so it runs after glutCreateWindow; leaves the projection matrix
// selected.
void SetInitialGLState() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glClearColor(0.05f, 0.05f, 0.15f, 1.0f);
}
