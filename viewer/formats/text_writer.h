// Text output of the viewer's exporters: the file is created (an existing one
// truncated) and written through a buffer, records filled in with printf
// formats; lines end with LF alone. A file that cannot be created or written
// is reported through the notifier (model/notify.h), naming the file. The
// settings files, made whole in memory, are written at once by WriteTextFile.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace dvz {

class TextWriter {
 public:
  explicit TextWriter(const std::filesystem::path& path);
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // False (after the message) when the file could not be created.
  bool is_open() const { return out_.is_open(); }
  void write(std::string_view text);
  // One record in a printf format; floats are passed as doubles.
  [[gnu::format(printf, 2, 3)]] void print(const char* format, ...);
  // Flushes and closes; false (after the message) when some write failed.
  bool close();

 private:
  std::filesystem::path path_;
  std::ofstream out_;
};

// Creates or replaces the file with the whole text; false when it cannot be
// written. No message: the caller says what failed.
bool WriteTextFile(const std::filesystem::path& path, std::string_view text);

}  // namespace dvz
