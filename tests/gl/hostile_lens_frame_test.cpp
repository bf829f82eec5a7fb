// The first frame of every hostile lens file that the viewer accepts, drawn in the real GL
// context: no coordinate handed to GL is infinite or not a number, in either trace mode, with
// the analysis panel hidden and shown.
//
// Two views of the same frame. GL feedback returns each primitive after the transformation to
// window coordinates, and every number in it must be finite. But a non-finite input vertex need
// not come back as a non-finite one: llvmpipe drops a line with a not-a-number or infinite end
// altogether, and nothing in the feedback tells that from a line drawn off screen. So the test
// also records the arguments of every GL call of the viewer that takes coordinates, sizes or
// colours, by defining those entry points in this executable (they take precedence over
// libGL's) and passing each call on to the real one.
#include <GL/freeglut.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "app/analysis_panel.h"
#include "app/display.h"
#include "app/viewer_state.h"
#include "tests/gl/gl_capture.h"
#include "tests/support/hostile_lenses.h"

namespace {

// What the recording entry points saw since the last Reset.
struct GlArguments {
    int calls = 0;
    int nonFinite = 0;
    std::string firstNonFinite;

    void Reset() { *this = GlArguments{}; }

    void Check(const char* function, std::initializer_list<double> values) {
        ++calls;
        for (const double v : values) {
            if (std::isfinite(v)) continue;
            if (nonFinite++ == 0) {
                firstNonFinite = function;
                for (const double w : values) firstNonFinite += " " + std::to_string(w);
            }
            return;
        }
    }
};

GlArguments recorded;

template <typename Function>
Function Real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// The viewer's GL calls that carry numbers (all of app/ and the ray fans), recorded and passed
// on. glVertex2i, glRasterPos2i and glViewport take integers; gluOrtho2D takes the window size
// and the zoom, which the test checks itself.
extern "C" {
void glVertex2f(GLfloat x, GLfloat y) {
    static const auto real = Real<void (*)(GLfloat, GLfloat)>("glVertex2f");
    recorded.Check("glVertex2f", {x, y});
    real(x, y);
}
void glRasterPos2f(GLfloat x, GLfloat y) {
    static const auto real = Real<void (*)(GLfloat, GLfloat)>("glRasterPos2f");
    recorded.Check("glRasterPos2f", {x, y});
    real(x, y);
}
void glColor3f(GLfloat r, GLfloat g, GLfloat b) {
    static const auto real = Real<void (*)(GLfloat, GLfloat, GLfloat)>("glColor3f");
    recorded.Check("glColor3f", {r, g, b});
    real(r, g, b);
}
void glLineWidth(GLfloat width) {
    static const auto real = Real<void (*)(GLfloat)>("glLineWidth");
    recorded.Check("glLineWidth", {width});
    real(width);
}
void glPointSize(GLfloat size) {
    static const auto real = Real<void (*)(GLfloat)>("glPointSize");
    recorded.Check("glPointSize", {size});
    real(size);
}
void glTranslated(GLdouble x, GLdouble y, GLdouble z) {
    static const auto real = Real<void (*)(GLdouble, GLdouble, GLdouble)>("glTranslated");
    recorded.Check("glTranslated", {x, y, z});
    real(x, y, z);
}
}

namespace {

using hostile::HostileLens;
using hostile::Outcome;

// Lenses with more elements than this are drawn without feedback: a million surface profiles
// would need gigabytes of feedback buffer. The recorded arguments still cover every vertex.
constexpr std::size_t kFeedbackElementLimit = 10000;

// The first item of the capture with a coordinate or colour that is not finite, or "".
std::string FirstNonFiniteItem(const Capture& capture) {
    for (std::size_t i = 0; i < capture.items.size(); ++i) {
        for (const CapturedVertex& v : capture.items[i].vertices) {
            for (const float value : {v.x, v.y, v.r, v.g, v.b, v.a}) {
                if (!std::isfinite(value)) {
                    return "item " + std::to_string(i) + " at (" + std::to_string(v.x) + ", " +
                           std::to_string(v.y) + ")";
                }
            }
        }
    }
    return "";
}

std::vector<HostileLens> AcceptedCases() {
    std::vector<HostileLens> accepted;
    for (const HostileLens& lens : hostile::Cases()) {
        if (lens.outcome == Outcome::Starts) accepted.push_back(lens);
    }
    return accepted;
}

// The second status line as the frame formats it, printf rules for "inf" and "nan" included.
std::string BottomStatusLine() {
    char text[256];
    std::snprintf(text, sizeof text,
                  "F %1.1fmm | F' %1.1fmm | P %1.1fmm | P' %1.1fmm | exit pupil (%1.1fmm, %1.1fmm)",
                  lensSystem.frontFocalZ, lensSystem.rearFocalZ, lensSystem.frontPrincipalZ,
                  lensSystem.rearPrincipalZ, lensSystem.exitPupil.z, 2.0 * lensSystem.exitPupil.y);
    return text;
}

class HostileLensFrame : public testing::TestWithParam<HostileLens> {};

TEST_P(HostileLensFrame, HandsGlOnlyFiniteNumbersInBothTraceModes) {
    const hostile::HostileLensFile file(GetParam());
    std::string failure;
    ASSERT_TRUE(LoadAndPrepareLens(file.path(), &failure)) << failure;
    const bool feedback = lensSystem.elements.size() <= kFeedbackElementLimit;

    for (const bool panel : {false, true})
        for (const TraceMode mode : {TraceMode::Precise, TraceMode::ThickLens}) {
            SCOPED_TRACE(TraceModeLabel(mode));
            SCOPED_TRACE(panel ? "analysis panel shown" : "analysis panel hidden");
            viewer.traceMode = mode;
            analysisPanel.visible = panel;
            const int modelviewDepth = ModelviewStackDepth();
            const int projectionDepth = ProjectionStackDepth();

            recorded.Reset();
            Capture capture;
            if (feedback) {
                capture = CaptureDisplay();
            } else {
                Display();
            }
            EXPECT_GT(recorded.calls, 0) << "the recording entry points were not called";
            EXPECT_TRUE(std::isfinite(viewer.scale) && viewer.scale >= 1.0f) << viewer.scale;
            EXPECT_EQ(recorded.nonFinite, 0) << "first: " << recorded.firstNonFinite;
            EXPECT_EQ(ModelviewStackDepth(), modelviewDepth);
            EXPECT_EQ(ProjectionStackDepth(), projectionDepth);
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            if (!feedback) continue;

            ASSERT_FALSE(capture.overflowed);
            EXPECT_EQ(FirstNonFiniteItem(capture), "");
            // The frame is whole: both bars (and the panel's backing), and the second status line
            // with every number in it, however degenerate, as printf writes it.
            EXPECT_EQ(capture.Polygons().size(), panel ? 6u : 4u);
            bool bottomLineFound = false;
            for (const CapturedText& text : TextRuns(capture)) {
                if (std::fabs(text.x - 9.0f) < 1.0f && std::fabs(text.y - 8.0f) < 1.0f) {
                    bottomLineFound = true;
                    EXPECT_EQ(text.length, BottomStatusLine().size()) << BottomStatusLine();
                }
            }
            EXPECT_TRUE(bottomLineFound);
        }
}

INSTANTIATE_TEST_SUITE_P(Files, HostileLensFrame, testing::ValuesIn(AcceptedCases()),
                         [](const testing::TestParamInfo<HostileLens>& info) {
                             return std::string(info.param.name);
                         });

// The checks above can fail: a not-a-number and an infinite vertex handed to GL directly, under
// the world projection, are both recorded, while feedback (with Mesa's llvmpipe) returns neither
// line at all, just as it returns no line drawn off screen. A finite line drawn the same way
// comes back.
TEST(HostileLensFrameChecks, ANonFiniteVertexIsRecordedWhereFeedbackOnlyLosesTheLine) {
    ASSERT_TRUE(LoadAndPrepareLens(BundledLensPath()));
    SetViewProjection();
    for (const float value : {1.0f, NAN, INFINITY}) {
        SCOPED_TRACE(value);
        recorded.Reset();
        const Capture capture = CaptureDrawing([value] {
            glBegin(GL_LINES);
            glVertex2f(value, 0.0f);
            glVertex2f(0.0f, 0.0f);
            glEnd();
        });
        const bool finite = std::isfinite(value);
        EXPECT_EQ(recorded.calls, 2);
        EXPECT_EQ(recorded.nonFinite, finite ? 0 : 1);
        if (finite) {
            EXPECT_EQ(capture.Lines().size(), 1u);
        } else {
            EXPECT_TRUE(capture.Lines().empty() || FirstNonFiniteItem(capture) != "");
        }
    }
}

}  // namespace
