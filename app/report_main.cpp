// kavoptic-report: loads a lens, readies it exactly as the viewer does at start-up, and prints
// its first-order numbers as one JSON object on standard output, without opening a window.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis/analysis_pages.h"
#include "analysis/colour_analysis.h"
#include "analysis/film_format.h"
#include "analysis/image_analysis.h"
#include "app/analysis_report.h"
#include "app/colour_report.h"
#include "app/viewer_state.h"
#include "dispersion/colour_lenses.h"
#include "lens/lens_system.h"
#include "paraxial/afocal.h"
#include "paraxial/lens_preparation.h"
#include "view/export_file.h"
#include "view/svg_canvas.h"
#include "zmx/lens_opening.h"

namespace {

const char* const kUsage =
    "Usage: kavoptic-report [--focus MM] [--fstop N] [--glass NAME=INDEX]... [--svg FILE]\n"
    "                       [--analysis [--origin-y MM] [--coc MM] [--format WxH]\n"
    "                                   [--wavelengths NM,NM,NM] [--mtf-lpmm A,B]]\n"
    "                       <lens file>\n"
    "       kavoptic-report --help\n"
    "\n"
    "Loads the lens, readies it as the viewer does at start-up (initial zoom, exit pupil for the\n"
    "file's stop, cardinal points, smallest f-number, focus at 2000 mm) and prints its numbers\n"
    "as one JSON object. Positions are absolute z in mm (front vertex at 0, film side -z).\n"
    "\n"
    "  --focus MM  then focus at an object distance of MM mm, as a middle drag would;\n"
    "              adds \"focusAccepted\" (false: the lens refused, the numbers stay)\n"
    "  --fstop N   then ask for f-number N, as the = and - keys do; adds \"fStopAccepted\"\n"
    "              (false: below the smallest f-number, or not reachable)\n"
    "  --analysis  add the analysis panel's numbers as an \"analysis\" object, and colour as\n"
    "              a \"colour\" object (null, with \"colourMissingRows\", when some glass row's\n"
    "              dispersion is unknown)\n"
    "  --origin-y MM  the ray origin's height on the film for --analysis (default 0)\n"
    "  --coc MM    the circle of confusion for --analysis's depth of field (default: the\n"
    "              format's, 0.03 on 36x24)\n"
    "  --format WxH  the film format for --analysis's angle of view, width by height in mm\n"
    "              (default 36x24; 23.6x15.7 is APS-C, 17.3x13 Four Thirds, 13.2x8.8 1-inch,\n"
    "              56x56 6x6, 121x97 4x5 inch)\n"
    "  --mtf-lpmm A,B  the two frequencies in line pairs per mm of --analysis's MTF, the lower\n"
    "              first (default 10,30); the through-focus curve is at the higher\n"
    "  --wavelengths NM,NM,NM  the three wavelengths of \"colour\", in nm from 350 to 1100\n"
    "              (default 486.1327,587.5618,656.2725: the F, d and C lines); the d-line\n"
    "              stays the reference\n"
    "  --glass NAME=INDEX  the index of a glass that a .zmx lens file names and neither\n"
    "              it nor the glass table has (repeatable)\n"
    "  --svg FILE  also write the viewer's start-up view, options applied, to FILE as SVG\n"
    "              (it replaces FILE only once it is written whole)\n"
    "  --help      print this text and exit\n"
    "\n"
    "Exit status: 0 on success, 1 when the lens cannot be read or readied, 2 on a usage error.\n";

constexpr int kFailure = 1;
constexpr int kUsageError = 2;

struct Options {
    const char* lensPath = nullptr;
    bool focus = false;
    float focusDistance = 0.0f;
    bool fStop = false;
    float fNumber = 0.0f;
    bool help = false;
    bool analysis = false;
    float originY = 0.0f;
    bool coc = false;
    float cocMm = kDefaultCocMm;
    FilmFormat format = kFilmFormats[0];
    std::array<double, 2> mtfLpmm{10.0, 30.0};
    std::array<double, ColourLenses::kCount> wavelengthsNm = ColourLenses().wavelengthsNm;
    std::vector<GlassOverride> glasses;
    const char* svgPath = nullptr;
};

// The whole token as a finite float; no leading blanks, no trailing characters.
bool ParseNumber(const char* text, float& value) {
    const char* end = text + std::strlen(text);
    float parsed = 0.0f;
    const auto [rest, error] = std::from_chars(text, end, parsed);
    if (error != std::errc() || rest != end || rest == text || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

// "WxH": two positive finite numbers of mm joined by an x, as 36x24 or 23.6x15.7; the format of
// the table of that size, or one named as written.
bool ParseFormat(const char* text, FilmFormat& format) {
    const char* x = std::strchr(text, 'x');
    if (x == nullptr) return false;
    const std::string width(text, x);
    float w = 0.0f, h = 0.0f;
    if (!ParseNumber(width.c_str(), w) || !ParseNumber(x + 1, h)) return false;
    if (!(w > 0.0f) || !(h > 0.0f)) return false;
    format = FormatOfSize(w, h, text);
    return true;
}

// "A,B": two positive finite frequencies joined by a comma, the first the lower.
bool ParseFrequencies(const char* text, std::array<double, 2>& lpmm) {
    const char* comma = std::strchr(text, ',');
    if (comma == nullptr) return false;
    const std::string first(text, comma);
    float a = 0.0f, b = 0.0f;
    if (!ParseNumber(first.c_str(), a) || !ParseNumber(comma + 1, b)) return false;
    if (!(a > 0.0f) || !(b > a)) return false;
    // The text's own values, not their floats: 12.3 lp/mm is 12.3.
    lpmm = {std::strtod(first.c_str(), nullptr), std::strtod(comma + 1, nullptr)};
    return true;
}

// "NM,NM,NM": three numbers of nm within what film and sensors record, 350 to 1100, joined by
// commas, as 486.1327,587.5618,656.2725.
bool ParseWavelengths(const char* text, std::array<double, ColourLenses::kCount>& wavelengths) {
    std::array<double, ColourLenses::kCount> parsed{};
    const char* at = text;
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        const char* comma = std::strchr(at, ',');
        const bool last = i + 1 == parsed.size();
        if (last != (comma == nullptr)) return false;
        const std::string number = last ? std::string(at) : std::string(at, comma);
        float nm = 0.0f;
        if (!ParseNumber(number.c_str(), nm) || !(nm >= 350.0f && nm <= 1100.0f)) return false;
        // The text's own value, not its float: 587.5618 is the d-line exactly.
        parsed[i] = std::strtod(number.c_str(), nullptr);
        if (!last) at = comma + 1;
    }
    wavelengths = parsed;
    return true;
}

bool UsageError(const std::string& message) {
    std::fprintf(stderr, "kavoptic-report: %s\n%s", message.c_str(), kUsage);
    return false;
}

// Reads the arguments into options. On a usage error prints it with the usage to standard error
// and returns false. --help ends the reading at once.
bool ParseArguments(int argc, char** argv, Options& options) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool isOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!isOption) {
            if (options.lensPath != nullptr) return UsageError("unexpected argument '" + arg + "'");
            options.lensPath = argv[i];
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help") {
            options.help = true;
            return true;
        } else if (arg == "--analysis") {
            options.analysis = true;
        } else if (arg == "--origin-y" || arg == "--coc") {
            if (i + 1 >= argc) return UsageError(arg + " needs a number");
            const bool coc = arg == "--coc";
            float& value = coc ? options.cocMm : options.originY;
            if (!ParseNumber(argv[++i], value) || (coc && !(value > 0.0f))) {
                return UsageError(arg + " needs a " + (coc ? "positive " : "") + "number, not '" +
                                  argv[i] + "'");
            }
            if (coc) options.coc = true;
        } else if (arg == "--format") {
            if (i + 1 >= argc) return UsageError("--format needs a width and height, WxH in mm");
            if (!ParseFormat(argv[++i], options.format)) {
                return UsageError(std::string("--format needs a positive width and height in mm, "
                                              "WxH (36x24), not '") +
                                  argv[i] + "'");
            }
        } else if (arg == "--mtf-lpmm") {
            const std::string need =
                "--mtf-lpmm needs two frequencies in lp/mm, the lower first, A,B (10,30)";
            if (i + 1 >= argc) return UsageError(need);
            if (!ParseFrequencies(argv[++i], options.mtfLpmm)) {
                return UsageError(need + ", not '" + argv[i] + "'");
            }
        } else if (arg == "--wavelengths") {
            const std::string expected =
                "--wavelengths needs three wavelengths in nm from 350 to 1100, NM,NM,NM "
                "(486.1327,587.5618,656.2725)";
            if (i + 1 >= argc) return UsageError(expected);
            if (!ParseWavelengths(argv[++i], options.wavelengthsNm)) {
                return UsageError(expected + ", not '" + argv[i] + "'");
            }
        } else if (arg == "--svg") {
            if (i + 1 >= argc) return UsageError("--svg needs a file name");
            options.svgPath = argv[++i];
        } else if (arg == "--focus" || arg == "--fstop") {
            if (i + 1 >= argc) return UsageError(arg + " needs a number");
            const bool focus = arg == "--focus";
            float& value = focus ? options.focusDistance : options.fNumber;
            if (!ParseNumber(argv[++i], value)) {
                return UsageError(arg + " needs a number, not '" + argv[i] + "'");
            }
            (focus ? options.focus : options.fStop) = true;
        } else {
            return UsageError("unknown option '" + arg + "'");
        }
    }
    if (options.lensPath == nullptr) return UsageError("no lens file given");
    return true;
}

