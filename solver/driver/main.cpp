// quenlorix: ab initio structure solution by charge flipping. The command
// line gives the input file, optionally the maximum number of cycles, or
// -V / --version for the version line. Exit status 0 at the normal end and
// for the version query, 1 after any stop.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "driver/base/messages.h"
#include "driver/keyword_reader.h"
#include "driver/run_job.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (qx::versionquery(args)) {
      std::cout << qx::versionline() << std::endl;
      return 0;
    }
    qx::runjob(args);
    return 0;
  } catch (const qx::StopProgram&) {
    return 1;
  } catch (const std::bad_alloc&) {
    std::cout << "Error allocating memory! Too little memory?" << std::endl;
    return 1;
  } catch (const std::exception& e) {
    std::cout << "Internal error of the program: " << e.what() << std::endl;
    return 1;
  }
}
