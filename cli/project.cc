#include "cli/project.h"

#include <algorithm>
#include <cstring>

#include "files/confine.h"
#include "files/disk.h"
#include "files/paths.h"
#include "files/remote.h"
#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/factstore.h"
#include "foundation/formatter.h"
#include "foundation/termreader.h"
#include "foundation/text.h"
#include "platform/platform.h"

namespace qs {

namespace {

/// A name for the downloaded project that no file of the working folder
/// has: "tmp" and the process number, counted down past existing files.
std::string freshtempname() {
  std::string folder = workfolder();
  for (int64_t n = platform::processid();; --n) {
    std::string candidate = joinpath(folder, "tmp" + inttotext(n));
    if (!fileexists(candidate)) return candidate;
  }
}

/// How many times c occurs in s.
size_t occurrences(std::string_view s, char c) {
  size_t n = 0;
  const char* end = s.data() + s.size();
  for (const char* at = s.data(); (at = static_cast<const char*>(std::memchr(at, c, end - at)));
       ++at)
    ++n;
  return n;
}

/// Runs a read of the project; a project holding the byte 0 is refused
/// with a message naming it (its names would be cut short at that byte).
template <class Read>
bool readzerofree(std::string_view name, Read read) {
  try {
    read();
    return true;
  } catch (const RuntimeError& e) {
    if (e.code() != err::kZeroByte) throw;
    writeformatted("The project file holds a zero byte and cannot be read: %\n", {name});
    return false;
  }
}

}  // namespace

bool fetchorpullinproj(std::string_view name) {
  if (isremote(name)) return fetchhttpsproj(name);
  std::string full = joinpath(workfolder(), name);
  // A name that cannot even be tested is as good as missing.
  bool found = false;
  besteffort([&] { found = fileexists(full); });
  if (!found) return false;
  facts().currproj.set(full);
  return pullinproj(full);
}

bool fetchhttpsproj(std::string_view url) {
  std::optional<std::string> text;
  // The project comes before any folder of a build is made: the client's
  // run needs a folder walk of its own.
  FolderWalk folders;
  if (!readzerofree(url, [&] { text = getcurlstr(folders, url, freshtempname()); })) return false;
  if (!text || !parseprojectstring(*text)) return false;
  removequiet();
  return true;
}

bool pullinproj(std::string_view path) {
  std::string text;
  if (!readzerofree(path, [&] { text = loadtext(str_replace(path, "\"", "")); })) return false;
  return parseprojectstring(text);
}

bool parseprojectstring(std::string_view text) {
  // Records may be spread over lines freely: every line feed goes, also
  // inside texts, before the content is read as the items of one list. A
  // text whose only line feed ends it is read where it is.
  std::string joined;
  std::string_view items = text;
  if (items.ends_with('\n')) items.remove_suffix(1);
  if (items.find('\n') != std::string_view::npos) {
    joined.reserve(items.size());
    for (size_t at = 0; at < items.size();) {
      size_t end = std::min(items.find('\n', at), items.size());
      joined.append(items.substr(at, end - at));
      at = end + 1;
    }
    items = joined;
  }
  // Every record has an opening parenthesis and takes 8 bytes at least:
  // room for as many records is made once, rather than the list growing
  // record by record; beyond kMostRoom records (parentheses in texts can
  // make the count far too high) it grows as it must.
  constexpr size_t kMostRoom = 1 << 17;
  size_t room = std::min({occurrences(items, '('), items.size() / 8 + 1, kMostRoom});
  std::optional<ProjectFactList> records =
      tryreading([&] { return readlistitems<ProjectRecord>(items, room); });
  if (!records) return false;
  assertproj(std::move(*records));
  return true;
}

void assertproj(ProjectFactList records) {
  for (ProjectRecord& r : records) facts().project.append(std::move(r));
}

bool checkroot() {
  AtMostOne<Root>& root = facts().project.root;
  if (!root.exists()) {
    writealways("Root folder of the project was not specified in the project file!\n");
    return false;
  }
  if (!isinnerfolder(root.first()->folder)) {
    // Pages, backups and the verbs act below the root: one that leads out of
    // the build and fragment folders would let them reach any file.
    writeformatted("Root folder of the project must be a folder inside the project folders: %\n",
                   {root.first()->folder});
    return false;
  }
  if (root.first()->folder.ends_with('\\')) return true;
  std::string completed = root.first()->folder + "\\";
  root.removefirst();
  root.append({completed});
  return true;
}

void removequiet() {
  facts().settings.quiet.removefirst();
}

}  // namespace qs
