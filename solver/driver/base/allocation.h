// Allocation of the large arrays of the run state: a count that cannot be
// allocated stops the job with "Error allocating array NAME! Too little
// memory?" instead of leaving it to an exception.
#pragma once
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "driver/base/messages.h"

namespace qx {

// n elements of value into v; the count is checked before the allocation.
template <class Vector>
void allocatearray(Vector& v, int64_t n, std::string_view name, const typename Vector::value_type& value = {}) {
  const auto failed = [&] { stopprogram("Error allocating array " + std::string(name) + "! Too little memory?"); };
  if (n < 0 || static_cast<uint64_t>(n) > v.max_size()) failed();
  try {
    v.assign(static_cast<size_t>(n), value);
  } catch (const std::bad_alloc&) {
    failed();
  } catch (const std::length_error&) {
    failed();
  }
}

}  // namespace qx
