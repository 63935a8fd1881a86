/*
 * Turns the viewer's command line into actions. CutCommandLine cuts a text into tokens, while
 * arguments the system has already cut are taken as they are. Walk reads the tokens from left to
 * right, and each option takes its values from the tokens after it. Options change the engine's
 * Display, map modes and normals, or the caller's display mode; any other token is loaded as a map
 * file into the next slot. Levels asked for with -lcp and -lcs are only stored during the walk and
 * written onto the loaded maps after it, and a token error stops the walk so the tokens after it
 * are ignored.
 */
#include "app/core/command_line.h"

#include <array>
#include <cstddef>

#include "formats/text_reader.h"
#include "model/notify.h"

namespace dvz {

namespace {

// Tests the six blank characters of the C locale on the char itself, with no locale and no
// conversion to unsigned char.
bool isspace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Drops leading and trailing blanks; a text of blanks only gives an empty string, since first then
// reaches last.
std::string trim(const std::string& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && isspace(text[first])) ++first;
  while (last > first && isspace(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// Option text in a column of 32 characters, then its explanation.
std::string column(const std::string& option, const std::string& text) {
  // An option shorter than 32 characters is padded to 32, so "-s" gets 30 blanks; a longer one
  // gets a single blank so the two never run together.
  return option + std::string(option.size() < 32 ? 32 - option.size() : 1, ' ') + text;
}

void printhelp(std::ostream& out) {
  // The indent lines up continuation lines under the explanation column that column() pads to.
  const std::string indent(32, ' ');
  const std::string lines[] = {
      "DVZ cmd option:",
      "------------------------------------------",
      column("-s", "OpenGL setting (StereoHW)"),
      column("-i", "OpenGL setting (StereoInterlaced)"),
      column("-v", "OpenGL setting (StereoVertical)"),
      column("-lcp [level1 level2 level3]", "level control primary map settings"),
      indent + "This argument needs 3 values",
      column("-lcs [level1 level2 level3]", "level control secondary map settings"),
      indent + "This argument needs 3 values",
      column("-uca [0|1]", "unit cell axes visibility; 1=visible, 0=hidden"),
      column("-mds [0|1|2|3|4|5]", "Molecule display style. 0=off, 1=line, 2=cylinder"),
      indent + "3=ball and line, 4=ball and cylinder, 5=scaled ball",
      column("-eld_line_style [0|1]", "ELD map display style. 0=lines, 1=cylinders"),
      "-organic\t\t\t\t\t\tData type",
      "-inorganic\t\t\t\t\t\tData type",
      indent + "Color settings. This argument can be used more than once.",
      indent + "each color option needs 3 values red, green and blue [0-255]",
      indent + "e.g. dvz.exe -color bg 0 0 0",
      indent + "e.g. dvz.exe -color plevel1 255 0 0 -color plevel2 0 255 0",
      column("-eld_mode [prim|sec] [0|1|2|3]", "Map mode: 0=contour lines, 1=surface,"),
      indent + "2=contour and surface, 3=off",
      indent + "e.g. dvz.exe -eld_mode prim 2 -eld_mode sec 0",
      indent + "note: The surface mode turns off level2 and level3",
      column("-eld_normals [prim|sec] [0|1]", "Surface normals. 0=normal, 1=reverse"),
      "",
      "To load file use just file name (with full path if the file is not in the same directory)",
      "e.g. dvz.exe map1.fou map2.fou",
      "another expample:",
      "dvz.exe -lcp 0.1 0 -0.1 -lcs 0.5 0.2 -0.3 map1.fou map2.fou",
      "note: use quatation marks for paths with white spaces!",
      "e.g. dvz.exe \"c:\\my folder\\map1.fou\"",
      "------------------------------------------",
  };
  for (const std::string& line : lines) out << line << '\n';
}

// The walk over the tokens with what it remembers for the end.
class Walk {
 public:
  // The walk keeps references to the tokens, engine, display mode and stream, so each must outlive
  // it; the callers build it and run it in one expression.
  Walk(const std::vector<std::string>& tokens, CDVZDataEngine& engine, int& mode, std::ostream& out)
      : tokens_(tokens), engine_(engine), mode_(mode), out_(out) {}

  // next_ points at the token after the one being read, so a handler consumes its values by
  // advancing next_ and the loop goes on from there. The levels are applied after every file was
  // loaded, so "-lcp 0.1 0 -0.1" written before the file names still reaches the maps loaded
  // later, over what LoadLastMapSettings gave them.
  void run() {
    for (next_ = 0; next_ < tokens_.size();)
      if (!option(tokens_[next_++])) break;
    // The levels asked for, on the maps that were loaded, unchecked.
    for (int slot = 0; slot < 2; ++slot)
      if (levelsgiven_[slot] && engine_.Maps[static_cast<std::size_t>(slot)])
        engine_.Maps[static_cast<std::size_t>(slot)]->levels = levels_[slot];
  }

 private:
  // False when the walk ends here.
  bool option(const std::string& token) {
    DisplaySettings& d = engine_.Display;
    // "dvz.exe" and an empty token (from an unclosed quote or an empty argument) are passed over.
    if (token == "dvz.exe" || token.empty()) return true;
    if (token == "-s" || token == "-i" || token == "-v") {
      static const char* const NAMES[] = {"StereoHW", "StereoInterlaced", "StereoVertical"};
      // -s, -i and -v give modes 1, 2 and 3, and NAMES is indexed by the mode minus one: -i prints
      // StereoInterlaced.
      mode_ = token == "-s" ? 1 : token == "-i" ? 2 : 3;
      out_ << token << ": ActualDisplayMode=" << NAMES[mode_ - 1] << '\n';
      return true;
    }
    if (token == "-lcp" || token == "-lcs") {
      // Slot 0 is the primary map, 1 the secondary; a repeated option overwrites the three levels
      // stored before.
      const int slot = token == "-lcp" ? 0 : 1;
      if (slot == 0) out_ << "-lcp: primary map settings\n";
      // Three values must follow; with fewer, the walk ends here and nothing is stored.
      if (!enough(3)) return false;
      for (float& level : levels_[slot]) level = LeadingFloat(tokens_[next_++]);
      levelsgiven_[slot] = true;
      return true;
    }
    if (token == "-uca") {
      out_ << "-uca [0|1] unit cell axes visibility; 1=visible, 0=hidden\n";
      if (!enough(1)) return false;
      // Any nonzero value, such as 2, shows the axes.
      d.UnitCellVisible = LeadingInt(tokens_[next_++]) != 0 ? 1 : 0;
      out_ << (d.UnitCellVisible ? "unit cell axes enabled\n" : "unit cell axes disabled\n");
      return true;
    }
    if (token == "-mds") {
      out_ << "-mds [0|1|2|3|4|5] Molecule display style. 0=off, 1=line, 2=cylinder, 3=ball and line, 4=ball and "
              "cylinder, 5=scaled ball\n";
      if (!enough(1)) return false;
      const int style = LeadingInt(tokens_[next_++]);
      // Styles 0 to 3 and 5 are kept and everything else falls back to 4: "-mds 7" and "-mds -1"
      // both give balls and cylinders.
      d.DisplayStyle = (style >= 0 && style <= 3) || style == 5 ? style : 4;
      return true;
    }
    if (token == "-eld_line_style") {
      out_ << "-eld_line_style [0|1] ELD map display style. 0=lines, 1=cylinders\n";
      if (!enough(1)) return false;
      // Only exactly 1 selects cylinders; 2 gives lines.
      d.MapDisplayStyle = LeadingInt(tokens_[next_++]) == 1 ? 1 : 0;
      return true;
    }
    if (token == "-organic" || token == "-inorganic") {
      // Organic is read when a map is expanded, so it acts only on the files named after it.
      d.Organic = token == "-organic" ? 1 : 0;
      out_ << token << '\n';
      return true;
    }
    if (token == "-color") return color();
    if (token == "-eld_mode" || token == "-eld_normals") {
      // Both values are consumed before the map name is checked, so "-eld_mode third 1" ends the
      // walk having used two tokens; only -eld_mode prints a message for a bad name, -eld_normals
      // ends silently.
      if (!enough(2)) return false;
      const std::string& which = tokens_[next_++];
      const int value = LeadingInt(tokens_[next_++]);
      if (which != "prim" && which != "sec") {
        if (token == "-eld_mode") error("unexpected argument for -eld_mode parameter: " + which);
        return false;
      }
      const int slot = which == "prim" ? 0 : 1;
      // The mode value is stored as given; the normals flag becomes 1 for any nonzero value.
      if (token == "-eld_mode")
        engine_.MapMode(slot) = value;
      else
        engine_.ReverseNormals[static_cast<std::size_t>(slot)] = value != 0 ? 1 : 0;
      return true;
    }
    if (token == "-h" || token == "-?") {
      printhelp(out_);
      return true;
    }
    // Every token not matched above, an unknown option such as "-x" included, is taken as a file
    // name.
    file(token);
    return true;
  }

  bool enough(std::size_t count) {
    // next_ never passes the token count, so the subtraction cannot wrap: with "-lcp 0.1 0", next_
    // is 1 of 3 tokens, 2 remain, fewer than 3, and the walk ends.
    if (tokens_.size() - next_ >= count) return true;
    error("Not enought arguments!");
    return false;
  }

  // An error that ends the walk: the files named after it are not loaded,
  // so it is shown in a message box as well, as a file that does not load.
  void error(const std::string& text) {
    out_ << text << '\n';
    notify(text);
  }

  bool color() {
    // A name and three values must follow.
    if (!enough(4)) return false;
    const std::string& name = tokens_[next_++];
    float rgb[3];
    // The values are read even when the name is not known, so an unknown name consumes four
    // tokens, changes nothing and lets the walk go on.
    for (float& c : rgb) c = LeadingFloat(tokens_[next_++]);
    DisplaySettings& d = engine_.Display;
    float* target = nullptr;
    if (name == "bg") {
      target = d.BackgroundColor.data();
    } else if (name.size() == 7 && (name.compare(0, 6, "plevel") == 0 || name.compare(0, 6, "slevel") == 0) &&
               name[6] >= '1' && name[6] <= '3') {
      auto& colours = name[0] == 'p' ? d.PrimaryLayerColor : d.SecondaryLayerColor;
      // The digit picks three floats of the nine: plevel2 starts at offset 3, slevel3 at offset 6.
      target = colours.data() + 3 * (name[6] - '1');
      out_ << name << "=" << rgb[0] << " " << rgb[1] << " " << rgb[2] << '\n';
    }
    if (target != nullptr)
      for (int c = 0; c < 3; ++c) target[c] = rgb[c] / 255;
    // The loaded maps take their level colours again after every -color, a background colour
    // included; maps loaded later take them in LoadMap.
    engine_.ColourMaps();
    return true;
  }

  void file(const std::string& token) {
    out_ << "this argument left: " << token << ". Try to read it as a file\n";
    // Only the first two files are loaded; later ones are named and skipped, and the walk still
    // reads the options after them.
    if (files_ == 2) {
      out_ << "DVZ can read only two files. This file will be ignored...\n";
      return;
    }
    auto has = [&](const char* part) { return token.find(part) != std::string::npos; };
    // The extension is looked for anywhere in the token and only in all lower or all upper case,
    // so "map.grd.txt" reads as a grid and "map.Fou" goes to the GSAS reader.
    if (has(".grd") || has(".GRD"))
      engine_.LoadGrdMap(token, files_);
    else if (has(".fou") || has(".FOU"))
      engine_.LoadFouMap(token, files_);
    else
      engine_.LoadGsasMap(token, files_);
    // The count is the slot, so a first file that fails leaves slot 0 empty and the second file
    // goes to slot 1.
    ++files_;  // also after a failed load
  }

  const std::vector<std::string>& tokens_;
  CDVZDataEngine& engine_;
  int& mode_;
  std::ostream& out_;
  std::size_t next_ = 0;
  // Files handled so far, from 0 to 2, which is also the slot of the next one.
  int files_ = 0;
  // Stored levels per slot, applied in run only where levelsgiven_ is set.
  std::array<std::array<float, 3>, 2> levels_{};
  std::array<bool, 2> levelsgiven_{false, false};
};

}  // namespace

std::vector<std::string> CutCommandLine(const std::string& text) {
  std::vector<std::string> tokens;
  std::string rest = trim(text);
  if (rest.empty()) return tokens;
  // The trailing blank ends the last unquoted token, so find(' ') always finds a blank within
  // rest.
  rest += ' ';
  while (!rest.empty()) {
    // Each pass starts at a non-blank character, since the text is trimmed and the blanks after
    // each token are erased below; so every unquoted token is non-empty and each pass shortens
    // rest.
    if (rest[0] == '"') {
      const std::size_t close = rest.find('"', 1);
      // With no closing quote only the quote is dropped, an empty token is added and the rest is
      // cut at blanks: a "b c gives a, an empty token, b and c.
      if (close == std::string::npos) {
        tokens.emplace_back();
        rest.erase(0, 1);
      } else {
        // The quotes are dropped and the blanks inside kept; text right after the closing quote
        // starts a new token, so "a"b gives a and b.
        tokens.push_back(rest.substr(1, close - 1));
        rest.erase(0, close + 1);
      }
    } else {
      // Unquoted tokens end only at a space, so a tab or a quote inside one stays in it.
      const std::size_t blank = rest.find(' ');
      tokens.push_back(rest.substr(0, blank));
      rest.erase(0, blank);
    }
    std::size_t start = 0;
    while (start < rest.size() && isspace(rest[start])) ++start;
    rest.erase(0, start);
  }
  return tokens;
}

void ReadCommandLine(const std::string& text, CDVZDataEngine& engine, int& actualDisplayMode, std::ostream& out) {
  out << "reading command line: " << text << '\n';
  const std::vector<std::string> tokens = CutCommandLine(text);
  Walk(tokens, engine, actualDisplayMode, out).run();
}

void ReadCommandLineArguments(const std::vector<std::string>& arguments, CDVZDataEngine& engine,
                              int& actualDisplayMode, std::ostream& out) {
  std::string text;
  // The joined text is only printed; the arguments are walked as they are, so blanks and quote
  // characters inside an argument stay in its token.
  for (const std::string& argument : arguments) text += (text.empty() ? "" : " ") + argument;
  out << "reading command line: " << text << '\n';
  Walk(arguments, engine, actualDisplayMode, out).run();
}

}  // namespace dvz
