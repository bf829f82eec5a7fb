/*
 * Turns a colour analysis into short text lines, with no drawing. When the analysis is not ready,
 * the result is a single line giving the reason, taken from the lens set; otherwise it is four
 * lines: axial colour, lateral colour, the RMS of each wavelength and the white RMS. A value that
 * is not finite passes through one helper that prints "--" in its place, so the formats handed to
 * it carry the unit.
 */
#include "view/colour_panel_text.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "dispersion/wavelengths.h"
#include "view/line_writer.h"

namespace {

using PanelLine = LineWriter<kPanelLineCapacity>;

// A number with its unit when it has a value; "--" without one otherwise.
void AddValue(PanelLine& line, const char* format, double value) {
    if (std::isfinite(value)) {
        line.Add(format, value);
    } else {
        line.Add("--");
    }
}

}  // namespace

void ColourFailureText(const ColourLenses& colour, char* text, std::size_t size) {
    // Rows without dispersion are reported first; the wavelength that failed is named only when no
    // row is missing.
    const std::vector<int>& rows = colour.MissingRows();
    if (rows.empty()) {
        std::snprintf(text, size, "colour: the lens cannot be traced at %1.1fnm",
                      colour.FailedWavelengthNm());
        return;
    }
    int used =
        std::snprintf(text, size, "colour: no dispersion for row%s", rows.size() > 1 ? "s" : "");
    // snprintf returns the length the whole text needs, even when it cuts it. With size 30,
    // "colour: no dispersion for rows" gives used = 30, so the loop must stop here: going on would
    // write past the buffer, and with a larger used the unsigned size - used would wrap round.
    for (std::size_t i = 0; i < rows.size() && used >= 0 && static_cast<std::size_t>(used) < size;
         ++i) {
        used += std::snprintf(text + used, size - static_cast<std::size_t>(used), "%s %d",
                              i == 0 ? "" : ",", rows[i]);
    }
}

void WavelengthName(double wavelengthNm, char* name, std::size_t size) {
    // The match is exact, so a wavelength even slightly off a line's constant is printed as a
    // number.
    const char* line = wavelengthNm == kFLineNm   ? "F"
                       : wavelengthNm == kDLineNm ? "d"
                       : wavelengthNm == kCLineNm ? "C"
                       : wavelengthNm == kGLineNm ? "g"
                                                  : nullptr;
    if (line != nullptr) {
        std::snprintf(name, size, "%s", line);
    } else {
        std::snprintf(name, size, "%gnm", wavelengthNm);
    }
}

void ComposeColourPanelText(const ColourAnalysis& colour, const ColourLenses& lenses,
                            ColourPanelText& text) {
    // Each line below takes the next slot through count++, so a further line needs a larger
    // kColourPanelLines.
    text.count = 0;
    if (!colour.ready) {
        ColourFailureText(lenses, text.lines[0].data(), text.lines[0].size());
        text.count = 1;
        return;
    }
    constexpr std::size_t kCount = ColourLenses::kCount;
    char names[kCount][16];
    for (std::size_t i = 0; i < kCount; ++i) {
        WavelengthName(colour.wavelengths[i].wavelengthNm, names[i], sizeof names[i]);
    }
    const char* first = names[0];
    const char* last = names[kCount - 1];

    PanelLine axial(text.lines[text.count++]);
    axial.Add("axial colour %s-%s ", first, last);
    AddValue(axial, "%+.3fmm", colour.axialColourMm);
    if (!std::isfinite(colour.axialColourMm)) axial.Add("  (no paraxial image)");

    // Without a fan from the ray origin the lines above say why; a wavelength whose own chief
    // ray is missing is named.
    PanelLine lateral(text.lines[text.count++]);
    lateral.Add("lateral colour %s-%s ", first, last);
    AddValue(lateral, "%+.1fum", colour.lateralColourUm);
    // Only the two end wavelengths enter the difference, so only they are checked, and the first
    // one lacking a chief ray is named.
    for (std::size_t i : {std::size_t{0}, kCount - 1}) {
        if (!colour.hasObjectPoint || std::isfinite(colour.wavelengths[i].chiefFilmHeight)) {
            continue;
        }
        lateral.Add("  (no chief ray at %s)", names[i]);
        break;
    }

    // "RMS F d C 12.1 10.4 13.0um": the unit after the last value that has one.
    PanelLine rms(text.lines[text.count++]);
    rms.Add("RMS");
    for (const char* name : names) rms.Add(" %s", name);
    // kCount means no wavelength has a value, and then no unit is printed. With 12.1, 10.4 and a
    // missing third value, lastValue ends at 1 and the line reads "12.1 10.4um --".
    std::size_t lastValue = kCount;
    for (std::size_t i = 0; i < kCount; ++i) {
        if (std::isfinite(colour.wavelengths[i].fan.rmsBlurUm)) lastValue = i;
    }
    for (std::size_t i = 0; i < kCount; ++i) {
        rms.Add(" ");
        AddValue(rms, i == lastValue ? "%.1fum" : "%.1f", colour.wavelengths[i].fan.rmsBlurUm);
    }

    PanelLine white(text.lines[text.count++]);
    white.Add("RMS white ");
    AddValue(white, "%.1fum", colour.whiteRmsUm);
}
