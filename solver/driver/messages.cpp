/*
 * Writes messages to standard output; stopprogram writes its message, then throws StopProgram.
 */
#include "driver/messages.h"

#include <iostream>

namespace qx {

void errormsg(std::string_view message) { std::cout << message << '\n'; }

void stopprogram(std::string_view message) {
  // An empty message prints nothing, but the throw still happens.
  if (!message.empty()) std::cout << message << '\n';
  throw StopProgram(std::string(message));
}

}  // namespace qx
