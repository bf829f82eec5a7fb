/*
 * Words for the status line; any mode but Precise reads as the thick lens.
 */
#include "view/trace_mode.h"

const char* TraceModeLabel(TraceMode mode) {
    return mode == TraceMode::Precise ? "precise" : "thick lens";
}
