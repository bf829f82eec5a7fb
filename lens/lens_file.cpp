// The lens description file, read into the element list: the table (lens/lens_table.h) placed
// surface by surface, its comment lines applied (asphere lines, lens/asphere_line.h; glass and
// abbe lines, which give the medium behind a row its dispersion, lens/glass_line.h; padding
// lines, lens/padding_line.h), the list reversed to run from the image side.
#include <fstream>
#include <istream>
#include <string>

#include "lens/lens_system.h"
#include "lens/lens_table.h"

// A lens too large for memory, or any other failure that throws, fails the load like a file
// that cannot be read: nothing thrown leaves the loader.
bool LensSystem::Load(const char* path) try {
    loadError.clear();
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file.is_open()) return false;
    return Load(file);
} catch (...) {
    return false;
}

bool LensSystem::Load(std::istream& in) try {
    loadError.clear();
    elements.clear();
    elements.shrink_to_fit();
    rowDispersion.clear();

    LensTable table;
    const LensTableEnd end = ReadLensTable(in, table, loadError);
    elements = FileOrderElements(table.rows);
    switch (end) {
        case LensTableEnd::FourZeros:
        case LensTableEnd::BadCommentLine:
            return false;  // the rows before it stay, in file order
        case LensTableEnd::Unreadable:
            Reverse();
            return false;
        case LensTableEnd::Complete:
            break;
    }
    if (!ApplyCommentLines(table, elements, rowDispersion, loadError)) return false;
    Reverse();
    return elements.size() >= 5;
} catch (...) {
    return false;
}
