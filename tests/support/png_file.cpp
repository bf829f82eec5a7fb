/*
 * Decodes a PNG with libpng's simplified API into packed RGB bytes, which At then indexes by
 * pixel.
 */
#include "tests/support/png_file.h"

#include <png.h>

std::uint32_t RgbImage::At(int x, int y) const {
    // With width 4, pixel (1, 2) starts at byte (2 * 4 + 1) * 3 = 27.
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return (std::uint32_t{rgb[i]} << 16) | (std::uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
}

bool ReadPng(const std::string& path, RgbImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    png.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(png));
    // A row stride of 0 packs the rows without padding, top row first, as At's index needs.
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return false;
    }
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb = std::move(pixels);
    return true;
}
