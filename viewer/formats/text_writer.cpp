/*
 * Opens the file binary and truncating, so lines keep LF alone; print formats a record into a
 * 512-byte stack buffer, formatting again on the heap when more is needed, and close reports a
 * failed write through notify. WriteTextFile writes a whole text at once and leaves the message to
 * its caller.
 */
#include "formats/text_writer.h"

#include <cstdarg>
#include <string>
#include <vector>

#include "model/notify.h"

namespace dvz {

TextWriter::TextWriter(const std::filesystem::path& path) : path_(path) {
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_.is_open()) notify("File: " + path.string() + " cannot be written.");
}

void TextWriter::write(std::string_view text) { out_.write(text.data(), static_cast<std::streamsize>(text.size())); }

void TextWriter::print(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return;
  // vsnprintf returns the full length wanted, so an n of 512 or more means the text was cut.
  if (static_cast<std::size_t>(n) < sizeof text) {
    write({text, static_cast<std::size_t>(n)});
    return;
  }
  // A long label or a huge number: format again into room of its size.
  std::vector<char> longer(static_cast<std::size_t>(n) + 1);
  // The first pass used up the argument list, so it is started again.
  va_start(args, format);
  std::vsnprintf(longer.data(), longer.size(), format, args);
  va_end(args);
  write({longer.data(), static_cast<std::size_t>(n)});
}

bool TextWriter::close() {
  if (!out_.is_open()) return false;
  out_.close();
  if (out_.fail()) {
    notify("File: " + path_.string() + " cannot be written.");
    return false;
  }
  return true;
}

bool WriteTextFile(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

}  // namespace dvz
