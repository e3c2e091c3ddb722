#pragma once
// Variable resolution: tag collections, the stream stack's bindings, the
// globals and the built-in names.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/factstore.h"
#include "foundation/frame.h"
#include "foundation/records.h"

namespace qs {

/// The value of the first binding named name in list.
std::optional<std::string> fetchcorrectval(const BindingList& list, std::string_view name);
/// The value of a variable, or nothing when no source knows it; frames is
/// the stream stack of the page being built, top first.
std::optional<std::string> fetchfromallvars(const Many<Frame>& frames, std::string_view name);
/// Built-in names: file lists, "_c", "_p", "_pd", "_pf", date and time,
/// environment variables (none for text fetched from an address: the top
/// of frames says so).
std::optional<std::string> getuniversalvar(const Many<Frame>& frames, std::string_view name);
/// Date and time names ("_y", "_m", ...).
std::optional<int32_t> getuniversaldvar(std::string_view name);

}  // namespace qs
