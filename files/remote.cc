#include "files/remote.h"

#include "files/cmdargument.h"
#include "files/disk.h"
#include "files/paths.h"
#include "files/runcommand.h"
#include "foundation/error.h"
#include "foundation/errorreport.h"
#include "foundation/formatter.h"
#include "foundation/inputlog.h"
#include "foundation/text.h"

namespace qs {

namespace {

constexpr std::string_view kRemotePrefix = "https://";

/// The address goes into the client's command line unquoted: a blank, a
/// control character or a double quote would split it into further
/// arguments (another "-o" target, say), so such an address is not fetched.
/// A valid address holds none of them (they are percent-encoded).
bool singleargument(std::string_view url) {
  for (unsigned char c : url)
    if (c <= ' ' || c == '"' || c == 127) return false;
  return true;
}

/// Removes a file whatever its folder, ignoring errors: a failed download
/// must not stay in the cache, where a later request would take it as good.
void discard(std::string_view file) {
  besteffort([&] { removefile(file); });
}

}  // namespace

bool isremote(std::string_view path) {
  return path.starts_with(kRemotePrefix);
}

FileOrUrl filenameext_file_or_url(std::string_view path) {
  if (isremote(path))
    if (auto field = parsefieldfromurl(path, "file=", "&")) {
      ExtSplit s = splitext(*field);
      return {std::move(s.base), std::move(s.ext), true};
    }
  ExtSplit s = splitext(path);
  return {std::move(s.base), std::move(s.ext), false};
}

std::optional<std::string> parsefieldfromurl(std::string_view text, std::string_view key,
                                             std::string_view separator) {
  auto pos = substrpos(text, key);
  if (!pos) return std::nullopt;
  return getsearchstring(text.substr(*pos - 1 + key.size()), separator);
}

std::string getsearchstring(std::string_view text, std::string_view separator) {
  auto pos = substrpos(text, separator);
  return std::string(pos ? text.substr(0, *pos - 1) : text);
}

std::optional<std::string> getcurlstr(FolderWalk& folders, std::string_view url,
                                      std::string_view target) {
  // A fetched text can change at any time without a file here saying so.
  InputLog::markvolatile();
  if (fileexists(target)) return loadtext(target);
  if (!isremote(url) || !singleargument(url)) return std::nullopt;
  std::string client = exefolder() + "curl\\curl.exe";
  if (!fileexists(client)) return std::nullopt;
  std::optional<std::string> program = commandargument(client);
  std::optional<std::string> output = commandargument(target);
  if (!program || !output) return std::nullopt;
  int code = runcommand(folders, formattext("%s --silent %s -o %s", {*program, url, *output}));
  std::string text;
  try {
    text = loadtext(target);
  } catch (const RuntimeError& e) {
    // No file is the client's failure, told by the caller; any other
    // failure to read what it fetched is reported here with its path.
    if (e.code() != err::kFileNotFound) error(e);
    discard(target);
    return std::nullopt;
  }
  chkdeletefile(target);
  if (code == 0 && !text.empty()) return text;
  discard(target);
  return std::nullopt;
}

void chkdeletefile(std::string_view file) {
  if (substrpos(file, "\\cache\\")) return;
  discard(file);
}

}  // namespace qs
