#include "gl/bmp_file.h"

#include <array>
#include <fstream>

namespace dvz {

namespace {

constexpr int HEADERBYTES = 14 + 40;  // file header and info header

template <size_t N>
void put(std::array<uint8_t, HEADERBYTES>& header, size_t offset, uint32_t value) {
  for (size_t i = 0; i < N; ++i) header[offset + i] = static_cast<uint8_t>(value >> (8 * i));  // little-endian
}

}  // namespace

int64_t BmpStride(int width) { return (3 * static_cast<int64_t>(width) + 3) / 4 * 4; }

int64_t BmpFileSize(int width, int height) { return HEADERBYTES + BmpStride(width) * height; }

bool WriteBmp(const std::filesystem::path& path, int width, int height, std::span<const uint8_t> pixels) {
  if (width < 1 || height < 1 || static_cast<int64_t>(pixels.size()) < BmpStride(width) * height) return false;
  std::array<uint8_t, HEADERBYTES> header{};
  header[0] = 'B';
  header[1] = 'M';
  put<4>(header, 2, static_cast<uint32_t>(BmpFileSize(width, height)));
  put<4>(header, 10, HEADERBYTES);  // offset of the pixel rows
  put<4>(header, 14, 40);           // size of the info header
  put<4>(header, 18, static_cast<uint32_t>(width));
  put<4>(header, 22, static_cast<uint32_t>(height));  // positive: bottom-up rows
  put<2>(header, 26, 1);                               // planes
  put<2>(header, 28, 24);                              // bits per pixel
  // compression, image size, resolutions and colour counts stay 0
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(header.data()), HEADERBYTES);
  out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(BmpStride(width) * height));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace dvz
