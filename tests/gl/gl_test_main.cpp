// The main of every GL test process: one real GLUT window, opened once, in which the tests call
// the viewer's display and input callbacks directly (no main loop).
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include "app/leak_check.h"
#include "app/startup.h"
#include "app/viewer_state.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Test discovery lists the tests without a display; it must not need a window.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

    glutInit(&argc, argv);
    CheckLeaksBeforeGlutExit();
    glutInitDisplayMode(GLUT_DOUBLE);  // the viewer's own display mode
    glutInitWindowSize(viewer.windowWidth, viewer.windowHeight);
    glutCreateWindow("kavoptic");
    SetInitialGLState();

    const int result = RUN_ALL_TESTS();
    // Drawing still queued when the process exits can crash the software renderer in
    // freeglut's exit handler.
    glFinish();
    return result;
}
