// The lens computations the viewer runs per event and per frame, on the bundled lens. Each
// benchmark also counts the calls of operator new inside its timed loop ("allocs" per
// iteration): the paths are reused between iterations, so anything above 0 is an allocation
// in the computation itself.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "analysis/image_analysis.h"
#include "bench/allocation_count.h"
#include "lens/lens_system.h"
#include "paraxial/lens_preparation.h"
#include "trace/ray_fan.h"
#include "trace/ray_path.h"

namespace {

std::size_t allocationCount = 0;  // the benchmarks run on one thread

}  // namespace

// Every allocation of the process goes through here; the array and no-throw forms of the
// standard library call these. The deletes pair with these news, which GCC cannot see when it
// checks the frees against new expressions in this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++allocationCount;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

std::size_t AllocationCount() { return allocationCount; }

namespace {

constexpr int kFanRays = 24;  // rays in the viewer's fan
constexpr float kFocusDistance = 2000.0f;

// The bundled lens readied as the viewer readies it at start-up.
const LensSystem& PreparedLens() {
    static const LensSystem lens = [] {
        LensSystem l;
        const char* path = KAVOPTIC_SOURCE_DIR "/lenses/nikkor_85mm_f1.4_US4396256.lens";
        if (!l.Load(path) || PrepareLens(l, kFocusDistance) != PreparationResult::Ready) {
            std::fprintf(stderr, "cannot ready the lens %s\n", path);
            std::exit(1);
        }
        return l;
    }();
    return lens;
}

// The top ray of the viewer's fan: from the axial image point toward the exit pupil's rim.
Ray TopFanRay(const LensSystem& lens) {
    Ray top;
    bool first = true;
    ForEachFanRay(lens.exitPupil, kFanRays, Point(0.0f, 0.0f, lens.imageZ), [&](const Ray& r) {
        if (first) top = r;
        first = false;
    });
    return top;
}

// Runs body once per iteration and reports the operator new calls made inside the loop.
template <typename Body>
void Measure(benchmark::State& state, Body&& body) {
    const std::size_t before = allocationCount;
    for (auto _ : state) body();
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocationCount - before),
                                                  benchmark::Counter::kAvgIterations);
}

// The top ray of the drawn fan through the prepared lens by one of the two traces, which share
// a signature; the method is a template argument so the call stays direct.
template <bool (LensSystem::*TraceMethod)(Ray, Ray&, RayPath&) const>
void MeasureTopRayTrace(benchmark::State& state) {
    const LensSystem& lens = PreparedLens();
    const Ray ray = TopFanRay(lens);
    RayPath path;
    Ray out;
    Measure(state, [&] {
        path.clear();
        benchmark::DoNotOptimize((lens.*TraceMethod)(ray, out, path));
        benchmark::DoNotOptimize(out);
    });
}

void BM_ExactTrace(benchmark::State& state) { MeasureTopRayTrace<&LensSystem::Trace>(state); }
BENCHMARK(BM_ExactTrace);

void BM_ThickLensTrace(benchmark::State& state) {
    MeasureTopRayTrace<&LensSystem::TraceThick>(state);
}
BENCHMARK(BM_ThickLensTrace);

void BM_ComputeCardinalPoints(benchmark::State& state) {
    LensSystem lens = PreparedLens();
    RayPath imageSidePath;
    RayPath objectSidePath;
    Measure(state, [&] {
        imageSidePath.clear();
        objectSidePath.clear();
        benchmark::DoNotOptimize(lens.ComputeCardinalPoints(imageSidePath, objectSidePath));
    });
}
BENCHMARK(BM_ComputeCardinalPoints);

void BM_ComputeExitPupil(benchmark::State& state) {
    LensSystem lens = PreparedLens();
    Measure(state, [&] {
        benchmark::DoNotOptimize(lens.ComputeExitPupil());
        benchmark::DoNotOptimize(lens.exitPupil);
    });
}
BENCHMARK(BM_ComputeExitPupil);

// The whole search, from f/1 up to the bundled lens's smallest f-number (about 44 tries).
void BM_FindMinFStop(benchmark::State& state) {
    LensSystem lens = PreparedLens();
    Measure(state, [&] {
        lens.FindMinFStop();
        benchmark::DoNotOptimize(lens.minFStop);
    });
}
BENCHMARK(BM_FindMinFStop);

void BM_Focus(benchmark::State& state) {
    LensSystem lens = PreparedLens();
    Measure(state, [&] {
        benchmark::DoNotOptimize(lens.Focus(kFocusDistance));
        benchmark::DoNotOptimize(lens.imageZ);
    });
}
BENCHMARK(BM_Focus);

// What one frame computes before it draws: the whole lens's cardinal points, then the 24 fan
// rays from the axial image point toward the exit pupil, each traced exactly into its own path.
void BM_FrameCore(benchmark::State& state) {
    LensSystem lens = PreparedLens();
    RayPath imageSidePath;
    RayPath objectSidePath;
    std::array<RayPath, kFanRays> fan;
    const Point origin(0.0f, 0.0f, lens.imageZ);
    int passed = 0;
    Measure(state, [&] {
        imageSidePath.clear();
        objectSidePath.clear();
        benchmark::DoNotOptimize(lens.ComputeCardinalPoints(imageSidePath, objectSidePath));
        std::size_t k = 0;
        passed = 0;
        ForEachFanRay(lens.exitPupil, kFanRays, origin, [&](const Ray& ray) {
            RayPath& path = fan[k++];
            path.clear();
            Ray out;
            passed += lens.Trace(ray, out, path) ? 1 : 0;
        });
        benchmark::DoNotOptimize(passed);
    });
    state.counters["raysPassed"] = passed;
}
BENCHMARK(BM_FrameCore);

// What the analysis panel adds to a frame: the analysis fan from the object point, traced
// exactly to the film, the blur, the current exit pupil, two chief rays and the depth of field.
// The ray origin sits off the axis, where some rays are blocked and traced a second time.
void BM_AnalyzeImage(benchmark::State& state) {
    LensSystem lens = PreparedLens();
    AnalysisScratch scratch;
    ImageAnalysis analysis;
    const Point origin(0.0f, 0.6f * kFrameHalfDiagonalMm, lens.imageZ);
    Measure(state, [&] {
        AnalyzeImage(lens, origin, kDefaultCocMm, scratch, analysis);
        benchmark::DoNotOptimize(analysis.rmsBlurUm);
    });
    state.counters["raysPassed"] = analysis.raysPassed;
}
BENCHMARK(BM_AnalyzeImage);

}  // namespace
