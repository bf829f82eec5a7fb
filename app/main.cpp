// kavoptic: an interactive viewer of camera lenses.
#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/display_check.h"
#include "app/startup.h"
#include "app/viewer_state.h"
#include "zmx/lens_opening.h"

namespace {

const char* const kBanner =
    "---------------------------------------------\n"
    "A simple realistic camera lens raytracer.\n"
    "kavoptic: exact and thick-lens ray tracing of photographic lenses.\n"
    "\n"
    "[Key controls]\n"
    "r: snap the ray origin to the axial point\n"
    "d: toggle display of traced rays\n"
    "m: toggle between exact and thick lens trace\n"
    "=: increase fstop\n"
    "-: decrease fstop\n"
    "\n[Mouse controls]\n"
    "left:   translate OpenGL camera in x and y\n"
    "middle: left-right changes camera focus\n"
    "        up-down moves point on image plane\n"
    "right:  zoom to scale size of camera lens (x)\n"
    "---------------------------------------------\n\n";

}  // namespace

// An argument as a shell takes it back: as it is when it holds only characters a shell leaves
// alone, else in single quotes.
std::string ShellWord(const std::string& word) {
    const bool plain = !word.empty() && word.find_first_not_of(
                                            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                            "0123456789_./=+,:@%-") == std::string::npos;
    if (plain) return word;
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

int main(int argc, char** argv) {
    // The command as it was typed, for the hint when there is no display: the program as the
    // user reached it (./build/app/kavoptic after make run), and every argument.
    std::string typed;
    for (int i = 0; i < argc; ++i) typed += (i > 0 ? " " : "") + ShellWord(argv[i]);
    std::vector<GlassOverride> glasses;
    std::string why;
    if (!TakeGlassOptions(argc, argv, glasses, why)) {
        std::printf("kavoptic: %s\n", why.c_str());
        return -1;
    }
    if (argc < 2) {
        std::fputs("Usage: kavoptic <lens file>\n", stdout);
        return -1;
    }
    std::fputs(kBanner, stdout);

    if (!LoadLensFile(lensSystem, argv[1], glasses, why)) {
        std::printf("Cannot open the lens file: %s.\n", argv[1]);
        // A file that cannot be converted, or a bad asphere line, says why on the line after.
        if (!why.empty()) std::printf("%s\n", why.c_str());
        return -1;
    }
    viewer.lensPath = argv[1];
    if (!PrepareViewer()) return -1;

    const std::string missing = MissingDisplay();
    if (!missing.empty()) {
        std::printf(
            "kavoptic needs an X display for its window (%s); without one, run it under "
            "xvfb-run: xvfb-run -a %s\n",
            missing.c_str(), typed.c_str());
        return 1;
    }

    OpenViewerWindow(argc, argv);
    std::fflush(stdout);  // the banner is in the log before the first frame
    glutMainLoop();
    return 0;
}
