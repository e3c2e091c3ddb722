#pragma once
// The one operation that the instruction interpreter needs of the page
// build: the inclusion of another source. The page build gives the real one
// (sources read from disk or fetched); tests can give one that holds its
// sources in memory.

#include <string>

#include "foundation/records.h"

namespace qs {

/// Includes sources into the page being built.
class Includer {
 public:
  virtual ~Includer() = default;
  /// Includes the source called name (as written, trimmed) with bindings
  /// as its own frame; false when it was refused or could not be read or
  /// expanded.
  virtual bool include(const std::string& name, const BindingList& bindings) = 0;
};

}  // namespace qs
