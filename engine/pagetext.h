#pragma once
// The text of the page being built, which every instruction appends to.

#include <cstddef>
#include <string_view>

#include "engine/pagestate.h"

namespace qs {

/// The upper bound of a page's text, in bytes (32 MiB): far above any page
/// people write, far below what would exhaust a build machine.
inline constexpr size_t kMaxPageText = size_t{32} << 20;
/// Appends piece to the page's accumulator; raises 1136 when the page would grow
/// over kMaxPageText.
void addtocurrstream(PageState& page, std::string_view piece);

}  // namespace qs
