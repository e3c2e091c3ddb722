#pragma once
// Remote sources: names given as an https address, and their text fetched
// by the HTTP client into the cache.

#include <optional>
#include <string>
#include <string_view>

#include "files/folders.h"

namespace qs {

/// True when name is an https address.
bool isremote(std::string_view name);

struct FileOrUrl {
  std::string base;
  std::string ext;
  bool remote;
};
/// Base and extension of a local path, or of the "file=" field of a remote
/// name.
FileOrUrl filenameext_file_or_url(std::string_view path);
/// The text after the first key, up to the first separator after it.
std::optional<std::string> parsefieldfromurl(std::string_view text, std::string_view key,
                                             std::string_view separator);
/// The text before the first separator, or all of it.
std::string getsearchstring(std::string_view text, std::string_view separator);
/// Text of url: from target when it exists, else fetched into it by the
/// HTTP client. A failed fetch (non-zero exit code or empty text) leaves no
/// file behind, in the cache either, so a later request fetches again; an
/// address holding blanks or double quotes is not fetched. The client runs
/// as a child of folders' run.
std::optional<std::string> getcurlstr(FolderWalk& folders, std::string_view url,
                                      std::string_view target);
/// Deletes file unless its path holds "\cache\".
void chkdeletefile(std::string_view file);

}  // namespace qs
