#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A PNG read back as 8-bit RGB, rows from the top, 3 bytes per pixel.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    // 0xRRGGBB at (x, y), y from the top.
    std::uint32_t At(int x, int y) const;
};

// Reads the PNG at path; false (image untouched) when it is not a readable PNG.
bool ReadPng(const std::string& path, RgbImage& image);
