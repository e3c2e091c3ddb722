#pragma once
// Names of the files in the cache folder: fetched remote sources and the
// output of converters.

#include <optional>
#include <string>
#include <string_view>

namespace qs {

/// The cache file name of a remote source, relative to the executable's
/// folder: "cache\" + plainname(joinext(base, ext)), a leading "~" made "_";
/// nothing when no plain name can be made.
std::optional<std::string> cachefilename(std::string_view base, std::string_view ext);
/// Where a converter writes its output for source: a file of the cache
/// folder named "~", the source's path below the executable's folder made
/// plain, and ".sd". Never beside the source, where it could replace a
/// hand-written page or be met by the unlisted-file walk.
std::string convertedfilename(std::string_view source);
/// text as one plain file name: every separator ("\", "/", ":"), character
/// Windows forbids in names and control character made "_", a final dot or
/// blank too; nothing for a name of dots and blanks only.
std::optional<std::string> plainname(std::string_view text);

}  // namespace qs
