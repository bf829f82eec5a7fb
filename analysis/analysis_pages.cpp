/*
 * Fills the analysis pages' results and decides when a kept result may stand. The computations
 * pass the request's lens and settings to the analyses; the field and MTF pages run the same one
 * with opposite switches, sharing scratch but not results. UpdatePage reduces a copy of the
 * request to what the page reads, compares it with the inputs kept for that page, and only then
 * computes and records them. ComputeAllPages computes without comparing or recording.
 */
#include "analysis/analysis_pages.h"

#include <cmath>
#include <cstring>

void ComputeRayAberrationPage(const PageRequest& r, AnalysisPages& pages) {
    AnalyzeImage(*r.lens, r.rayOrigin, r.cocMm, pages.imageScratch, pages.image, r.format);
    // Cleared first, so that with colour off an earlier colour result is not taken for a current
    // one.
    pages.colour.ready = false;
    if (r.colour != nullptr) {
        // Reads pages.image, so AnalyzeImage must have run for this request.
        AnalyzeColour(*r.lens, *r.colour, pages.image, r.rayOrigin, pages.colourScratch,
                      pages.colour);
    }
}

void ComputeSpotDiagramPage(const PageRequest& r, AnalysisPages& pages) {
    // Lenses that are not ready count as colour off here.
    const ColourLenses* ready = r.colour != nullptr && r.colour->Ready() ? r.colour : nullptr;
    ComputeSpotDiagrams(*r.lens, r.rayOrigin, r.format, ready, pages.spotScratch, pages.spots);
}

void ComputeBeamPage(const PageRequest& r, AnalysisPages& pages) {
    ComputeBeamFootprint(*r.lens, r.rayOrigin, pages.beamScratch, pages.beam);
}

namespace {

// The settings of the field and MTF pages: the heights to the format's corner, the coarse grid
// while the user drags, through focus at the ray origin's distance from the axis.
FieldSettings FieldPageSettings(const PageRequest& r) {
    FieldSettings settings;
    settings.format = r.format;
    settings.lpmm = r.mtfLpmm;
    settings.gridSize = r.dragging ? kFieldGridCoarse : kFieldGrid;
    settings.throughFocusHeightMm =
        std::hypot(static_cast<double>(r.rayOrigin.x), static_cast<double>(r.rayOrigin.y));
    return settings;
}

}  // namespace

void ComputeFieldPage(const PageRequest& r, AnalysisPages& pages) {
    FieldSettings settings = FieldPageSettings(r);
    settings.field = true;
    settings.mtf = false;
    AnalyzeField(*r.lens, settings, pages.fieldScratch, pages.field);
}

void ComputeMtfPage(const PageRequest& r, AnalysisPages& pages) {
    FieldSettings settings = FieldPageSettings(r);
    settings.field = false;
    settings.mtf = true;
    settings.colour = r.colour != nullptr && r.colour->Ready() ? r.colour : nullptr;
    AnalyzeField(*r.lens, settings, pages.fieldScratch, pages.mtf);
}

// Floats are compared exactly: any change, however small, fails the match, and so does a NaN on
// either side, which makes the page compute again each time.
bool PageInputs::Match(const PageRequest& r, const LensSequence& rowsNow) const {
    const LensSystem& lens = *r.lens;
    if (!set || lens.frontFocalZ != frontFocalZ || lens.rearFocalZ != rearFocalZ ||
        lens.frontPrincipalZ != frontPrincipalZ || lens.rearPrincipalZ != rearPrincipalZ ||
        lens.objectDistance != objectDistance || lens.imageZ != imageZ ||
        r.rayOrigin.x != rayOrigin.x || r.rayOrigin.y != rayOrigin.y ||
        r.rayOrigin.z != rayOrigin.z || r.cocMm != cocMm || r.format.widthMm != format.widthMm ||
        r.format.heightMm != format.heightMm || std::strcmp(r.format.label, format.label) != 0 ||
        (r.colour != nullptr) != colour || r.mtfLpmm != mtfLpmm) {
        return false;
    }
    // Rows that differ from the ones kept: an element, an index, the stop's size.
    return rowsNow.SameAs(rows);
}

void PageInputs::Take(const PageRequest& r, const LensSequence& rowsNow) {
    const LensSystem& lens = *r.lens;
    set = true;
    rows = rowsNow;
    frontFocalZ = lens.frontFocalZ;
    rearFocalZ = lens.rearFocalZ;
    frontPrincipalZ = lens.frontPrincipalZ;
    rearPrincipalZ = lens.rearPrincipalZ;
    objectDistance = lens.objectDistance;
    imageZ = lens.imageZ;
    rayOrigin = r.rayOrigin;
    cocMm = r.cocMm;
    format = r.format;
    colour = r.colour != nullptr;
    mtfLpmm = r.mtfLpmm;
    coarse = r.dragging;
}

bool UpdatePage(int page, const PageRequest& request, AnalysisPages& pages) {
    if (page < 0 || page >= kAnalysisPageCount || request.lens == nullptr) return false;
    pages.rowsNow.Assign(*request.lens, LightTravel::FromObjectSide);
    PageInputs& inputs = pages.computedFor[page];
    const AnalysisPage& shown = kAnalysisPages[page];
    // Match and Take both see this reduced copy. With the frequencies moved from 10/30 to 40/80,
    // the spot diagram still compares 10/30 with 10/30 and stands.
    PageRequest r = request;
    r.dragging = request.dragging && shown.coarseWhileDragging;
    if (!shown.readsColour) r.colour = nullptr;
    if (!shown.readsMtfLpmm) r.mtfLpmm = PageRequest{}.mtfLpmm;
    // A coarse result stands while the drag goes on and nothing changes; a full one always.
    if (inputs.Match(r, pages.rowsNow) && (r.dragging || !inputs.coarse)) return false;
    shown.compute(r, pages);
    // Recorded from r, so coarse is true only for a page that sampled coarsely. On release
    // r.dragging is false while coarse is still true, which forces one full computation; that
    // clears it.
    inputs.Take(r, pages.rowsNow);
    return true;
}

void ComputeAllPages(const PageRequest& request, AnalysisPages& pages) {
    // The lens must not be null: the computations dereference it unchecked.
    for (const AnalysisPage& page : kAnalysisPages) page.compute(request, pages);
}
