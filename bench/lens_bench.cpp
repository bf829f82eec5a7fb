// The lens computations the viewer runs per event and per frame, on two bundled lenses: the
// viewer's default (13 rows) and the longest (22 rows). Each benchmark also counts the calls of
// operator new inside its timed loop ("allocs" per iteration): the paths are reused between
// iterations, so anything above 0 is an allocation in the computation itself. Last, the
// start-up of a lens whose f-number search finds nothing behind a million rows of air.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <new>
#include <string>

#include "analysis/colour_analysis.h"
#include "analysis/image_analysis.h"
#include "bench/allocation_count.h"
#include "dispersion/colour_lenses.h"
#include "dispersion/wavelengths.h"
#include "lens/lens_system.h"
#include "paraxial/lens_preparation.h"
#include "trace/lens_sequence.h"
#include "trace/ray_fan.h"
#include "trace/ray_path.h"
#include "trace/skew_trace.h"
#include "trace/stop_aiming.h"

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

// A lens file readied as the viewer readies it at start-up.
LensSystem ReadiedLens(const std::string& path) {
    LensSystem l;
    if (!l.Load(path.c_str()) || PrepareLens(l, kFocusDistance) != PreparationResult::Ready) {
        std::fprintf(stderr, "cannot ready the lens %s\n", path.c_str());
        std::exit(1);
    }
    return l;
}

// The bundled lenses measured, by file name in lenses/.
const char* const kDefaultLens = "nikkor_85mm_f1.4_US4396256.lens";       // 13 rows
const char* const kLongestLens = "micro_nikkor_200mm_f4_US5402268.lens";  // 22 rows

// A bundled lens readied once per lens.
const LensSystem& PreparedLens(const char* file) {
    static std::map<std::string, LensSystem> prepared;
    auto found = prepared.find(file);
    if (found != prepared.end()) return found->second;
    return prepared.emplace(file, ReadiedLens(std::string(KAVOPTIC_SOURCE_DIR "/lenses/") + file))
        .first->second;
}

