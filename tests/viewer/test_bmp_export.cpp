// BMP pictures: header, row stride and file size, a file decoded by PIL, and
// the export of the scene at any size with the view restored afterwards.
#include <gtest/gtest.h>

#include <sstream>

#include "gl/bmp_file.h"
#include "model_fixture.h"
#include "run_oracle.h"
#include "scene_fixture.h"

using dvztest::ViewFixture;

namespace {

// Reads four bytes as a little-endian unsigned value, the byte at `at` lowest; bytes 54, 0, 0, 0
// give 54.
uint32_t le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
  return v;
}

// The file path goes first, then the "x,y" points; the oracle prints the format, mode and size,
// then one "r g b" line per point. EXPECT is used because gtest's ASSERT works only in functions
// returning void.
std::vector<std::string> decoded(const std::filesystem::path& file, std::vector<std::string> points) {
  points.insert(points.begin(), file.string());
  const auto oracle = dvztest::runoracle("read_bmp.py", points);
  EXPECT_EQ(oracle.status, 0) << oracle.output;
  std::vector<std::string> lines;
  std::istringstream in(oracle.output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(BmpFile, StrideAndSize) {
  struct Case {
    int width, height;
    int64_t stride, size;
  };
  // A row holds 3 bytes a pixel rounded up to a multiple of 4, after a 54-byte header: 641 pixels
  // take 1923 bytes, padded to 1924, and 54 + 1924 = 1978; 2 x 3 gives 54 + 8 * 3 = 78.
  for (const Case& c : {Case{640, 480, 1920, 54 + 1920 * 480}, Case{641, 1, 1924, 1978}, Case{1, 1, 4, 58},
                        Case{2, 3, 8, 78}, Case{4, 2, 12, 78}, Case{5000, 5000, 15000, 54 + 15000LL * 5000}}) {
    EXPECT_EQ(dvz::BmpStride(c.width), c.stride) << c.width;
    EXPECT_EQ(dvz::BmpFileSize(c.width, c.height), c.size) << c.width << " x " << c.height;
  }
}

TEST(BmpFile, HeaderAndRowsReadBackByPil) {
  dvztest::ScratchDir dir("bmp_file");
  // 3 x 2 pixels, bottom row first: blue, green, red bytes; one fill byte a row.
  const std::vector<uint8_t> pixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0,   // bottom: blue green red
                                       10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 0, 0};  // top
  ASSERT_TRUE(dvz::WriteBmp(dir.path / "small.bmp", 3, 2, pixels));
  const std::string file = dir.read("small.bmp");
  // Nine pixel bytes a row padded to twelve, two rows after the 54-byte header.
  ASSERT_EQ(file.size(), 54u + 2 * 12);
  EXPECT_EQ(file.substr(0, 2), "BM");
  // Standard BMP offsets: file size at 2, pixel data offset at 10, info header size at 14, width
  // at 18, height at 22 (positive, so rows run bottom-up), planes at 26 and 24 bits a pixel at 28.
  EXPECT_EQ(le32(file, 2), file.size());
  EXPECT_EQ(le32(file, 10), 54u);
  EXPECT_EQ(le32(file, 14), 40u);
  EXPECT_EQ(le32(file, 18), 3u);
  EXPECT_EQ(le32(file, 22), 2u);
  EXPECT_EQ(file[26], 1);
  EXPECT_EQ(file[28], 24);
  // Compression, image size, both resolutions and both colour counts are all written as zero.
  for (size_t at : {30, 34, 38, 42, 46, 50}) EXPECT_EQ(le32(file, at), 0u) << at;

  // PIL counts rows from the top.
  const auto lines = decoded(dir.path / "small.bmp", {"0,1", "1,1", "2,1", "0,0", "2,0"});
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "BMP RGB 3 2");
  EXPECT_EQ(lines[1], "0 0 255");
  EXPECT_EQ(lines[2], "0 255 0");
  EXPECT_EQ(lines[3], "255 0 0");
  EXPECT_EQ(lines[4], "30 20 10");
  EXPECT_EQ(lines[5], "90 80 70");

  EXPECT_FALSE(dvz::WriteBmp(dir.path / "nofolder" / "x.bmp", 3, 2, pixels));
  // A 3 x 3 picture needs 36 bytes, but only 24 are given.
  EXPECT_FALSE(dvz::WriteBmp(dir.path / "short.bmp", 3, 3, pixels));  // fewer bytes than rows
}

