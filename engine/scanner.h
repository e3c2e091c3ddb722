#pragma once
// The fragment scanner: text outside the delimiters is copied into the
// accumulator, text between them is read and run as instructions.

#include <string_view>

#include "engine/includer.h"
#include "engine/pagestate.h"
#include "foundation/records.h"

namespace qs {

/// Expands text into the page's accumulator, inclusions through includer; false
/// when a start delimiter has no end delimiter after it.
bool stream_toks(PageState& page, std::string_view text, std::string_view start,
                 std::string_view end, Includer& includer);
/// Reads and runs one wrapped instruction text ("[" + inner + "]"). An
/// unreadable text, or one with a failing instruction, is added as plain text
/// with the unknown-instruction warning.
void actontokens(PageState& page, std::string_view wrapped, Includer& includer);

}  // namespace qs
