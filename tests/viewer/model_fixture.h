// Helpers of the viewer model tests: a notifier that records the messages,
// installing an element list, and reading a small molecule fixture.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/element_table.h"
#include "model/molecule.h"
#include "model/notify.h"

namespace dvztest {

// Records every message while it lives.
class MessageRecorder {
 public:
  MessageRecorder()
      : previous_(dvz::setnotifier(
            [this](const std::string&, const std::string& text) { messages.push_back(text); })) {}
  ~MessageRecorder() { dvz::setnotifier(previous_); }
  std::vector<std::string> messages;

 private:
  dvz::Notifier previous_;
};

inline dvz::ElementRecord element(const std::string& symbol, float covalent, float tolerance,
                                  float red = 0.5f, float green = 0.5f, float blue = 0.5f) {
  return {symbol, covalent, 1.5f * covalent, tolerance, 1.0f, red, green, blue};
}

inline void useelements(const std::vector<dvz::ElementRecord>& records) {
  dvz::ElementTable = {};
  for (std::size_t i = 0; i < records.size(); ++i) dvz::ElementTable.records[i] = records[i];
  dvz::ElementTable.elementCount = static_cast<int>(records.size());
}

struct MoleculeFixture {
  std::vector<dvz::ElementRecord> elements;
  std::vector<dvz::Atom> atoms;  // made after the elements are installed
};

// "element <symbol> <covalent radius> <tolerance>" and "atom <label> <x> <y> <z>"
// lines; installs the elements.
inline MoleculeFixture readmolecule(const std::string& name) {
  MoleculeFixture fixture;
  std::ifstream in(std::string(QX_TEST_DATA) + "/viewer/" + name);
  std::vector<std::string> atomlines;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "element") {
      std::string symbol;
      float radius, tolerance;
      fields >> symbol >> radius >> tolerance;
      fixture.elements.push_back(element(symbol, radius, tolerance));
    } else if (kind == "atom") {
      atomlines.push_back(line);
    }
  }
  useelements(fixture.elements);
  for (const std::string& line : atomlines) {
    std::istringstream fields(line);
    std::string kind, label;
    float x, y, z;
    fields >> kind >> label >> x >> y >> z;
    fixture.atoms.emplace_back(label, x, y, z);
  }
  return fixture;
}

}  // namespace dvztest
