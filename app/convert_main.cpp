// kavoptic-convert: a .zmx lens file to a lens description file, or back.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "zmx/lens_opening.h"
#include "zmx/zmx_export.h"
#include "zmx/zmx_import.h"

namespace {

const char* const kUsage =
    "Usage: kavoptic-convert [--glass NAME=INDEX]... INPUT.zmx [OUTPUT.lens]\n"
    "       kavoptic-convert --to zmx INPUT.lens [OUTPUT.zmx]\n"
    "\n"
    "Converts a sequential .zmx lens file into a lens description file (its header says where\n"
    "every index and aperture came from and what was approximated), or with --to zmx a lens\n"
    "file into a .zmx file. The result goes to OUTPUT, or to standard output.\n"
    "\n"
    "  --glass NAME=INDEX  the d-line index of a glass that neither the file nor the glass\n"
    "                      table has (repeatable)\n"
    "  --to lens|zmx       what to write (default: lens)\n"
    "  --help              print this text and exit\n"
    "\n"
    "Exit status: 0 on success, 1 when the input cannot be converted, 2 on a usage error.\n";

constexpr int kFailure = 1;
constexpr int kUsageError = 2;

int UsageError(const std::string& message) {
    std::fprintf(stderr, "kavoptic-convert: %s\n%s", message.c_str(), kUsage);
    return kUsageError;
}

int Failure(const std::string& input, const std::string& why) {
    std::fprintf(stderr, "kavoptic-convert: cannot convert %s: %s\n", input.c_str(), why.c_str());
    return kFailure;
}

bool Write(const std::string& path, const std::string& text) {
    // An empty path means standard output. fputs may only fill the buffer, so the flush is what
    // brings out a failure such as a full disk.
    if (path.empty()) return std::fputs(text.c_str(), stdout) != EOF && std::fflush(stdout) == 0;
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Closing writes the last buffered bytes and marks the stream if that fails, so the state must
    // be tested after it. A failed open shows up in the same test.
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<GlassOverride> overrides;
    std::string why;
    // Has to run before the loop below, which has no case for --glass and would report it as an
    // unknown option.
    if (!TakeGlassOptions(argc, argv, overrides, why)) return UsageError(why);

    std::string to = "lens";
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" or an empty argument counts as a file name, and so does everything after
        // "--", which lets a name begin with a dash.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--to") {
            if (i + 1 >= argc) return UsageError("--to needs lens or zmx");
            // Stepping i here keeps the value from being read as a file name on the next turn.
            // When --to is repeated, the last one wins.
            to = argv[++i];
            if (to != "lens" && to != "zmx")
                return UsageError("--to needs lens or zmx, not '" + to + "'");
        } else {
            return UsageError("unknown option '" + arg + "'");
        }
    }
    if (files.empty()) return UsageError("no input file given");
    if (files.size() > 2) return UsageError("unexpected argument '" + files[2] + "'");
    const std::string& input = files[0];
    const std::string output = files.size() == 2 ? files[1] : "";

    std::string text;
    if (to == "zmx") {
        // Checked only after the whole command line is read, since --to may come after --glass.
        if (!overrides.empty()) return UsageError("--glass applies to a .zmx input only");
        if (!ExportLensFile(input, text, why)) return Failure(input, why);
    } else {
        std::string bytes;
        if (!ReadFileBytes(input.c_str(), bytes)) return Failure(input, "the file cannot be read");
        // Only the start of the file is tested; substr cuts the count down by itself when the file
        // is shorter than kZmxSniffBytes.
        if (!LooksLikeZmx(bytes.substr(0, kZmxSniffBytes))) {
            return Failure(input, "not a .zmx lens file (for a lens file, use --to zmx)");
        }
        // The converter gets the name without its directories: lenses/a.zmx is passed as a.zmx.
        const std::size_t slash = input.rfind('/');
        const std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
        if (!ConvertZmxBytes(bytes, name, overrides, text, why)) return Failure(input, why);
    }
    // The output is opened only once the conversion has succeeded, so a failed one leaves an
    // existing output file as it was.
    if (!Write(output, text)) {
        std::fprintf(stderr, "kavoptic-convert: cannot write %s\n",
                     output.empty() ? "to standard output" : output.c_str());
        return kFailure;
    }
    return 0;
}
