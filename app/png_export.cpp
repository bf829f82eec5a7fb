/*
 * Copies the back buffer into memory and encodes it as a PNG. WriteWindowPng reads the pixels and
 * builds a table of row pointers into them, which WriteRows hands to libpng; the pixel buffer must
 * therefore outlive that call. The GL context must be current.
 */
#include "app/png_export.h"

#include <GL/gl.h>
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <vector>

namespace {

// libpng reports errors by longjmp; nothing with a destructor lives between setjmp and the
// calls that may jump.
bool WriteRows(std::FILE* file, int width, int height, std::vector<png_bytep>& rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // A libpng error in any call below lands here with a nonzero value, so both structs are freed
    // on this path too.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool WriteWindowPng(std::FILE* file, int width, int height) {
    if (width < 1 || height < 1) {
        // Clears any stale error, since no system call failed here.
        errno = 0;
        return false;
    }
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> pixels(stride * static_cast<std::size_t>(height));
    // Rows are packed without padding: at width 5 a row is 15 bytes, but GL's default alignment of
    // 4 would write 16 and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // GL's rows run from the bottom, a PNG's from the top.
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        rows[static_cast<std::size_t>(y)] =
            pixels.data() + stride * static_cast<std::size_t>(height - 1 - y);
    }
    return WriteRows(file, width, height, rows);
}
