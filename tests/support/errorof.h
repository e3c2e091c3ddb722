#pragma once
// Test support: the error code that an operation raised.

#include <functional>

#include "foundation/error.h"

namespace qs::testing {

/// The code of the RuntimeError that f raised; 0 when it raised none.
inline int errorof(const std::function<void()>& f) {
  try {
    f();
  } catch (const RuntimeError& e) {
    return e.code();
  }
  return 0;
}

}  // namespace qs::testing
