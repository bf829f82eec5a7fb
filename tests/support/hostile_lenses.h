#pragma once

// Lens files as a careless or hostile user might hand them to the programs, and what each must
// lead to: a lens that starts, or one clear start-up message. Shared by the report, viewer and
// GL tests so that all three agree on every file. Small files live in tests/fixtures/hostile;
// the large ones are written by the test into a TempFile from the contents given here.

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/temp_file.h"
#include "tests/support/test_paths.h"

namespace hostile {

// The start-up messages, without the line feed that ends each one.
enum class Outcome { Starts, CannotOpen, NoExitPupil, NoCardinalPoints };

struct HostileLens {
    const char* name;
    const char* fixture;        // file in tests/fixtures/hostile, or nullptr for generated contents
    std::string (*contents)();  // the generated file when fixture is nullptr
    Outcome outcome;
    // For CannotOpen: the line that follows the message, naming what is wrong with the file, or
    // nullptr when the message stands alone.
    const char* reason = nullptr;
};

// Test names and failure messages show the case by its name.
inline void PrintTo(const HostileLens& lens, std::ostream* os) { *os << lens.name; }

// A small lens of two positive elements around a stop, written on one line.
inline const char* OneLineLens() {
    return "40 6 1.6 30 -200 8 1 30 0 8 0 18 200 6 1.6 30 -40 40 1 30";
}

// One line of about 4 MB: a whole lens, then a lone "#" commenting out the rest of the line.
inline std::string LongCommentLine() {
    return std::string(OneLineLens()) + " # " + std::string(4000000, 'x') + "\n";
}

// One token of 4 MB of digits: a number far beyond any float, the only token in the file.
inline std::string LongNumberToken() { return std::string(4000000, '7'); }

// An asphere line of about 4 MB: the row, then a million zero coefficients.
inline std::string LongAsphereLine() {
    std::string text = "# asphere: 1 -0.5";
    for (int i = 0; i < 1000000; ++i) text += " 0e0";
    return text + "\n" + OneLineLens() + "\n";
}

constexpr int kMillion = 1000000;

// A million rows: flat air surfaces at the front vertex (which the trace passes over), then the
// small lens.
inline std::string MillionRowsAirInFront() {
    std::string text;
    text.reserve(12u * kMillion + 100);
    for (int i = 0; i < kMillion - 5; ++i) text += "1e8 0 1 30\n";
    return text + OneLineLens() + "\n";
}

// A million glass rows and no stop.
inline std::string MillionRowsNoStop() {
    std::string text;
    text.reserve(14u * kMillion);
    for (int i = 0; i < kMillion; ++i) text += "100 1 1.5 30\n";
    return text;
}

inline const std::vector<HostileLens>& Cases() {
    using O = Outcome;
    static const std::vector<HostileLens> cases = {
        {"nan_radius", "nan_radius.lens", nullptr, O::NoCardinalPoints},
        {"nan_thickness", "nan_thickness.lens", nullptr, O::NoExitPupil},
        {"nan_index", "nan_index.lens", nullptr, O::NoExitPupil},
        {"nan_aperture", "nan_aperture.lens", nullptr, O::Starts},
        {"nan_stop_aperture", "nan_stop_aperture.lens", nullptr, O::Starts},
        {"inf_radius", "inf_radius.lens", nullptr, O::NoCardinalPoints},
        {"inf_index", "inf_index.lens", nullptr, O::NoCardinalPoints},
        {"inf_aperture", "inf_aperture.lens", nullptr, O::NoExitPupil},
        {"minus_inf_radius", "minus_inf_radius.lens", nullptr, O::NoExitPupil},
        {"minus_inf_thickness", "minus_inf_thickness.lens", nullptr, O::NoExitPupil},
        {"beyond_float_radius", "beyond_float_radius.lens", nullptr, O::NoExitPupil},
        {"beyond_float_thickness", "beyond_float_thickness.lens", nullptr, O::NoExitPupil},
        {"beyond_float_aperture", "beyond_float_aperture.lens", nullptr, O::NoExitPupil},
        {"negative_aperture", "negative_aperture.lens", nullptr, O::NoExitPupil},
        {"negative_stop_aperture", "negative_stop_aperture.lens", nullptr, O::NoExitPupil},
        {"zero_aperture", "zero_aperture.lens", nullptr, O::Starts},
        {"zero_stop_aperture", "zero_stop_aperture.lens", nullptr, O::Starts},
        {"zero_thickness", "zero_thickness.lens", nullptr, O::NoCardinalPoints},
        {"negative_thickness", "negative_thickness.lens", nullptr, O::NoExitPupil},
        {"all_air", "all_air.lens", nullptr, O::Starts},
        {"radius_zero_surface", "radius_zero_surface.lens", nullptr, O::NoCardinalPoints},
        {"radius_below_half_aperture", "radius_below_half_aperture.lens", nullptr, O::Starts},
        {"no_stop", "no_stop.lens", nullptr, O::NoExitPupil},
        {"two_stops", "two_stops.lens", nullptr, O::Starts},
        {"stop_first_row", "stop_first_row.lens", nullptr, O::Starts},
        {"stop_last_row", "stop_last_row.lens", nullptr, O::Starts},
        {"no_f_number_passes", "no_f_number_passes.lens", nullptr, O::Starts},
        {"all_stops", "all_stops.lens", nullptr, O::Starts},
        {"weak_power", "weak_power.lens", nullptr, O::Starts},
        {"negative_index", "negative_index.lens", nullptr, O::Starts},
        {"denormal_thickness", "denormal_thickness.lens", nullptr, O::Starts},
        {"tiny_apertures", "tiny_apertures.lens", nullptr, O::Starts},
        {"stop_in_rear_focal_plane", "stop_in_rear_focal_plane.lens", nullptr, O::Starts},
        {"nul_bytes", "nul_bytes.lens", nullptr, O::Starts},
        {"only_nul_bytes", "only_nul_bytes.lens", nullptr, O::CannotOpen},
        {"long_comment_line", nullptr, LongCommentLine, O::Starts},
        {"long_number_token", nullptr, LongNumberToken, O::CannotOpen},
        {"million_rows", nullptr, MillionRowsAirInFront, O::Starts},
        {"million_rows_no_stop", nullptr, MillionRowsNoStop, O::NoExitPupil},
        {"asphere_row_missing", "asphere_row_missing.lens", nullptr, O::CannotOpen,
         "Asphere line \"# asphere: 6 -1\": row 6 does not exist (the file has 5 rows)."},
        {"asphere_row_zero", "asphere_row_zero.lens", nullptr, O::CannotOpen,
         "Asphere line \"# asphere: 0 -1\": \"0\" is not a row number (rows count from 1, the "
         "front row)."},
        {"asphere_on_stop", "asphere_on_stop.lens", nullptr, O::CannotOpen,
         "Asphere line \"# asphere: 3 -1 1e-5\": row 3 is the aperture stop, which is not a "
         "surface."},
        {"asphere_not_a_number", "asphere_not_a_number.lens", nullptr, O::CannotOpen,
         "Asphere line \"# asphere: 1 -0.5 1e-5 abc\": A6 \"abc\" is not a number within the "
         "float range."},
        {"asphere_nan_conic", "asphere_nan_conic.lens", nullptr, O::CannotOpen,
         "Asphere line \"# asphere: 1 nan\": k \"nan\" is not a number within the float range."},
        {"asphere_beyond_float_term", "asphere_beyond_float_term.lens", nullptr, O::CannotOpen,
         "Asphere line \"# asphere: 4 0 1e39\": A4 \"1e39\" is not a number within the float "
         "range."},
        {"asphere_twice", "asphere_twice.lens", nullptr, O::CannotOpen,
         "Asphere line \"# asphere: 1 -0.6\": row 1 already has an \"asphere:\" line."},
        {"asphere_too_many_terms", "asphere_too_many_terms.lens", nullptr, O::CannotOpen,
         "Asphere line \"# asphere: 1 0 1e-5 1e-7 1e-9 1e-11 1e-13 1e-15 1e-17 1e-19\": more "
         "than the conic constant and the seven terms A4 to A16."},
        {"asphere_long_line", nullptr, LongAsphereLine, O::CannotOpen,
         "An asphere line is longer than 1024 characters."},
        {"asphere_huge_terms", "asphere_huge_terms.lens", nullptr, O::NoCardinalPoints},
        {"asphere_small_domain", "asphere_small_domain.lens", nullptr, O::Starts},
        {"asphere_flat_base", "asphere_flat_base.lens", nullptr, O::Starts},
        {"asphere_hyperbolic", "asphere_hyperbolic.lens", nullptr, O::Starts},
    };
    return cases;
}

// The case's lens file on disk: its fixture, or its contents written to a temporary file that
// lives as long as this object.
class HostileLensFile {
public:
    explicit HostileLensFile(const HostileLens& lens) {
        if (lens.fixture != nullptr) {
            path_ = FixturePath(std::string("hostile/") + lens.fixture);
        } else {
            temp_ = std::make_unique<TempFile>(lens.contents());
            path_ = temp_->path();
        }
    }
    const std::string& path() const { return path_; }

private:
    std::unique_ptr<TempFile> temp_;
    std::string path_;
};

// The message start-up prints for the outcome, line feed included, and the reason's line after
// it when there is one; "" for a lens that starts.
inline std::string Message(Outcome outcome, const std::string& path, const char* reason = nullptr) {
    switch (outcome) {
        case Outcome::Starts:
            return "";
        case Outcome::CannotOpen:
            return "Cannot open the lens file: " + path + ".\n" +
                   (reason != nullptr ? std::string(reason) + "\n" : std::string());
        case Outcome::NoExitPupil:
            return "Failed to compute exit pupil.\n";
        case Outcome::NoCardinalPoints:
            return "Failed to compute cardinal points.\n";
    }
    return "";
}

}  // namespace hostile
