// Whole frames of the viewer in a real GLUT window: Display() on the bundled lens against a frame
// that only clears and swaps, the same frame with the analysis panel shown (each of its pages:
// still, while dragging and refined after a refocus), with colour on and with both, on the
// longest bundled lens, and one middle-button drag event with the frame it asks
// for. Every iteration ends in glFinish, so the rendering itself is timed and not just queued; the
// operator new calls inside the timed loop are counted ("allocs" per iteration, after one frame
// drawn before the loop), and each frame benchmark times as many empty frames right after its own
// and reports the ratio ("x_empty"), so that a load on the machine that comes and goes touches
// both. Without an X display (DISPLAY unset) these benchmarks are skipped.
#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "analysis/analysis_pages.h"
#include "analysis/image_analysis.h"
#include "app/analysis_panel.h"
#include "app/display.h"
#include "app/input.h"
#include "app/startup.h"
#include "app/viewer_state.h"
#include "bench/allocation_count.h"

namespace {

// Opens the one window of the process and readies the bundled lens as the viewer's start-up
// does, the first time it is asked. False, with a reason for the benchmark, when it cannot.
bool ReadyViewer(benchmark::State& state) {
    static const char* const failure = []() -> const char* {
        const char* display = std::getenv("DISPLAY");
        // freeglut ends the process when it cannot open a display: look first.
        if (display == nullptr || display[0] == '\0') return "no X display (DISPLAY is unset)";
        if (!lensSystem.Load(KAVOPTIC_SOURCE_DIR "/lenses/nikkor_85mm_f1.4_US4396256.lens")) {
            return "cannot load the bundled lens";
        }
        if (!PrepareViewer()) return "the bundled lens cannot be prepared";
        int argc = 1;
        char name[] = "kavoptic_bench";
        char* argv[] = {name, nullptr};
        OpenViewerWindow(argc, argv);
        Reshape(viewer.windowWidth, viewer.windowHeight);  // as GLUT does before the first frame
        return nullptr;
    }();
    if (failure != nullptr) state.SkipWithError(failure);
    return failure == nullptr;
}

// The least a frame costs in this window: clear, swap, wait for both.
void DrawEmptyFrame() {
    glClear(GL_COLOR_BUFFER_BIT);
    glutSwapBuffers();
    glFinish();
}

void BM_EmptyFrame(benchmark::State& state) {
    if (!ReadyViewer(state)) return;
    for (auto _ : state) DrawEmptyFrame();
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);
// Fixed frame counts for counting instructions under callgrind (scripts/frame_instructions.sh),
// here and below: the difference of the two runs is 20 frames, without the first frame's
// start-up costs.
BENCHMARK(BM_EmptyFrame)->Name("BM_EmptyFrame_10Frames")->Iterations(10);
BENCHMARK(BM_EmptyFrame)->Name("BM_EmptyFrame_30Frames")->Iterations(30);

using Clock = std::chrono::steady_clock;

// Frames drawn in the timed loop by `frame`, with the operator new calls they make counted, and
// then as many empty frames, timed by hand, for the ratio of the two.
template <typename Frame>
void MeasureFrames(benchmark::State& state, Frame frame) {
    frame();  // anything a first frame sets up stays out of the count
    glFinish();
    const std::size_t before = AllocationCount();
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        frame();
        glFinish();
    }
    const Clock::duration frames = Clock::now() - start;
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(AllocationCount() - before),
                                                  benchmark::Counter::kAvgIterations);
    // The fixed runs of 10 and 30 frames are for callgrind, which must count the frames alone.
    if (state.max_iterations <= 30) return;
    const Clock::time_point emptyStart = Clock::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) DrawEmptyFrame();
    const Clock::duration empty = Clock::now() - emptyStart;
    if (empty.count() > 0) {
        state.counters["x_empty"] = std::chrono::duration<double>(frames).count() /
                                    std::chrono::duration<double>(empty).count();
    }
}

void MeasureFrames(benchmark::State& state) {
    MeasureFrames(state, [] { Display(); });
}

