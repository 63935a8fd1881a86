// The viewer's command line: display options and up to two map files, the
// first for the primary slot. Options act in their order on the data engine
// and the view's display mode; maps go through the engine's loaders; the
// levels asked for are set last. Everything it reports goes to `out`; an
// error that ends the walk goes to the notifier as well.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/core/data_engine.h"

namespace dvz {

// Blank-separated tokens; a token in double quotes may hold blanks. A quote
// that is not closed gives an empty token, and the rest is cut at blanks.
std::vector<std::string> CutCommandLine(const std::string& text);

// Prints "reading command line: " and the text, then applies its tokens.
// actualDisplayMode: 0 mono, 1 hardware stereo, 2 interlaced, 3 vertical.
void ReadCommandLine(const std::string& text, CDVZDataEngine& engine, int& actualDisplayMode, std::ostream& out);
// The same for arguments the system has already cut (each one a token).
void ReadCommandLineArguments(const std::vector<std::string>& arguments, CDVZDataEngine& engine,
                              int& actualDisplayMode, std::ostream& out);

}  // namespace dvz
