#pragma once

#include <array>

#include "analysis/beam_footprint.h"
#include "analysis/colour_analysis.h"
#include "analysis/field_analysis.h"
#include "analysis/film_format.h"
#include "analysis/image_analysis.h"
#include "analysis/spot_diagram.h"
#include "dispersion/colour_lenses.h"
#include "geometry/point.h"
#include "lens/lens_system.h"
#include "trace/lens_sequence.h"

// The pages of the analysis panel and what kavoptic-report --analysis reports: what each page
// is asked for, what it computes, and the storage the pages keep for the run (fixed-size results
// and scratch, so that analysing every frame allocates nothing after the first).
//
// A page is a row in three tables, in the order Tab steps through them, each in the layer that
// can hold it: here its name and its computation (kAnalysisPages), in view/ its drawing on the
// panel (kPageDrawings, view/analysis_page_drawing.h), and in the report its keys (kPageReports,
// app/analysis_report.cpp). Adding a page: a value in AnalysisPageId before Count, its result
// and scratch in AnalysisPages, and one row in each table (each table holds kAnalysisPageCount
// rows: one row too many does not compile, and the tests, which step through every page in the
// panel and read every page's keys in the report, fail on one too few). A page's computation reads
// only the PageRequest and writes only its own part of AnalysisPages; its drawing reads
// AnalysisPages; its report writes its keys into the report's "analysis" object. The panel computes
// only the page shown, and only when its inputs changed (UpdatePage); the report computes every
// page.

// The pages, in the order Tab steps through them.
enum class AnalysisPageId { RayAberration, SpotDiagram, Beam, Field, Mtf, Count };
constexpr int kAnalysisPageCount = static_cast<int>(AnalysisPageId::Count);

// Everything a page's computation reads: the lens as it stands (at the d-line, with the whole
// lens's cardinal points, as a frame leaves them) and the viewer's choices.
struct PageRequest {
    const LensSystem* lens = nullptr;
    Point rayOrigin;  // on the film plane z = imageZ
    float cocMm = kDefaultCocMm;
    FilmFormat format = kFilmFormats[0];
    // While colour is on, the lens at F, d and C brought up to date with `lens`
    // (ColourLenses::Update; ready or not: a lens of unknown dispersion says why); else null.
    const ColourLenses* colour = nullptr;
    // The MTF page's two frequencies, lp/mm, the lower first (kMtfFrequencyPairs).
    std::array<double, 2> mtfLpmm{10.0, 30.0};
    // A mouse button is held: the pages that sample coarsely then (AnalysisPage::
    // coarseWhileDragging) compute with fewer rays, and again in full once it is let go.
    bool dragging = false;
};

// The MTF page's frequency pairs, lp/mm, stepped with < and >.
constexpr std::array<std::array<double, 2>, 4> kMtfFrequencyPairs = {{
    {5.0, 15.0},
    {10.0, 30.0},
    {20.0, 40.0},
    {40.0, 80.0},
}};
constexpr int kDefaultMtfFrequencyPair = 1;  // 10/30, as the makers print it

// What a page's result was computed from, to tell whether it still holds: the lens's rows as the
// analyses trace them, its cardinal points, focus and film plane, the ray origin, the circle of
// confusion, the format and whether colour was on. Kept for each page; its storage is reused.
struct PageInputs {
    bool set = false;
    LensSequence rows{};
    float frontFocalZ = 0.0f, rearFocalZ = 0.0f, frontPrincipalZ = 0.0f, rearPrincipalZ = 0.0f;
    float objectDistance = 0.0f, imageZ = 0.0f;
    Point rayOrigin;
    float cocMm = 0.0f;
    FilmFormat format;
    bool colour = false;
    std::array<double, 2> mtfLpmm{};
    // The result was computed with the coarse sampling of a drag, to be refined once the drag
    // ends (not part of Match).
    bool coarse = false;

    // Whether the request, whose lens's rows are rowsNow (from the object side), asks for
    // exactly what these inputs were.
    bool Match(const PageRequest& request, const LensSequence& rowsNow) const;
    // Takes the request's inputs.
    void Take(const PageRequest& request, const LensSequence& rowsNow);
};

// What the pages compute, the lens views and rays they trace with, and what each page's result
// was computed from.
struct AnalysisPages {
    ImageAnalysis image;    // the ray-aberration page: the two fans and the image's numbers,
    ColourAnalysis colour;  // and with colour on its colour (ready false otherwise)
    SpotDiagrams spots;     // the spot-diagram page
    BeamFootprint beam;     // the beam page
    FieldAnalysis field;    // the field page: the foci, vignetting and illumination
    FieldAnalysis mtf;      // the MTF page: the MTF across the frame and through focus

    AnalysisScratch imageScratch;
    ColourScratch colourScratch;
    SpotScratch spotScratch;
    BeamScratch beamScratch;
    FieldScratch fieldScratch;  // the field and MTF pages'

    std::array<PageInputs, kAnalysisPageCount> computedFor{};
    LensSequence rowsNow{};  // the request's rows, for comparing
};

// One page: its name, as the panel's title gives it, and its computation, which writes its own
// result in `pages` from the request and never changes the lens. A page whose full computation
// takes longer than a frame samples coarsely while the user drags (coarseWhileDragging: it reads
// PageRequest::dragging) and is computed again in full on the first frame after.
//
// A page that does not read colour (readsColour) or the MTF's frequencies (readsMtfLpmm) is
// computed as if they were off or at their defaults, so that changing them leaves its result
// standing.
struct AnalysisPage {
    const char* name;
    void (*compute)(const PageRequest& request, AnalysisPages& pages);
    bool coarseWhileDragging = false;
    bool readsColour = false;
    bool readsMtfLpmm = false;
};

// The computations of the bundled pages.
void ComputeRayAberrationPage(const PageRequest& request, AnalysisPages& pages);
void ComputeSpotDiagramPage(const PageRequest& request, AnalysisPages& pages);
void ComputeBeamPage(const PageRequest& request, AnalysisPages& pages);
void ComputeFieldPage(const PageRequest& request, AnalysisPages& pages);
void ComputeMtfPage(const PageRequest& request, AnalysisPages& pages);

constexpr std::array<AnalysisPage, kAnalysisPageCount> kAnalysisPages = {{
    // name, computation, coarse while dragging, reads colour, reads the MTF's frequencies
    {"ray aberration", ComputeRayAberrationPage, false, true, false},
    {"spot diagram", ComputeSpotDiagramPage, false, true, false},
    {"beam at the stop", ComputeBeamPage, false, false, false},
    {"across the frame", ComputeFieldPage, true, false, false},
    {"MTF chart", ComputeMtfPage, true, true, true},
}};

// Brings the result of page `page` (0 to kAnalysisPageCount − 1) up to date with the request:
// computes it when anything it depends on changed since it was last computed (PageInputs), or
// when it was sampled coarsely during a drag that has ended; else leaves it. Returns true when
// it computed.
bool UpdatePage(int page, const PageRequest& request, AnalysisPages& pages);

// Computes every page, as the report does.
void ComputeAllPages(const PageRequest& request, AnalysisPages& pages);