// The viewer's frame at its start-up view: axes, 24 exactly traced rays, the lens with its marks,
// bars, labels and the two status lines.
void BM_DisplayFrame(benchmark::State& state) {
    if (!ReadyViewer(state)) return;
    MeasureFrames(state);
}
BENCHMARK(BM_DisplayFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DisplayFrame)->Name("BM_DisplayFrame_10Frames")->Iterations(10);
BENCHMARK(BM_DisplayFrame)->Name("BM_DisplayFrame_30Frames")->Iterations(30);

// The same frame with the help overlay (h) over it: a panel and eighteen more lines of text.
void BM_DisplayFrameWithHelp(benchmark::State& state) {
    if (!ReadyViewer(state)) return;
    viewer.showHelp = true;
    MeasureFrames(state);
    viewer.showHelp = false;
}
BENCHMARK(BM_DisplayFrameWithHelp)->Unit(benchmark::kMicrosecond);

// Frames of another lens, readied as start-up does; the bundled lens is readied again
// afterwards.
void MeasureFramesOf(benchmark::State& state, const char* path) {
    if (!ReadyViewer(state)) return;
    const ViewerState before = viewer;
    if (!lensSystem.Load(path) || !PrepareViewer()) {
        state.SkipWithError("cannot ready the lens");
        return;
    }
    MeasureFrames(state);
    lensSystem.Load(KAVOPTIC_SOURCE_DIR "/lenses/nikkor_85mm_f1.4_US4396256.lens");
    PrepareViewer();
    viewer = before;
}

// The same frame of the bundled lens with four of its surfaces aspheric: those traced by Newton's
// method and drawn with four times the segments.
void BM_DisplayFrameFourAspheres(benchmark::State& state) {
    MeasureFramesOf(state, KAVOPTIC_SOURCE_DIR "/tests/fixtures/four_aspheres_85mm.lens");
}
BENCHMARK(BM_DisplayFrameFourAspheres)->Unit(benchmark::kMicrosecond);

// The frame of the longest bundled lens, the 22-row Micro-Nikkor.
void BM_DisplayFrameMicroNikkor(benchmark::State& state) {
    MeasureFramesOf(state, KAVOPTIC_SOURCE_DIR "/lenses/micro_nikkor_200mm_f4_US5402268.lens");
}
BENCHMARK(BM_DisplayFrameMicroNikkor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DisplayFrameMicroNikkor)->Name("BM_DisplayFrameMicroNikkor_10Frames")->Iterations(10);
BENCHMARK(BM_DisplayFrameMicroNikkor)->Name("BM_DisplayFrameMicroNikkor_30Frames")->Iterations(30);

// The same frame with the analysis panel shown: its analysis of the lens, the aberration plot
// and its text.
void BM_DisplayFrameWithAnalysisPanel(benchmark::State& state) {
    if (!ReadyViewer(state)) return;
    analysisPanel.visible = true;
    MeasureFrames(state);
    analysisPanel.visible = false;
}
BENCHMARK(BM_DisplayFrameWithAnalysisPanel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DisplayFrameWithAnalysisPanel)
    ->Name("BM_DisplayFrameWithAnalysisPanel_10Frames")
    ->Iterations(10);
BENCHMARK(BM_DisplayFrameWithAnalysisPanel)
    ->Name("BM_DisplayFrameWithAnalysisPanel_30Frames")
    ->Iterations(30);

// The same frame with the analysis panel shown and colour on: the fans at F, d and C, and in the
// panel the colour analysis, three aberration curves, the colour lines and the focal shift plot.
void BM_DisplayFrameWithAnalysisPanelAndColour(benchmark::State& state) {
    if (!ReadyViewer(state)) return;
    analysisPanel.visible = true;
    viewer.colour = true;
    MeasureFrames(state);
    viewer.colour = false;
    analysisPanel.visible = false;
}
BENCHMARK(BM_DisplayFrameWithAnalysisPanelAndColour)->Unit(benchmark::kMicrosecond);

// The same frame with colour on (c): the exact fan at F, d and C, three times the rays, and the
// check that the lens at F and C is still up to date.
void BM_DisplayFrameWithColour(benchmark::State& state) {
    if (!ReadyViewer(state)) return;
    viewer.colour = true;
    MeasureFrames(state);
    viewer.colour = false;
}
BENCHMARK(BM_DisplayFrameWithColour)->Unit(benchmark::kMicrosecond);