// The default lens with four of its surfaces aspheric (its base spheres are the bundled lens).
const LensSystem& PreparedFourAsphereLens() {
    static const LensSystem lens =
        ReadiedLens(KAVOPTIC_SOURCE_DIR "/tests/fixtures/four_aspheres_85mm.lens");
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

// The top ray of the drawn fan through the prepared lens by one of the two traces, called as
// trace(lens, ray, out, path); a lambda, so the call stays direct.
template <typename TraceMethod>
void MeasureTopRayTrace(benchmark::State& state, const char* file, TraceMethod&& trace) {
    const LensSystem& lens = PreparedLens(file);
    const Ray ray = TopFanRay(lens);
    RayPath path;
    Ray out;
    Measure(state, [&] {
        path.clear();
        benchmark::DoNotOptimize(trace(lens, ray, out, path));
        benchmark::DoNotOptimize(out);
    });
}

// Registers the benchmark once for each of the two lenses.
#define LENS_BENCHMARK(function)                                    \
    BENCHMARK_CAPTURE(function, nikkor_85mm_13_rows, kDefaultLens); \
    BENCHMARK_CAPTURE(function, micro_nikkor_200mm_22_rows, kLongestLens)

void BM_ExactTrace(benchmark::State& state, const char* file) {
    MeasureTopRayTrace(state, file,
                       [](const LensSystem& lens, const Ray& ray, Ray& out, RayPath& path) {
                           return lens.Trace(ray, out, path);
                       });
}
LENS_BENCHMARK(BM_ExactTrace);

void BM_ThickLensTrace(benchmark::State& state, const char* file) {
    MeasureTopRayTrace(state, file,
                       [](const LensSystem& lens, const Ray& ray, Ray& out, RayPath& path) {
                           return lens.TraceThick(ray, out, path);
                       });
}
LENS_BENCHMARK(BM_ThickLensTrace);

void BM_ComputeCardinalPoints(benchmark::State& state, const char* file) {
    LensSystem lens = PreparedLens(file);
    RayPath imageSidePath;
    RayPath objectSidePath;
    Measure(state, [&] {
        imageSidePath.clear();
        objectSidePath.clear();
        benchmark::DoNotOptimize(lens.ComputeCardinalPoints(imageSidePath, objectSidePath));
    });
}
LENS_BENCHMARK(BM_ComputeCardinalPoints);

void BM_ComputeExitPupil(benchmark::State& state, const char* file) {
    LensSystem lens = PreparedLens(file);
    Measure(state, [&] {
        benchmark::DoNotOptimize(lens.ComputeExitPupil());
        benchmark::DoNotOptimize(lens.exitPupil);
    });
}
LENS_BENCHMARK(BM_ComputeExitPupil);

// The whole search, from f/1 up to the lens's smallest f-number (about 44 tries on the default).
void BM_FindMinFStop(benchmark::State& state, const char* file) {
    LensSystem lens = PreparedLens(file);
    Measure(state, [&] {
        lens.FindMinFStop();
        benchmark::DoNotOptimize(lens.minFStop);
    });
}
LENS_BENCHMARK(BM_FindMinFStop);

void BM_Focus(benchmark::State& state, const char* file) {
    LensSystem lens = PreparedLens(file);
    Measure(state, [&] {
        benchmark::DoNotOptimize(lens.Focus(kFocusDistance));
        benchmark::DoNotOptimize(lens.imageZ);
    });
}
LENS_BENCHMARK(BM_Focus);

// The lens readied at another wavelength (the F line), into a lens that keeps its storage: the
// indices from the rows' dispersion, the exit pupil, the cardinal points and the focus. Colour
// does this for F, d and C after every change of the lens.
void BM_PrepareAtWavelength(benchmark::State& state, const char* file) {
    const LensSystem& lens = PreparedLens(file);
    LensSystem at;
    lens.PrepareAtWavelength(kFLineNm, at);
    Measure(state, [&] {
        benchmark::DoNotOptimize(lens.PrepareAtWavelength(kFLineNm, at));
        benchmark::DoNotOptimize(at.imageZ);
    });
}
LENS_BENCHMARK(BM_PrepareAtWavelength);

// What one frame computes before it draws: the whole lens's cardinal points into paths that keep
// nothing, as the frame passes them, then the 24 fan rays from the axial image point toward the
// exit pupil, each traced exactly into its own path.
void FrameCore(benchmark::State& state, const LensSystem& prepared) {
    LensSystem lens = prepared;
    RayPath imageSidePath = RayPath::Discarding();
    RayPath objectSidePath = RayPath::Discarding();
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
void BM_FrameCore(benchmark::State& state, const char* file) {
    FrameCore(state, PreparedLens(file));
}
LENS_BENCHMARK(BM_FrameCore);

// The rows of the lens in tests/fixtures/hostile/no_f_number_passes.lens (its front surface
// blocks the marginal ray of every f-number up to 22), then a million flat rows of air behind
// it: every try of the search passes them before the front surface blocks it.
std::string MillionAirRowsBehindAnUnreachableLens() {
    std::string text = "40 6 1.6 0.5\n-200 8 1 30\n0 8 0 18\n200 6 1.6 30\n-40 40 1 30\n";
    text.reserve(text.size() + 11u * 1000000u);
    for (int i = 0; i < 1000000; ++i) text += "1e8 0 1 30\n";
    return text;
}

// Start-up of that lens as the viewer runs it: load, then the preparation with its search of
// 2101 f-numbers. The file is written once, to the system's temporary directory.
void BM_ReadyMillionAirRowsNoFNumberPasses(benchmark::State& state) {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        std::string p = std::string(dir != nullptr && dir[0] != '\0' ? dir : "/tmp") +
                        "/kavoptic_bench_million_air_rows.lens";
        std::ofstream(p, std::ios::binary) << MillionAirRowsBehindAnUnreachableLens();
        return p;
    }();
    for (auto _ : state) {
        LensSystem lens;
        if (!lens.Load(path.c_str()) ||
            PrepareLens(lens, kFocusDistance) != PreparationResult::Ready) {
            state.SkipWithError("the lens cannot be readied");
            return;
        }
        benchmark::DoNotOptimize(lens.minFStop);
    }
}
BENCHMARK(BM_ReadyMillionAirRowsNoFNumberPasses)->Unit(benchmark::kMillisecond);

// The same on the lens with four aspheric surfaces, each refraction there an iterative solution.
void BM_FrameCoreFourAspheres(benchmark::State& state) {
    FrameCore(state, PreparedFourAsphereLens());
}
BENCHMARK(BM_FrameCoreFourAspheres);

// What the analysis panel adds to a frame: the near-axis pupils, the two chief rays (of the ray
// origin and of the frame's corner) aimed at the stop's centre, the 24 fan rays aimed from the
// object point at the stop and traced exactly to the film, the blur and the depth of field. The
// ray origin sits off the axis, where some rays are blocked and one aims at a height on the stop
// that no ray reaches. The analysis is run once before the timed loop, as a frame before it
// would: its scratch copies of the lens are then made, and no later one allocates.
void BM_AnalyzeImage(benchmark::State& state) {
    LensSystem lens = PreparedLens(kDefaultLens);
    AnalysisScratch scratch;
    ImageAnalysis analysis;
    const Point origin(0.0f, 0.6f * kFrameHalfDiagonalMm, lens.imageZ);
    AnalyzeImage(lens, origin, kDefaultCocMm, scratch, analysis);
    Measure(state, [&] {
        AnalyzeImage(lens, origin, kDefaultCocMm, scratch, analysis);
        benchmark::DoNotOptimize(analysis.rmsBlurUm);
    });
    state.counters["raysPassed"] = analysis.raysPassed;
    state.counters["raysAimed"] = analysis.raysAimed;
}
BENCHMARK(BM_AnalyzeImage);

// What the analysis panel adds to a frame with colour on, beyond BM_AnalyzeImage: the check that
// the lens at F, d and C is up to date (it is, as on every frame where nothing changed), the F and
// C fans aimed from the d-line's object point and traced to the film with their chief rays, the
// paraxial images at F, d and C, and the focal shift's 31 lenses from 400 to 700 nm with their
// paraxial images. The same ray origin as BM_AnalyzeImage; run once before the timed loop.
void BM_AnalyzeColour(benchmark::State& state) {
    LensSystem lens = PreparedLens(kDefaultLens);
    ColourLenses colour;
    if (!colour.Update(lens)) {
        state.SkipWithError("the lens has no colour");
        return;
    }
    AnalysisScratch scratch;
    ImageAnalysis image;
    const Point origin(0.0f, 0.6f * kFrameHalfDiagonalMm, lens.imageZ);
    AnalyzeImage(lens, origin, kDefaultCocMm, scratch, image);
    ColourScratch colourScratch;
    ColourAnalysis result;
    AnalyzeColour(lens, colour, image, origin, colourScratch, result);
    Measure(state, [&] {
        colour.Update(lens);
        AnalyzeColour(lens, colour, image, origin, colourScratch, result);
        benchmark::DoNotOptimize(result.whiteRmsUm);
    });
    state.counters["raysPassedF"] = result.wavelengths[0].fan.raysPassed;
    state.counters["raysPassedC"] = result.wavelengths[2].fan.raysPassed;
}
BENCHMARK(BM_AnalyzeColour);

// The analyses' double-precision trace. The object point lies at the focused distance, half
// the frame's half-diagonal off the axis through a distortion-free lens of the same focal
// length, off both axes; the ray rebuilt into the sequence each frame is one of those.
PointD AnalysisObjectPoint(const LensSystem& lens) {
    const double focal = lens.rearPrincipalZ - lens.rearFocalZ;
    const double h = lens.objectDistance * 0.5 * kFrameHalfDiagonalMm / focal;
    return PointD(0.3 * h, -h, lens.objectDistance);
}

// The 127 points of a hexapolar grid of six rings over 0.95 of the stop's radius.
std::array<std::array<double, 2>, 127> HexapolarStopPoints(const LensSequence& lens) {
    std::array<std::array<double, 2>, 127> points{};
    const double radius = 0.95 * 0.5 * lens[lens.StopIndex()].aperture;
    std::size_t n = 0;
    for (int ring = 0; ring <= 6; ++ring) {
        const int count = ring == 0 ? 1 : 6 * ring;
        for (int k = 0; k < count; ++k) {
            const double phi = 6.283185307179586 * k / count;
            points[n++] = {radius * ring / 6.0 * std::cos(phi),
                           radius * ring / 6.0 * std::sin(phi)};
        }
    }
    return points;
}

// Rebuilding the lens's read-only double-precision view, as an analysis does once per frame.
void BM_LensSequence(benchmark::State& state, const char* file) {
    const LensSystem& lens = PreparedLens(file);
    LensSequence sequence(lens, LightTravel::FromObjectSide);
    Measure(state, [&] {
        sequence.Assign(lens, LightTravel::FromObjectSide);
        benchmark::DoNotOptimize(sequence.Pupil());
    });
}
LENS_BENCHMARK(BM_LensSequence);

// One skew ray in double precision from the object point through the whole lens with its rims:
// the ray aimed (once, before the loop) at a point of the stop off both axes.
void BM_SkewTrace(benchmark::State& state, const char* file) {
    const LensSystem& lens = PreparedLens(file);
    const LensSequence sequence(lens, LightTravel::FromObjectSide);
    StopAimer aimer(sequence, ObjectPoint::At(AnalysisObjectPoint(lens)));
    const double radius = 0.5 * sequence[sequence.StopIndex()].aperture;
    AimedRay aimed;
    if (!aimer.Aim(0.4 * radius, 0.3 * radius, aimed)) {
        state.SkipWithError("the ray cannot be aimed");
        return;
    }
    SkewTrace trace;
    Measure(state, [&] {
        benchmark::DoNotOptimize(TraceSkewRay(sequence, aimed.ray, SkewTraceOptions(), trace));
        benchmark::DoNotOptimize(trace.ray);
    });
    state.counters["passed"] = trace.status == SkewTraceStatus::Passed ? 1 : 0;
}
LENS_BENCHMARK(BM_SkewTrace);

// An aimed ray as a spot diagram takes it: aimed at the next point of the 127-point hexapolar
// grid by one aimer kept for the object point (each ray starts from the last), then traced
// through the lens with its rims. "traces" counts the traces to the stop per aimed ray.
void BM_AimedRay(benchmark::State& state, const char* file) {
    const LensSystem& lens = PreparedLens(file);
    const LensSequence sequence(lens, LightTravel::FromObjectSide);
    const auto points = HexapolarStopPoints(sequence);
    StopAimer aimer(sequence, ObjectPoint::At(AnalysisObjectPoint(lens)));
    std::size_t next = 0;
    long traces = 0, aimedRays = 0;
    SkewTrace trace;
    Measure(state, [&] {
        AimedRay aimed;
        const auto& p = points[next];
        next = (next + 1) % points.size();
        if (aimer.Aim(p[0], p[1], aimed)) {
            ++aimedRays;
            traces += aimed.traces;
            benchmark::DoNotOptimize(TraceSkewRay(sequence, aimed.ray, SkewTraceOptions(), trace));
        }
    });
    state.counters["traces"] = aimedRays > 0 ? double(traces) / double(aimedRays) : 0.0;
}
LENS_BENCHMARK(BM_AimedRay);

// The first ray of an object point, the chief ray, by a fresh aimer: from the paraxial pupil,
// with a finite-difference Jacobian, then traced.
void BM_AimedChiefRay(benchmark::State& state, const char* file) {
    const LensSystem& lens = PreparedLens(file);
    const LensSequence sequence(lens, LightTravel::FromObjectSide);
    const ObjectPoint object = ObjectPoint::At(AnalysisObjectPoint(lens));
    SkewTrace trace;
    int traces = 0;
    Measure(state, [&] {
        StopAimer aimer(sequence, object);
        AimedRay aimed;
        if (aimer.Aim(0.0, 0.0, aimed)) {
            traces = aimed.traces;
            benchmark::DoNotOptimize(TraceSkewRay(sequence, aimed.ray, SkewTraceOptions(), trace));
        }
    });
    state.counters["traces"] = traces;
}
LENS_BENCHMARK(BM_AimedChiefRay);

}  // namespace
