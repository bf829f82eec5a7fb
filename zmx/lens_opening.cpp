/*
 * Decides by content whether a path holds a .zmx file, and loads a lens either way. LoadLensFile
 * looks at the first bytes, then hands the path straight to the loader or converts the whole file
 * in memory and loads the resulting text. TakeGlassOptions stands apart: it strips the glass
 * options from the command line and collects the overrides that the conversion takes.
 */
#include "zmx/lens_opening.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "zmx/text_decoding.h"

bool ReadFileBytes(const char* path, std::string& bytes, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    try {
        if (limit == 0) {
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } else {
            // The buffer is sized first and then cut to gcount, so a 100-byte file read with a
            // limit of 4096 yields 100 bytes.
            bytes.resize(limit);
            in.read(&bytes[0], static_cast<std::streamsize>(limit));
            bytes.resize(static_cast<std::size_t>(in.gcount()));
        }
    } catch (const std::exception&) {
        return false;  // a directory opens but cannot be read
    }
    // Reading past the end sets eofbit and failbit but not badbit, so a file shorter than the
    // limit still counts as read.
    return !in.bad();
}

namespace {

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool LooksLikeZmx(const std::string& bytes) {
    const TextEncoding encoding = DetectTextEncoding(bytes);
    if (encoding == TextEncoding::Utf16LittleEndian || encoding == TextEncoding::Utf16BigEndian) {
        return true;
    }
    static const std::set<std::string> keywords = {
        "VERS", "MODE", "NAME", "NOTE", "UNIT", "SURF", "PFIL", "LANG", "ENPD", "FNUM",
        "FLOA", "GCAT", "FTYP", "XFLN", "YFLN", "WAVM", "WAVL", "PWAV", "ENVD", "GFAC",
        "RAIM", "PUSH", "SDMA", "ROPD", "PICB", "POLS", "GLRS", "GSTD", "NSCD", "COFN"};
    std::size_t i = encoding == TextEncoding::Utf8WithBom ? 3 : 0;
    while (i < bytes.size() &&
           (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) {
        ++i;
    }
    const std::string word = bytes.substr(i, 4);
    // The keyword must end at a blank or at the end of the bytes: "SURF 0" passes, while "SURFACE"
    // fails on the A after its fourth letter.
    const bool ends = i + 4 == bytes.size() ||
                      (i + 4 < bytes.size() && (bytes[i + 4] == ' ' || bytes[i + 4] == '\t' ||
                                                bytes[i + 4] == '\r' || bytes[i + 4] == '\n'));
    return ends && keywords.count(word) != 0;
}

bool LoadLensFile(LensSystem& lens, const char* path, const std::vector<GlassOverride>& overrides,
                  std::string& why) {
    why.clear();
    // The loader's own reason (a bad asphere line), where it gives one.
    const auto loadAsWritten = [&] {
        const bool loaded = lens.Load(path);
        if (!loaded) why = lens.loadError;
        return loaded;
    };
    // Only a regular file is looked into first: a pipe or a device must reach the loader whole.
    struct stat status;
    if (stat(path, &status) != 0 || !S_ISREG(status.st_mode)) return loadAsWritten();
    std::string start;
    if (!ReadFileBytes(path, start, kZmxSniffBytes) || !LooksLikeZmx(start)) {
        return loadAsWritten();
    }

    std::string bytes;
    if (!ReadFileBytes(path, bytes)) return loadAsWritten();
    std::string text;
    // The conversion is not given lens, so a failure here leaves it as it was.
    if (!ConvertZmxBytes(bytes, BaseName(path), overrides, text, why)) return false;
    std::istringstream converted(text);
    if (!lens.Load(converted)) {
        why = lens.loadError.empty() ? "the converted lens could not be loaded" : lens.loadError;
        return false;
    }
    return true;
}

bool TakeGlassOptions(int& argc, char** argv, std::vector<GlassOverride>& overrides,
                      std::string& why) {
    // Kept arguments slide down over the removed ones, starting at index 1 so that the program
    // name stays. Since kept never passes i, no unread argument is overwritten: with "prog --glass
    // A=1.5 x", x moves to index 1 and argc becomes 2. On a false return argc is unchanged, but
    // entries may already have moved.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string value;
        if (arg == "--glass") {
            if (i + 1 >= argc) {
                why = "--glass needs NAME=INDEX";
                return false;
            }
            value = argv[++i];
        } else if (arg.rfind("--glass=", 0) == 0) {
            value = arg.substr(8);
        } else {
            argv[kept++] = argv[i];
            continue;
        }
        GlassOverride glass;
        if (!ParseGlassOverride(value, glass, why)) return false;
        overrides.push_back(glass);
    }
    argc = kept;
    argv[argc] = nullptr;
    return true;
}
