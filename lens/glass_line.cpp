/*
 * Turns glass and abbe comment lines into the dispersion of the medium behind each file row, and
 * writes such lines back. The work has two stages: ParseGlassLine checks one line by itself while
 * the table is being read, and ApplyGlassLines later checks the collected lines against the
 * finished rows, using FindGlass to pick a glass. Each stage fills a local result and hands it
 * over only on success, so a failure leaves the caller's data alone and gives a message that
 * quotes the line.
 */
#include "lens/glass_line.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "lens/comment_words.h"
#include "lens/printable_text.h"

namespace {

// Seven significant digits hide the rounding of a float index: 1.5168 held as a float and widened
// to double still prints as 1.5168. A text too long for the buffer is cut by snprintf.
std::string Number(double value, const char* format = "%.7g") {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string GlassNames(const std::vector<const Glass*>& glasses) {
    std::string names;
    for (const Glass* g : glasses) {
        names += (names.empty() ? "" : ", ") + g->name + " (" + g->catalogue + ")";
    }
    return names;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "" : ", ") + w;
    return text;
}

// The glass a line names: in its catalogue, or among every catalogue's glass of that name the
// one nearest the row's index. nullptr, with the reason in `error`, when there is none.
const Glass* FindGlass(const GlassLine& line, const GlassTable& table, double nd,
                       std::string& error) {
    // A catalogue given on the line is binding: a glass of that name found elsewhere is only
    // listed in the message, not used instead.
    if (!line.catalogue.empty()) {
        const std::string catalogue = table.CatalogueNamed(line.catalogue);
        if (catalogue.empty()) {
            error = "catalogue " + PrintableText(line.catalogue) +
                    " is not in the glass table, which has " + Joined(table.Catalogues()) + ".";
            return nullptr;
        }
        if (const Glass* g = table.FindIn(line.name, catalogue)) return g;
        const std::vector<const Glass*> elsewhere = table.FindAll(line.name);
        error = "glass " + PrintableText(line.name) + " is not in catalogue " + catalogue;
        error += elsewhere.empty() ? " (nearest: " + GlassNames(table.Nearest(line.name, 5)) + ")."
                                   : " (it is in: " + GlassNames(elsewhere) + ").";
        return nullptr;
    }
    const std::vector<const Glass*> named = table.FindAll(line.name);
    if (named.empty()) {
        error = "glass " + PrintableText(line.name) +
                " is not in the glass table (nearest: " + GlassNames(table.Nearest(line.name, 5)) +
                ").";
        return nullptr;
    }
    // Example: for a row index of 1.519, glasses of the same name with nd 1.5168 and 1.5200 are
    // 0.0022 and 0.0010 away, so the second is taken. On a tie the earlier one in the list stays.
    // The distance may still be too large; ApplyGlassLines checks that.
    const Glass* nearest = named.front();
    for (const Glass* g : named) {
        if (std::fabs(g->nd - nd) < std::fabs(nearest->nd - nd)) nearest = g;
    }
    return nearest;
}

}  // namespace

GlassLineParse ParseGlassLine(const std::string& comment, GlassLine& line, std::string& error) {
    const std::vector<std::string> words = CommentWords(comment);
    if (words.empty()) return GlassLineParse::Comment;
    GlassLine read;
    if (words[0] == "glass:") {
        read.form = GlassLine::Form::Glass;
    } else if (words[0] == "abbe:") {
        read.form = GlassLine::Form::Abbe;
    } else {
        return GlassLineParse::Comment;
    }
    const bool glass = read.form == GlassLine::Form::Glass;
    read.text = QuotedCommentLine(words);
    const std::string where = (glass ? "Glass line " : "Abbe line ") + read.text + ": ";

    // Must come before words[1] is looked at. A lone "glass:" is therefore an error, not free
    // text.
    if (words.size() < 2) {
        error = where + "no row number.";
        return GlassLineParse::Malformed;
    }
    // As for asphere lines: a first word that is no number at all makes the line free text.
    if (!IsNumberWord(words[1])) return GlassLineParse::Comment;
    // From here on the line is taken as meant for the program, so each further mistake is
    // malformed and fails the load.
    if (!ReadRowNumber(words[1], read.row) || read.row < 1) {
        error = where + "\"" + PrintableText(words[1]) +
                "\" is not a row number (rows count from 1, the front row).";
        return GlassLineParse::Malformed;
    }
    read.rowText = words[1];
    if (glass) {
        if (words.size() < 3) {
            error = where + "no glass name after the row.";
            return GlassLineParse::Malformed;
        }
        if (words.size() > 4) {
            error = where + "more than a glass name and its catalogue after the row.";
            return GlassLineParse::Malformed;
        }
        // The name and catalogue are stored unchecked, since no glass table is at hand here;
        // ApplyGlassLines looks them up.
        read.name = words[2];
        if (words.size() == 4) read.catalogue = words[3];
    } else {
        if (words.size() != 3) {
            error = where + "one value expected after the row, the Abbe number vd.";
            return GlassLineParse::Malformed;
        }
        const char* begin = words[2].c_str();
        char* end = nullptr;
        read.vd = std::strtod(begin, &end);
        // Besides trailing characters and overflow, this stops NaN, which would pass the range
        // test below because both of its comparisons are false for NaN.
        if (end == begin || *end != '\0' || !std::isfinite(read.vd)) {
            error = where + "the Abbe number \"" + PrintableText(words[2]) + "\" is not a number.";
            return GlassLineParse::Malformed;
        }
        // Both limits are themselves allowed: 10 and 120 pass, 9.9 does not.
        if (read.vd < kSmallestAbbeNumber || read.vd > kLargestAbbeNumber) {
            error = where + "the Abbe number " + words[2] + " is out of range (" +
                    Number(kSmallestAbbeNumber) + " to " + Number(kLargestAbbeNumber) +
                    ", those of optical glasses).";
            return GlassLineParse::Malformed;
        }
    }
    line = read;
    // Returned for abbe lines too; line.form tells the two apart.
    return GlassLineParse::Glass;
}

