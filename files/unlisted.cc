// The report of source files that no listed page accounts for.
#include "files/unlisted.h"

#include <array>

#include "files/buildlock.h"
#include "files/disk.h"
#include "files/paths.h"
#include "files/sources.h"
#include "files/verbs.h"
#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/errorreport.h"
#include "foundation/factstore.h"
#include "foundation/formatter.h"
#include "foundation/substringset.h"
#include "foundation/text.h"

namespace qs {

namespace {

constexpr std::array<std::string_view, 15> kNonProcessible = {
    ".JS",  ".CSS", ".JPG", ".JPEG", ".PNG",  ".SVG", ".GIF", ".MP4",
    ".MOV", ".MP3", ".OGG", ".WEBM", ".WEBP", ".AVI", ".OGV"};

/// A folder's files and sub-folders, from one listing.
struct Listing {
  std::vector<platform::Entry> files, folders;
};

/// The files of folder, and with subfolders its sub-folders too, each in
/// listing order. A listing that fails gives nothing and is reported for
/// each of the two kinds asked for, as when each kind had a listing of its
/// own.
Listing listreported(std::string_view folder, bool subfolders, WalkTrace* trace) {
  Listing r;
  uint32_t mask = subfolders ? kMaskFiles | kMaskFolders : kMaskFiles;
  try {
    for (platform::Entry& e : listfolder(std::string(folder) + "*", mask))
      ((e.attributes & kMaskFolders) ? r.folders : r.files).push_back(std::move(e));
  } catch (const RuntimeError& e) {
    error(e);
    if (subfolders) error(e);
    if (trace) trace->complete = false;
  }
  return r;
}

/// The output page of a source below the fragment root: the build folder
/// root (made absolute) in front of its relative path, with the output
/// extension. The root is exchanged at the front only, so an executable
/// folder whose path holds the setting texts is left alone.
std::string targetof(std::string_view relative) {
  const FactStore& f = facts();
  std::string buildroot = verifyfile(
      Side::Build, f.settings.buildfolder.first() ? f.settings.buildfolder.first()->folder : "");
  std::string output = f.settings.output.first() ? f.settings.output.first()->extension : "";
  return joinext(splitext(buildroot + std::string(relative)).base, output);
}

/// Records the file as unlisted when its output is missing or not newer.
void reportifnewer(std::string_view fragmentroot, const std::string& path,
                   const platform::Stamp& written) {
  auto relative = afterprefix(fragmentroot, path);
  std::string target = targetof(*relative);
  if (!checkifnewer(target, written)) return;
  qwrite(formattext("Unlisted: % \n", {target}));
  facts().un.append(std::move(*relative));
}

/// One walk: what it is looking for, and what it notes on the way.
struct Walk {
  const SubstringSet& listed;
  std::string_view fragmentroot;
  WalkTrace* trace;
};

/// Records the file when it is unlisted and its output is missing or not
/// newer.
void examine(const Walk& w, std::string_view folder, const platform::Entry& e) {
  if (isnonprocessible(uppercase(splitext(e.name).ext))) return;
  // A build folder inside the fragment folder holds the run's lock file.
  if (islockfile(e.name)) return;
  if (isrecordsfile(e.name)) return;
  std::string path = formattext("%s%s", {folder, e.name});
  // The same answer as shouldnotbeseenearlier, in one pass over the path
  // instead of one search per listed name.
  if (w.listed.occursin(path)) return;
  if (!afterprefix(w.fragmentroot, path)) return;
  if (w.trace) w.trace->candidates.push_back(path);
  reportifnewer(w.fragmentroot, path, e.written);
}

/// The folder's entry before it is listed: a change after this look shows
/// as another entry next time.
void tracefolder(WalkTrace* trace, std::string_view folder) {
  if (!trace) return;
  std::optional<platform::Entry> e;
  try {
    e = platform::stat(folder);
  } catch (const RuntimeError&) {
    trace->complete = false;
  }
  trace->folders.push_back({std::string(folder), std::move(e)});
}

// Files first, then each sub-folder, all from one listing of the folder.
void walk(const Walk& w, std::string_view folder) {
  tracefolder(w.trace, folder);
  Listing entries = listreported(folder, true, w.trace);
  for (const platform::Entry& e : entries.files) examine(w, folder, e);
  for (const platform::Entry& e : entries.folders)
    if (e.name != "." && e.name != "..") walk(w, formattext("%s%s\\", {folder, e.name}));
}

}  // namespace

void walkunknowns(const Slist& listed, std::string_view fragmentroot, std::string_view folder,
                  WalkTrace* trace) {
  SubstringSet names(listed);
  walk(Walk{names, fragmentroot, trace}, folder);
}

bool replayunknowns(std::string_view fragmentroot, const std::vector<std::string>& candidates) {
  // Every candidate is looked at before anything is said, so that a replay
  // that cannot finish says nothing.
  std::vector<platform::Stamp> written;
  for (const std::string& path : candidates) {
    if (!afterprefix(fragmentroot, path)) return false;
    std::vector<platform::Entry> e;
    try {
      e = listfolder(path, kMaskFiles);
    } catch (const RuntimeError&) {
      return false;
    }
    if (e.empty()) return false;
    written.push_back(e.front().written);
  }
  for (size_t k = 0; k < candidates.size(); ++k)
    reportifnewer(fragmentroot, candidates[k], written[k]);
  return true;
}

bool isnonprocessible(std::string_view upperext) {
  for (std::string_view x : kNonProcessible)
    if (upperext == x) return true;
  return false;
}

bool shouldnotbeseenearlier(const Slist& listed, std::string_view path) {
  for (const std::string& name : listed)
    if (substrpos(path, name)) return true;
  return false;
}

bool checkifnewer(std::string_view target, const platform::Stamp& source) {
  if (!fileexists(target)) return true;
  std::vector<platform::Entry> entries = listfolder(target, kMaskFiles);
  // The output path names a folder, or the output went away in between
  // (then it is missing, as above).
  if (entries.empty()) return listfolder(target, kMaskFolders).empty();
  // The source counts as newer within the same second.
  return source >= entries.front().written;
}

}  // namespace qs
