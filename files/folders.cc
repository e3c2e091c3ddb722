#include "files/folders.h"

#include <string>
#include <vector>

#include "files/disk.h"
#include "files/paths.h"
#include "foundation/error.h"
#include "foundation/factstore.h"

namespace qs {
namespace {

bool endswith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// A drive path ("C:\..."): its walk ends at the drive root.
bool ondrive(std::string_view folder) {
  return folder.size() >= 3 && folder[1] == ':' && folder[2] == '\\';
}

// True when folder (ending in "\") names an existing folder.
bool folderexists(std::string_view folder) {
  if (!endswith(folder, "\\")) return false;
  folder.remove_suffix(1);
  if (folder.empty()) return false;
  // A folder that cannot be looked at is not one the walk may skip.
  std::optional<platform::Entry> e;
  besteffort([&] { e = platform::stat(folder); });
  return e && (e->attributes & platform::kFolder);
}

// The entries the walk queues for a folder known to exist: it and each
// ancestor below the drive root, the top-most first.
std::vector<std::string> chainof(std::string_view folder) {
  std::vector<std::string> chain;
  for (size_t i = folder.find('\\', 3); i != std::string_view::npos; i = folder.find('\\', i + 1))
    chain.emplace_back(folder.substr(0, i + 1));
  return chain;
}

}  // namespace

bool FolderWalk::isknown(std::string_view folder) const {
  return known_.contains(std::string(folder));
}

// Only drive paths are kept: their walk ends at the drive root.
void FolderWalk::learn(std::string_view folder) {
  if (ondrive(folder) && endswith(folder, "\\")) known_.insert(std::string(folder));
}

// One step of the upward walk: create the folder, or queue it and try its
// parent. A folder known to exist ends the walk as the disk would: its
// creation and that of every ancestor would fail, each queued on the way.
bool FolderWalk::walk(std::string_view folder) {
  if (endswith(folder, ":\\")) return true;
  if (isknown(folder)) {
    for (std::string_view f = folder; !endswith(f, ":\\");) {
      tomake_.pushfront(std::string(f));
      f = std::string_view(folder).substr(0, splitpath(f.substr(0, f.size() - 1)).folder.size());
    }
    return true;
  }
  if (besteffort([&] { makefolder(folder); })) {
    learn(folder);
    restofdirs();
    return true;
  }
  // Not made (exists, parent missing, no access): climb.
  tomake_.pushfront(std::string(folder));
  if (!endswith(folder, "\\")) return false;
  folder.remove_suffix(1);
  return walk(splitpath(folder).folder);
}

// True when the pending list begins with chain. Retrying the same chain
// twice in a row changes nothing the first retry did not (parents come
// before their children in it), so a second copy need not be queued.
bool FolderWalk::pendingstartswith(const std::vector<std::string>& chain) const {
  const Many<std::string>& pending = tomake_;
  auto it = pending.begin();
  for (const std::string& f : chain) {
    if (it == pending.end() || *it != f) return false;
    ++it;
  }
  return true;
}

bool FolderWalk::chkmkdir(std::string_view folder) {
  if (ondrive(folder) && isknown(folder)) {
    std::vector<std::string> chain = chainof(folder);
    if (pendingstartswith(chain)) return true;
    return walk(folder);
  }
  // A walk over a path without a drive letter climbs to "" and fails even
  // when the folder is there; a folder that exists is what the caller needs.
  if (walk(folder)) {
    // Every creation failed up to the drive root: when the folder is there,
    // later walks need not ask again.
    if (ondrive(folder) && !isknown(folder) && folderexists(folder)) learn(folder);
    return true;
  }
  return folderexists(folder);
}

void FolderWalk::forget() {
  known_.clear();
}

void FolderWalk::restofdirs() {
  Many<std::string>& pending = tomake_;
  while (const std::string* first = pending.first()) {
    std::string folder = *first;
    pending.removefirst();
    // A folder known to exist would only fail to be made again.
    if (isknown(folder)) continue;
    // Already there or not possible: the writer meets it later.
    if (besteffort([&] { makefolder(folder); })) learn(folder);
  }
}

bool FolderWalk::mkalldirs(std::string_view file) {
  return chkmkdir(splitpath(file).folder);
}

void FolderWalk::createfolderifmissing(std::string_view folder) {
  if (facts().settings.create.exists()) chkmkdir(folder);
}

void FolderWalk::createbuildfolders(std::string_view source, std::string_view from,
                                    std::string_view to) {
  for (const platform::Entry& e : listfolder(std::string(source) + "*", kMaskFolders)) {
    if (e.name == "." || e.name == "..") continue;
    std::string sub = std::string(source) + e.name + "\\";
    // Only the root at the front is mapped: the same text elsewhere in the
    // path (say, in the executable's folder) must stay as it is.
    if (sub.compare(0, from.size(), from) != 0) continue;
    std::string target = std::string(to) + sub.substr(from.size());
    if (chkmkdir(target)) createbuildfolders(sub, from, to);
  }
}

}  // namespace qs