// Has to run before LensSystem::Reverse, which changes both the order of the elements and their
// indices: row numbers and the index column match fileOrder only until then.
bool ApplyGlassLines(const std::vector<GlassLine>& lines, const std::vector<LensElement>& fileOrder,
                     const GlassTable* table, std::vector<MediumDispersion>& rows,
                     std::string& error) {
    if (lines.empty()) {
        rows.clear();
        return true;
    }
    std::vector<MediumDispersion> read(fileOrder.size());
    for (const GlassLine& line : lines) {
        const bool glass = line.form == GlassLine::Form::Glass;
        const std::string where = (glass ? "Glass line " : "Abbe line ") + line.text + ": ";
        if (line.row > static_cast<long>(fileOrder.size())) {
            error = where + "row " + line.rowText + " does not exist (the file has " +
                    std::to_string(fileOrder.size()) + " rows).";
            return false;
        }
        // Row 1 is entry 0. The subtraction relies on ParseGlassLine having refused rows below 1.
        const std::size_t i = static_cast<std::size_t>(line.row - 1);
        const std::string row = "row " + std::to_string(line.row);
        const LensElement& e = fileOrder[i];
        // Tested before the index, because a stop carries index 0 and would otherwise be reported
        // as having an index that is no glass's.
        if (e.isStop) {
            error = where + row + " is the aperture stop, which is not a medium.";
            return false;
        }
        if (e.refractiveIndex == 1.0f) {
            error = where + row + " is air (index 1), which has no " +
                    (glass ? "glass." : "Abbe number.");
            return false;
        }
        MediumDispersion& target = read[i];
        // An entry filled by an earlier line marks a duplicate, whichever form came first, so a
        // row cannot have both a glass and an abbe line.
        if (target.source != MediumDispersion::Source::Unknown) {
            error = where + row + " already has " +
                    (target.source == MediumDispersion::Source::Abbe ? "an \"abbe:\""
                                                                     : "a \"glass:\"") +
                    " line.";
            return false;
        }
        const double nd = e.refractiveIndex;
        // Written as a negation so that a NaN index is refused as well; infinity passes the first
        // test and is caught by the second.
        if (!(nd > 1.0) || !std::isfinite(nd)) {
            error = where + row + "'s index " + Number(nd) +
                    " is no glass's: a glass has a finite index above 1.";
            return false;
        }
        if (!glass) {
            target = AbbeDispersion(nd, line.vd);
            continue;
        }
        // Reached by glass lines only, so a file with nothing but abbe lines loads without a
        // table.
        if (table == nullptr) {
            error = where + "the glass table (glass/optical_glass.tsv) was not found.";
            return false;
        }
        std::string why;
        const Glass* g = FindGlass(line, *table, nd, why);
        if (g == nullptr) {
            error = where + why;
            return false;
        }
        // Example: a row index of 1.52 against an nd of 1.5168 differs by 0.0032 and is refused,
        // while 1.518 differs by 0.0012 and passes. The accepted row keeps its own index, which is
        // what GlassDispersion receives beside the glass.
        if (std::fabs(g->nd - nd) > kGlassNdTolerance) {
            error = where + row + "'s index " + Number(nd) + " differs from the nd " +
                    Number(g->nd) + " of " + g->name + " (" + g->catalogue + ") by " +
                    Number(std::fabs(g->nd - nd), "%.4f") + ", more than " +
                    Number(kGlassNdTolerance) + ".";
            return false;
        }
        if (!GlassDispersion(*g, nd, target)) {
            error = where + "the glass table gives no dispersion for " + g->name + " (" +
                    g->catalogue + ").";
            return false;
        }
    }
    rows = read;
    return true;
}

// The space after "#" matters: ReadLensTable recognises a comment only when "#" is a token of its
// own. Writing the catalogue makes the line name this very glass on reading, without a choice by
// nearest nd.
std::string FormatGlassLine(long row, const Glass& glass) {
    return "# glass: " + std::to_string(row) + " " + glass.name + " " + glass.catalogue + "\n";
}

// Six significant digits are kept, so row 2 with 64.17 gives "# abbe: 2 64.17".
std::string FormatAbbeLine(long row, double vd) {
    return "# abbe: " + std::to_string(row) + " " + Number(vd, "%.6g") + "\n";
}
