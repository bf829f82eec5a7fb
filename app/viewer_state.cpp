#include "app/viewer_state.h"

ViewerState viewer;
LensSystem lensSystem;

const char* TraceModeLabel(TraceMode mode) {
    return mode == TraceMode::Precise ? "precise" : "thick lens";
}
