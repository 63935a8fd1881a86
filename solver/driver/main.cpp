#include <iostream>

#include "driver/messages.h"

int main(int, char**) {
  try {
    return 0;
  } catch (const qx::StopProgram&) {
    return 1;
  }
}
