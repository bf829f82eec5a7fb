#pragma once

#include "analysis/field_analysis.h"
#include "view/page_picture.h"

// The field page and the MTF page of the analysis panel composed as pictures (page_picture.h)
// from an analysis across the frame, without any drawing: plots against image height from the
// axis to the format's corner, with their titles, scales and words. Lengths in window pixels
// (the 9-by-15 font's characters), y down from the top.

// Where a page is drawn.
struct PageBox {
    int x = 0, y = 0, width = 0, height = 0;
};

// The words a page says when the curves were sampled coarsely while the user drags.
extern const char* const kCoarseNote;  // "coarse while dragging"

// The field page: its title ("field, 36x24"), four small plots against image height, each with
// its caption, in two rows: the distortion in per cent against the paraxial image ("distortion
// %"), the tangential (dashed) and sagittal (solid) foci in mm from the film ("focus mm, T - -
// S -"), the vignetting and the relative illumination in per cent. Each plot's vertical scale
// is round (1, 2 or 5 times a power of ten) and holds its curve, ±, with a zero line, or 0 to
// 100 % for the last two; its labels stand left of the box, the heights' ends (0 and the
// corner's, "21.6mm") under the lower plots. A point without a value breaks its curve. With
// `coarse`, kCoarseNote on the last line. Plots that do not fit the box's height are left out,
// never drawn past it.
void ComposeFieldPage(const FieldAnalysis& analysis, bool coarse, const PageBox& box,
                      PagePicture& picture);

// The MTF page: its title ("MTF 10/30 lp/mm, geometric", or with the diffraction factor
// "MTF 10/30 lp/mm x diffraction f/1.5"), a legend line, the MTF from 0 to 1 against image
// height, one ink per frequency (the lower First, the higher Second), sagittal solid and
// meridional dashed; below it the through-focus curve of the higher frequency at the ray
// origin's height ("through focus, 30 lp/mm at 10.0mm") from −0.2 to +0.2 mm with the film at
// 0 and the best focus marked ("best focus +0.130mm", or "best focus beyond the range"); with
// `coarse`, kCoarseNote. With colour, the title says "F d C".
void ComposeMtfPage(const FieldAnalysis& analysis, bool diffraction, bool coarse,
                    const PageBox& box, PagePicture& picture);
