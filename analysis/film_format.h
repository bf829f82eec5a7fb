#pragma once

#include <array>

// The film (or sensor) format the angle of view is measured on and the default circle of
// confusion is scaled to. Lengths in mm.
struct FilmFormat {
    const char* label = "36x24";  // as the panel and the report name it
    float widthMm = 36.0f;
    float heightMm = 24.0f;
};

// The formats the viewer's g key steps through, 36x24 first: APS-C, Four Thirds, 1-inch, 6x6 and
// 4x5 inch.
constexpr std::array<FilmFormat, 6> kFilmFormats = {{
    {"36x24", 36.0f, 24.0f},
    {"APS-C", 23.6f, 15.7f},
    {"4/3", 17.3f, 13.0f},
    {"1in", 13.2f, 8.8f},
    {"6x6", 56.0f, 56.0f},
    {"4x5in", 121.0f, 97.0f},
}};

// Half the format's diagonal: the corner's distance from the axis.
float HalfDiagonalMm(const FilmFormat& format);

// The circle of confusion a print of the format is usually judged by: 0.030 mm on 36x24, scaled
// with the diagonal (0.020 on APS-C, 0.015 on Four Thirds, 0.108 on 4x5 inch).
float DefaultCircleOfConfusionMm(const FilmFormat& format);

// The table's entry of that size (its label), or the size itself under the given label.
FilmFormat FormatOfSize(float widthMm, float heightMm, const char* label);
