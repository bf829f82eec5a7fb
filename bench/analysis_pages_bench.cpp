// The analysis panel's pages, as a frame computes them, on every bundled lens: each page's work
// in a frame where its inputs changed (while the user drags: the ray origin moves every
// iteration between two heights), and the check a frame makes when nothing changed. The spot
// page also with colour on (the spots at F, d and C); the beam page also as a refocus leaves it,
// its axis's beam traced again; the field and MTF pages also as a drag has them, sampled coarsely
// (the MTF page with colour on too). Each page is computed once before the timed loop, as the first
// frame showing it does; "allocs" counts the operator new calls per iteration after that.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "analysis/analysis_pages.h"
#include "bench/allocation_count.h"
#include "dispersion/colour_lenses.h"
#include "lens/lens_system.h"
#include "paraxial/lens_preparation.h"

namespace {

// The bundled lenses, by file name in lenses/.
const char* const kBundledLenses[] = {
    "achromat_100mm_f7_fraunhofer.lens",    "angenieux_100mm_f1_US2701982.lens",
    "camera_31mm_f2.1_US8427765.lens",      "fisheye_16mm_f2.8_US4256373.lens",
    "flektagon_100mm_f2.8_DE953471.lens",   "heliar_254mm_f5.lens",
    "micro_nikkor_200mm_f4_US5402268.lens", "nikkor_300mm_f2_US4732459.lens",
    "nikkor_600mm_f5.6_US4113357.lens",     "nikkor_85mm_f1.4_US4396256.lens",
    "primoplan_100mm_f1.5_DE1387593.lens",
};

// How a page is measured.
enum class Run {
    Changed,       // the ray origin moves every frame: the page computes afresh
    Unchanged,     // nothing changed: UpdatePage only checks its inputs
    Colour,        // changed, with colour on
    AxisRetraced,  // changed, and the beam's axis traced again, as after a refocus
    Dragging,      // changed with a mouse button held: coarse where the page samples so
    DraggingColour,
};

struct LensUnderTest {
    LensSystem lens;
    ColourLenses colour;
    bool hasColour = false;
};

// A bundled lens readied as the viewer's start-up readies it, once per lens.
const LensUnderTest& Ready(const char* file) {
    static std::unique_ptr<LensUnderTest> lenses[sizeof(kBundledLenses) / sizeof(*kBundledLenses)];
    for (std::size_t i = 0; i < sizeof(kBundledLenses) / sizeof(*kBundledLenses); ++i) {
        if (std::strcmp(kBundledLenses[i], file) != 0) continue;
        if (!lenses[i]) {
            lenses[i] = std::make_unique<LensUnderTest>();
            const std::string path = std::string(KAVOPTIC_SOURCE_DIR "/lenses/") + file;
            LensUnderTest& l = *lenses[i];
            if (!l.lens.Load(path.c_str()) ||
                PrepareLens(l.lens, 2000.0f) != PreparationResult::Ready) {
                std::fprintf(stderr, "cannot ready the lens %s\n", path.c_str());
                std::exit(1);
            }
            l.hasColour = l.colour.Update(l.lens);
        }
        return *lenses[i];
    }
    std::exit(1);
}

void MeasurePage(benchmark::State& state, const char* file, int page, Run run) {
    const LensUnderTest& l = Ready(file);
    const bool colour = run == Run::Colour || run == Run::DraggingColour;
    if (colour && !l.hasColour) {
        state.SkipWithError("the lens has no colour");
        return;
    }
    static AnalysisPages pages;  // large: kept off the stack, as the viewer keeps it
    pages = AnalysisPages();
    PageRequest request;
    request.lens = &l.lens;
    request.colour = colour ? &l.colour : nullptr;
    request.dragging = run == Run::Dragging || run == Run::DraggingColour;
    // The ray origin at 0.6 and 0.62 of the frame's half diagonal, as a drag moves it.
    const float heights[2] = {0.6f * kFrameHalfDiagonalMm, 0.62f * kFrameHalfDiagonalMm};
    request.rayOrigin = Point(0.0f, heights[0], l.lens.imageZ);
    UpdatePage(page, request, pages);
    int step = 0;
    const std::size_t before = AllocationCount();
    for (auto _ : state) {
        if (run != Run::Unchanged) {
            request.rayOrigin.y = heights[++step % 2];
            if (run == Run::AxisRetraced) pages.beamScratch.axisKept = false;
        }
        benchmark::DoNotOptimize(UpdatePage(page, request, pages));
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(AllocationCount() - before),
                                                  benchmark::Counter::kAvgIterations);
}

// Registers each page's runs for every bundled lens: BM_Page_<page>[_<run>]/<lens>.
const bool kRegistered = [] {
    struct PageRun {
        int page;
        Run run;
        const char* name;
    };
    const PageRun runs[] = {
        {0, Run::Changed, "BM_Page_RayAberration"},
        {1, Run::Changed, "BM_Page_SpotDiagram"},
        {1, Run::Colour, "BM_Page_SpotDiagram_Colour"},
        {2, Run::Changed, "BM_Page_Beam"},
        {2, Run::AxisRetraced, "BM_Page_Beam_AxisRetraced"},
        {3, Run::Changed, "BM_Page_Field"},
        {3, Run::Dragging, "BM_Page_Field_Dragging"},
        {4, Run::Changed, "BM_Page_Mtf"},
        {4, Run::Dragging, "BM_Page_Mtf_Dragging"},
        {4, Run::Colour, "BM_Page_Mtf_Colour"},
        {4, Run::DraggingColour, "BM_Page_Mtf_Colour_Dragging"},
        {0, Run::Unchanged, "BM_Page_RayAberration_Unchanged"},
        {1, Run::Unchanged, "BM_Page_SpotDiagram_Unchanged"},
        {2, Run::Unchanged, "BM_Page_Beam_Unchanged"},
        {3, Run::Unchanged, "BM_Page_Field_Unchanged"},
        {4, Run::Unchanged, "BM_Page_Mtf_Unchanged"},
    };
    for (const PageRun& r : runs) {
        for (const char* file : kBundledLenses) {
            const std::string lens(file, std::string(file).rfind(".lens"));
            benchmark::RegisterBenchmark(
                (std::string(r.name) + "/" + lens).c_str(),
                [r, file](benchmark::State& state) { MeasurePage(state, file, r.page, r.run); })
                ->Unit(benchmark::kMicrosecond);
        }
    }
    return true;
}();

}  // namespace
