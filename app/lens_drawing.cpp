// The lens cross-section in the current GL state: the drawing of view/lens_cross_section on the
// GL canvas, with the marks' labels at their unmoved places.
#include <GL/gl.h>

#include "app/gl_canvas.h"
#include "lens/lens_system.h"
#include "view/lens_cross_section.h"

void LensElement::DrawProfile(int segments) {
    GlCanvas canvas;
    DrawSurfaceProfile(*this, canvas, segments);
}

void LensSystem::Draw(int segments, float inv) {
    if (segments < 1) return;
    {
        GlCanvas canvas;
        DrawLensLines(*this, canvas, segments);
    }
    const float labelGap = 2.0f * kMarkLabelDrop * inv;  // 20 pixels at every zoom
    for (const MarkLabel& m : MarkLabels(*this)) {
        glColor3f(m.r, m.g, m.b);
        QueueTextAtRasterPosition(m.z, m.y - labelGap, m.text);
    }
    FlushText();
    glColor3f(1.0f, 0.0f, 1.0f);
}
