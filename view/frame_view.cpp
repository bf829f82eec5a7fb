/*
 * Maps world millimetres to window pixels: the window's centre shows the point (-panX, -panY).
 */
#include "view/frame_view.h"

float WindowX(const FrameView& view, float z) {
    return static_cast<float>(view.width) / 2.0f - view.scale / 2.0f * (z + view.panX);
}

float WindowY(const FrameView& view, float y) {
    return static_cast<float>(view.height) / 2.0f + view.scale / 2.0f * (y + view.panY);
}
