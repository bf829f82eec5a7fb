/*
 * Defines the storage behind the shared viewer state and lens globals.
 */
#include "app/viewer_state.h"

ViewerState viewer;
LensSystem lensSystem;
