#pragma once
// The report of source files that no listed page accounts for.

#include <string>
#include <string_view>
#include <vector>

#include "foundation/records.h"
#include "platform/platform.h"

namespace qs {

/// Walks folder and its sub-folders (files first, depth first), recording a
/// un record per unlisted file whose output is missing or not newer.
void walkunknowns(const Slist& listed, std::string_view fragmentroot, std::string_view folder);
/// One of the 15 media extensions (".JS", ".CSS", ".PNG", ...) exactly.
bool isnonprocessible(std::string_view upperext);
/// True when some listed name occurs inside path.
bool shouldnotbeseenearlier(const Slist& listed, std::string_view path);
/// True when target does not exist, or when the source's last write
/// (source) is at or after target's, down to the second.
bool checkifnewer(std::string_view target, const platform::Stamp& source);

}  // namespace qs
