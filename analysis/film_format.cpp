/*
 * Derives sizes from a format's diagonal and looks formats up by width and height.
 */
#include "analysis/film_format.h"

#include <cmath>

namespace {

double Diagonal(const FilmFormat& format) {
    return std::hypot(static_cast<double>(format.widthMm), static_cast<double>(format.heightMm));
}

}  // namespace

float HalfDiagonalMm(const FilmFormat& format) { return static_cast<float>(Diagonal(format) / 2); }

float DefaultCircleOfConfusionMm(const FilmFormat& format) {
    return static_cast<float>(0.03 * Diagonal(format) / Diagonal(kFilmFormats[0]));
}

FilmFormat FormatOfSize(float widthMm, float heightMm, const char* label) {
    // The match is exact and orientation counts: 24 by 36 finds no entry. The label pointer is
    // stored uncopied, so its string must outlive the result.
    for (const FilmFormat& f : kFilmFormats) {
        if (f.widthMm == widthMm && f.heightMm == heightMm) return f;
    }
    return FilmFormat{label, widthMm, heightMm};
}