// The frame with each page of the analysis panel shown (Tab), the ray origin where start-up
// puts it: the page computed in the first frame and only checked in the timed ones.
void BM_DisplayFrameWithPage(benchmark::State& state) {
    if (!ReadyViewer(state)) return;
    analysisPanel.visible = true;
    analysisPanel.page = static_cast<int>(state.range(0));
    MeasureFrames(state);
    analysisPanel.page = 0;
    analysisPanel.visible = false;
}
BENCHMARK(BM_DisplayFrameWithPage)
    ->DenseRange(0, kAnalysisPageCount - 1)
    ->Unit(benchmark::kMicrosecond);

// The frame with each page shown while the user drags with the middle button (a refocus and a
// move of the ray origin, from 0.6 of the frame's half diagonal), one pointer move per frame as
// in BM_MiddleDragEventAndFrame: the fans are traced and the page computed afresh in each, the
// beam's axis too, as the focus changes.
void BM_DisplayFrameWithPageWhileDragging(benchmark::State& state) {
    if (!ReadyViewer(state)) return;
    const ViewerState before = viewer;
    analysisPanel.visible = true;
    analysisPanel.page = static_cast<int>(state.range(0));
    viewer.rayOrigin.y = 0.6f * kFrameHalfDiagonalMm;
    const int x = viewer.windowWidth / 2;
    const int y = viewer.windowHeight / 2;
    Mouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, x, y);
    int step = 0;
    MeasureFrames(state, [&] {
        const int offset = (step++ % 2 == 0) ? 10 : 0;
        Motion(x + offset, y - offset);
        Display();
    });
    Mouse(GLUT_MIDDLE_BUTTON, GLUT_UP, x, y);
    lensSystem.Focus(before.focusDistance);
    viewer = before;
    analysisPanel.page = 0;
    analysisPanel.visible = false;
}
BENCHMARK(BM_DisplayFrameWithPageWhileDragging)
    ->DenseRange(0, kAnalysisPageCount - 1)
    ->Unit(benchmark::kMicrosecond);

// The frame with each page shown after a refocus without a button held (the object 1 mm nearer
// and back every frame, as the first frame after a drag or an f-number key would find the
// lens), the ray origin 7 mm off the axis: every page computed in full, the field and MTF pages
// with their whole grids. Against BM_DisplayFrameWithPageWhileDragging, what refining costs.
void BM_FocusStepFrameWithPage(benchmark::State& state) {
    if (!ReadyViewer(state)) return;
    const ViewerState before = viewer;
    analysisPanel.visible = true;
    analysisPanel.page = static_cast<int>(state.range(0));
    viewer.rayOrigin.y = 7.0f;
    int step = 0;
    MeasureFrames(state, [&] {
        viewer.focusDistance = before.focusDistance - ((step++ % 2 == 0) ? 1.0f : 0.0f);
        lensSystem.Focus(viewer.focusDistance);
        viewer.rayOrigin.z = lensSystem.imageZ;
        Display();
    });
    analysisPanel.visible = false;
    analysisPanel.page = 0;
    lensSystem.Focus(before.focusDistance);
    viewer = before;
}
BENCHMARK(BM_FocusStepFrameWithPage)
    ->DenseRange(0, kAnalysisPageCount - 1)
    ->Unit(benchmark::kMicrosecond);

// One pointer move with the middle button held (a refocus and a move of the ray origin) and the
// frame it asks for. The pointer goes 10 pixels right and up, then back, so that the view stays
// near the start-up one for the whole run.
void BM_MiddleDragEventAndFrame(benchmark::State& state) {
    if (!ReadyViewer(state)) return;
    const int x = viewer.windowWidth / 2;
    const int y = viewer.windowHeight / 2;
    const ViewerState before = viewer;
    Mouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, x, y);
    int step = 0;
    MeasureFrames(state, [&] {
        const int offset = (step++ % 2 == 0) ? 10 : 0;
        Motion(x + offset, y - offset);
        Display();
    });
    Mouse(GLUT_MIDDLE_BUTTON, GLUT_UP, x, y);
    // Back to the start-up view for whatever runs next.
    lensSystem.Focus(before.focusDistance);
    viewer = before;
}
BENCHMARK(BM_MiddleDragEventAndFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
