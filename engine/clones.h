#pragma once
// Clones: extra pages built from a listed page's text with their own
// bindings, which are globals for the duration of one clone.

#include <cstdint>
#include <string>

#include "engine/buildrun.h"
#include "foundation/records.h"

namespace qs {

/// Builds the clones of every listed page, index counting from index.
void processclones(BuildRun& run, int32_t index, const Slist& pages);
void workonclone(BuildRun& run, int32_t index, const std::string& sourcepage);
void prependglob(const BindingList& bindings);
void removeassertedglob();

}  // namespace qs
