#include "driver/services/command_file.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>

#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/state/qx_module.h"

namespace qx {

namespace {

// A note on the command file: into the log, and on the screen when the job
// echoes its progress there.
void commandnote(const std::string& text) {
  logline(text);
  if (qx_module.terminal != 0) std::cout << text << std::endl;
}

// The value of the rest of the line as type; false when it is missing or
// does not read.
bool readvalue(std::string rest, std::string_view type, CommandValue& com) {
  int flag = 0;
  if (type == "INT") {
    oneint(rest, com.intvalue, flag);
  } else if (type == "REA") {
    onereal(rest, com.realvalue, flag);
  } else if (type == "CHR") {
    // a word runs to the next blank, so "out/x.xplor" is one value
    com.text = firstword(rest, 1);
    if (com.text.empty()) flag = flagmissing;
  }
  return flag == 0;
}

// Deletes the command file once it has been read; a file that stays would
// be read again in every cycle.
void deletecommandfile(const std::string& name) {
  std::error_code ec;
  std::filesystem::remove(std::filesystem::path(name), ec);
  if (ec)
    commandnote("Cannot delete file" + name +
                ", problem with permission rights? Delete the file manually or correct the problem.");
}

}  // namespace

int usercom(std::string_view key, std::string_view type) {
  QxModule& m = qx_module;
  m.com = CommandValue{};
  const std::string name(trimright(m.comfile));
  if (name.empty()) return 0;
  const std::filesystem::path path(name);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return 0;

  std::ifstream in;
  // a folder or device of that name is not a command file, and is never
  // deleted
  if (std::filesystem::is_regular_file(path, ec)) in.open(path, std::ios::binary);
  if (!in.is_open()) {
    commandnote("Cannot open the file " + name + "although it exists. Ignoring it.");
    return 0;
  }

  std::string line;
  bool good = static_cast<bool>(std::getline(in, line));
  if (good) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > static_cast<size_t>(maxlinelength)) line.resize(maxlinelength);
    const std::string_view k = trimright(key);
    // another key: the file stays for the key that is asked for next
    if (line.compare(0, k.size(), k) != 0) return 0;
    good = readvalue(line.substr(k.size()), type, m.com);
  }
  in.close();
  if (!good)
    commandnote("Reading error or invalid key/value in the " + name + ". Ignoring it and deleting.");
  deletecommandfile(name);
  return good ? 1 : 0;
}

}  // namespace qx
