// The time limits of the tests and their helper programs. A limit only
// keeps a hung step from stalling the suite: each is a generous time for the
// Release build on a quiet machine, times the factor QX_TEST_TIME_FACTOR,
// which ctest sets for every test (higher in the sanitizer build) and a user
// raises for a busy machine. The oracle scripts read it in time_limit.py.
#pragma once
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

// QX_TEST_TIME_FACTOR, 1 when it is not set.
inline double timefactor() {
  const char* text = std::getenv("QX_TEST_TIME_FACTOR");
  if (text == nullptr) return 1.0;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(value) || value <= 0.0)
    throw std::invalid_argument("QX_TEST_TIME_FACTOR must be a positive number, not \"" + std::string(text) + "\"");
  return value;
}

// The limit of a step that a quiet machine runs well within base in the
// Release build.
inline std::chrono::milliseconds timelimit(std::chrono::milliseconds base) {
  return std::chrono::milliseconds(static_cast<long long>(std::ceil(static_cast<double>(base.count()) * timefactor())));
}
