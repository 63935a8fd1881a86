#include "driver/services/os_services.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "driver/base/messages.h"
#include "driver/state/qx_module.h"

namespace qx {

void testsystem() { qx_module.systemflag = 1; }

void wait(int milliseconds) {
  if (milliseconds <= 0) return;
  // sleep_for measures on a steady clock, so a change of the wall clock
  // neither shortens nor stretches the wait
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void plivc() {
  std::cout.flush();
  std::cerr.flush();
  std::clog.flush();
  flushlog();
  if (qx_module.detphunit.is_open()) qx_module.detphunit.flush();
  std::fflush(nullptr);
}

}  // namespace qx