// A float as a JSON number, exactly as stored (a float converted to double prints exactly);
// null when it is infinite or not a number.
nlohmann::ordered_json Number(float value) {
    if (!std::isfinite(value)) return nullptr;
    return static_cast<double>(value);
}

nlohmann::ordered_json Report(const LensSystem& lens, float scale) {
    const LensElement* stop = lens.ApertureStop();
    nlohmann::ordered_json report;
    report["elements"] = lens.elements.size();
    report["frontFocalZ"] = Number(lens.frontFocalZ);
    report["rearFocalZ"] = Number(lens.rearFocalZ);
    report["frontPrincipalZ"] = Number(lens.frontPrincipalZ);
    report["rearPrincipalZ"] = Number(lens.rearPrincipalZ);
    report["focalLength"] = Number(lens.rearPrincipalZ - lens.rearFocalZ);
    report["exitPupilZ"] = Number(lens.exitPupil.z);
    report["exitPupilDiameter"] = Number(2.0f * lens.exitPupil.y);
    report["fStop"] = Number(lens.fStop);
    report["minFStop"] = Number(lens.minFStop);
    report["stopAperture"] = stop != nullptr ? Number(stop->aperture) : nullptr;
    report["objectDistance"] = Number(lens.objectDistance);
    report["imageZ"] = Number(lens.imageZ);
    report["scale"] = Number(scale);
    return report;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string why;
    if (!TakeGlassOptions(argc, argv, options.glasses, why)) {
        UsageError(why);
        return kUsageError;
    }
    if (!ParseArguments(argc, argv, options)) return kUsageError;
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    LensSystem lens;
    if (!LoadLensFile(lens, options.lensPath, options.glasses, why)) {
        std::fprintf(stderr, "Cannot open the lens file: %s.\n", options.lensPath);
        if (!why.empty()) std::fprintf(stderr, "%s\n", why.c_str());
        return kFailure;
    }

    // The viewer's own start values: its window height sets the zoom, its focus distance the
    // first focus.
    const ViewerState start;
    const float scale = InitialScale(start.windowHeight, lens.MaxAperture());
    const PreparationResult prepared = PrepareLens(lens, start.focusDistance);
    if (prepared != PreparationResult::Ready) {
        std::fputs(PreparationMessage(prepared), stderr);
        return kFailure;
    }

    // A refocus does not touch the stop, and a new f-number does not refocus, as in the viewer.
    bool focusAccepted = false;
    if (options.focus) focusAccepted = lens.Focus(options.focusDistance);

    bool fStopAccepted = false;
    if (options.fStop) {
        fStopAccepted = lens.SetFStop(options.fNumber);
        // The viewer images the resized stop, and its next frame puts the whole lens's cardinal
        // points back; a failure there would leave numbers that belong to no lens state.
        if (fStopAccepted && !lens.ComputeExitPupil()) {
            std::fputs(PreparationMessage(PreparationResult::NoExitPupil), stderr);
            return kFailure;
        }
        RayPath imageSidePath;
        RayPath objectSidePath;
        if (!lens.ComputeCardinalPoints(imageSidePath, objectSidePath)) {
            std::fputs(PreparationMessage(PreparationResult::NoCardinalPoints), stderr);
            return kFailure;
        }
    }

    nlohmann::ordered_json report = Report(lens, scale);
    // Light that enters parallel leaves parallel: the image numbers above say nothing.
    if (IsAfocal(lens)) report["afocal"] = true;
    if (options.focus) report["focusAccepted"] = focusAccepted;
    if (options.fStop) report["fStopAccepted"] = fStopAccepted;
    if (options.analysis) {
        // As the panel sees it in the viewer's next frame, which first puts back the whole lens's
        // cardinal points (for the stop as now sized), with the ray origin on the film plane at
        // the asked height.
        LensSystem frame = lens;
        RayPath imageSidePath = RayPath::Discarding();
        RayPath objectSidePath = RayPath::Discarding();
        frame.ComputeCardinalPoints(imageSidePath, objectSidePath);
        const float coc = options.coc ? options.cocMm : DefaultCircleOfConfusionMm(options.format);
        const Point origin(0.0f, options.originY, frame.imageZ);
        // Every page of the panel, at the d-line (the MTF page's too).
        static AnalysisPages pages;
        PageRequest request;
        request.lens = &frame;
        request.rayOrigin = origin;
        request.cocMm = coc;
        request.format = options.format;
        request.mtfLpmm = options.mtfLpmm;  // the curves across the frame refined, as after a drag
        ComputeAllPages(request, pages);
        const ImageAnalysis& analysis = pages.image;
        report["analysis"] = AnalysisPagesJson(pages);
        // Colour whenever every glass's dispersion is known: the same analysis at each wavelength.
        ColourLenses colour;
        colour.wavelengthsNm = options.wavelengthsNm;
        if (colour.Update(frame)) {
            ColourAnalysis colourAnalysis;
            ColourScratch colourScratch;
            AnalyzeColour(frame, colour, analysis, origin, colourScratch, colourAnalysis);
            report["colour"] = ColourJson(colourAnalysis);
        } else {
            report["colour"] = nullptr;
            if (!colour.MissingRows().empty()) {
                report["colourMissingRows"] = colour.MissingRows();
            } else {
                report["colourFailedWavelengthNm"] = colour.FailedWavelengthNm();
            }
        }
    }

    if (options.svgPath != nullptr) {
        // The viewer's first frame after the same steps: the ray origin on the image plane.
        ViewerState view = start;
        view.scale = scale;
        view.rayOrigin = Point(0.0f, 0.0f, lens.imageZ);
        std::string why;
        if (!WriteTextFile(options.svgPath, FrameSvg(lens, view.View()), why)) {
            std::fprintf(stderr, "kavoptic-report: cannot write %s: %s.\n", options.svgPath,
                         why.c_str());
            return kFailure;
        }
    }

    const std::string text = report.dump(2) + "\n";
    if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) != 0) {
        std::fputs("kavoptic-report: cannot write the report.\n", stderr);
        return kFailure;
    }
    return 0;
}
