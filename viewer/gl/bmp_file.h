// Windows BMP pictures: 24 bits per pixel, uncompressed, rows from the bottom
// up, each row filled up with zero bytes to a multiple of 4 bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace dvz {

// Bytes of one stored row: 3 width rounded up to a multiple of 4.
int64_t BmpStride(int width);
// 54 header bytes and the rows.
int64_t BmpFileSize(int width, int height);

// pixels: blue, green, red per pixel, BmpStride(width) bytes per row, the
// bottom row first. False when the file cannot be written.
bool WriteBmp(const std::filesystem::path& path, int width, int height, std::span<const uint8_t> pixels);

}  // namespace dvz