TEST(BmpExport, PictureOfAnySizeLeavesTheViewAsItWas) {
  // Interlaced stereo is chosen so the test can check that the export restores a mode other than
  // mono.
  ViewFixture f("bmp_export", 120, 90, dvz::STEREOINTERLACED);
  ASSERT_GL(f);
  f.view.Display.BackgroundColor = {0.2f, 0.4f, 0.6f};
  f.view.InitGLState();
  f.carbonpair();
  f.view.Translation = {-1.15f, -0.4f, -0.4f};  // the pair in the centre
  f.view.OnDraw();
  const auto before = f.surface.ReadPixels();

  // 641 x 1: a stride of 1924 bytes, one fill byte.
  const auto file = f.dir.path / "wide.bmp";
  ASSERT_TRUE(f.view.SaveBitmap(file, 641, 1));
  EXPECT_EQ(std::filesystem::file_size(file), 1978u);
  const std::string bytes = f.dir.read("wide.bmp");
  // The byte after the 1923 pixel bytes of the single row is the fill byte.
  EXPECT_EQ(bytes[54 + 1923], 0);
  auto lines = decoded(file, {"0,0", "640,0"});
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "BMP RGB 641 1");
  // Each channel is the setting times 255: 0.2, 0.4 and 0.6 give 51, 102 and 153.
  EXPECT_EQ(lines[1], "51 102 153");  // the background, 0.2 0.4 0.6
  EXPECT_EQ(lines[2], "51 102 153");

  // The view keeps its mode, size, extents and framebuffer.
  EXPECT_EQ(f.view.ActualDisplayMode, dvz::STEREOINTERLACED);
  EXPECT_EQ(f.view.ViewportWidth, 120);
  EXPECT_EQ(f.view.ViewportHeight, 90);
  // ExtentX is the width over the height of the 120 x 90 window.
  EXPECT_FLOAT_EQ(f.view.ExtentX, 120.0f / 90.0f);
  EXPECT_FLOAT_EQ(f.view.ExtentY, 1.0f);
  GLint framebuffer = 0, viewport[4] = {};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(static_cast<unsigned>(framebuffer), f.surface.Framebuffer());
  EXPECT_EQ(viewport[2], 120);
  EXPECT_EQ(viewport[3], 90);
  f.view.OnDraw();
  // A redraw after the export must match the earlier frame pixel for pixel.
  EXPECT_EQ(f.surface.ReadPixels(), before);

  // A square picture shows the atoms in the middle, the background at the corner.
  ASSERT_TRUE(f.view.SaveBitmap(f.dir.path / "square.bmp", 200, 200));
  lines = decoded(f.dir.path / "square.bmp", {"0,0", "100,100"});
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "BMP RGB 200 200");
  EXPECT_EQ(lines[1], "51 102 153");
  EXPECT_NE(lines[2], "51 102 153");
}

TEST(BmpExport, RefusedSizesAndUnwritableFiles) {
  ViewFixture f("bmp_refused", 64, 48);
  ASSERT_GL(f);
  f.carbonpair();
  dvztest::MessageRecorder messages;
  // Zero and negative sides are refused, and so are sides above 5000. Each refusal records one
  // message and must not create the file.
  for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {5001, 10}, {10, 5001}, {-3, 4}}) {
    EXPECT_FALSE(f.view.SaveBitmap(f.dir.path / "refused.bmp", w, h)) << w << " x " << h;
    EXPECT_FALSE(std::filesystem::exists(f.dir.path / "refused.bmp"));
  }
  EXPECT_EQ(messages.messages.size(), 5u);
  EXPECT_FALSE(f.view.SaveBitmap(f.dir.path / "nofolder" / "x.bmp", 32, 32));
  // The unwritable path adds a sixth message, after the five refusals.
  ASSERT_EQ(messages.messages.size(), 6u);
  EXPECT_NE(messages.messages.back().find("cannot be written"), std::string::npos);
  EXPECT_EQ(f.view.ViewportWidth, 64);
  EXPECT_EQ(f.view.ActualDisplayMode, dvz::MONO);
  // The largest side is accepted.
  EXPECT_TRUE(f.view.SaveBitmap(f.dir.path / "tall.bmp", 1, 5000));
  // One pixel pads to a 4-byte row, so 5000 rows take 20000 bytes after the header.
  EXPECT_EQ(std::filesystem::file_size(f.dir.path / "tall.bmp"), 54u + 4 * 5000);
}
