#include "cli/sequence.h"

#include <string>

#include "cli/project.h"
#include "cli/watch.h"
#include "engine/clones.h"
#include "engine/incremental.h"
#include "engine/pagebuild.h"
#include "files/buildlock.h"
#include "files/disk.h"
#include "files/folders.h"
#include "files/placeholders.h"
#include "files/sources.h"
#include "files/unlisted.h"
#include "files/verbs.h"
#include "foundation/console.h"
#include "foundation/factstore.h"
#include "foundation/formatter.h"
#include "foundation/text.h"

namespace qs {

namespace {

constexpr std::string_view kBuildFailed =
    "Either project filename was not specified on the command line. Or it was not found. Or it "
    "was not written correctly. ";

/// How long a run waits for another run of the same project to finish.
constexpr int kLockWaitMs = 5000;

constexpr std::string_view kBuildFolderBusy =
    "Another run is still using the build folder %\nNothing was done; run again when it has "
    "finished.\n";

std::string unquoted(std::string_view s) {
  return str_replace(s, "\"", "");
}

Slist listedpages() {
  Slist pages;
  pages.reserve(facts().project.file.size());
  for (const File& f : facts().project.file) pages.push_back(f.page);
  return pages;
}

Slist unlistedpages() {
  Slist pages;
  for (const std::string& u : facts().un) pages.push_back(u);
  return pages;
}

/// A leading verb with a project name after it.
bool verbalternative(std::string_view s) {
  std::optional<Split> tok = firsttoken(s);
  if (!tok) return false;
  std::optional<std::string> rest = trim(tok->rest);
  if (!rest) return false;
  return clean_or_empty_or_process(tok->first, unquoted(*rest));
}

/// After the listed pages and their clones: the fragment folder's files that
/// no page accounts for are reported and built like pages.
bool buildunlisted(BuildRun& run, const Slist& listed) {
  const FactStore& f = facts();
  if (!f.project.root.exists() || !f.settings.fragmentfolder.exists()) return false;
  const std::string& fragmentsetting = f.settings.fragmentfolder.first()->folder;
  std::string sourceroot =
      verifyfile(Side::Build, fragmentsetting + f.project.root.first()->folder);
  run.folders.createfolderifmissing(sourceroot);
  facts().un.clear();
  std::string fragmentroot = verifyfile(Side::Build, fragmentsetting);
  if (IncrementalBuild* records = IncrementalBuild::active())
    records->walkunlisted(listed, fragmentroot, sourceroot);
  else
    walkunknowns(listed, fragmentroot, sourceroot);
  // The unlisted pass never replaces a page this run wrote (see buildpage).
  run.buildingunlisted = true;
  processfiles2(run, unlistedpages());
  run.buildingunlisted = false;
  return true;
}

/// The project's build folder: the build folder setting and the root.
std::string projectbuildfolder() {
  return getproperfn(Side::Build, facts().project.root.first()->folder);
}

/// Takes the lock of the build folder; when another run keeps it, says so
/// (a failure of this run) and gives false.
bool lockedby(BuildLock& lock, std::string_view buildroot) {
  if (lock.held()) return true;
  reportfailure(formattext(kBuildFolderBusy, {buildroot}));
  return false;
}

/// Every page, clone and unlisted file, then the placeholder report, as one
/// build run.
bool buildeverything(BuildRun& run) {
  Slist listed = listedpages();
  processfiles2(run, listed);
  processclones(run, 0, listed);
  if (!buildunlisted(run, listed)) return false;
  writeplaceholderinfo();
  return true;
}

/// The build with the records of the last one: pages whose inputs did not
/// change are kept, the rest built and recorded.
bool buildincrementally(BuildRun& run, const std::string& buildroot) {
  IncrementalBuild records(buildroot + std::string(kRecordsFileName));
  bool built = buildeverything(run);
  records.save();
  qwrite(records.summary());
  return built;
}

bool buildalternative(std::string_view s) {
  if (!fetchorpullinproj(unquoted(s)) || !checkroot()) return false;
  return buildlocked(facts().settings.incremental.exists());
}

/// The copy verb: the sub-folder tree first, then the missing extra files.
/// The two trees are mapped onto each other by their roots (source folder
/// and build folder of the project), so a folder name elsewhere in the path
/// that happens to equal a setting is left alone.
bool copyverb(const std::string& buildroot) {
  const FactStore& f = facts();
  if (!f.settings.fragmentfolder.exists()) return false;
  std::string sourceroot = verifyfile(
      Side::Build, f.settings.fragmentfolder.first()->folder + f.project.root.first()->folder);
  FolderWalk folders;
  folders.chkmkdir(buildroot);
  BuildLock lock(buildroot, kLockWaitMs);
  if (!lockedby(lock, buildroot)) return true;
  folders.createbuildfolders(sourceroot, sourceroot, buildroot);
  copyfil(folders, "*.*", buildroot, sourceroot, buildroot);
  return true;
}

bool isverb(std::string_view verb) {
  return verb == "clean" || verb == "empty" || verb == "copy" || verb == "watch";
}

/// True when folder (ending in "\") exists as a folder.
bool folderexists(std::string_view folder) {
  std::optional<platform::Entry> e = platform::stat(folder);
  return e && (e->attributes & platform::kFolder);
}

/// clean and empty: the files of pattern below the build folder. A build
/// folder that is not there yet has nothing to remove.
void cleanverb(std::string_view pattern, const std::string& buildroot) {
  if (!folderexists(buildroot)) {
    qwrite(formattext("Nothing to do: the build folder % does not exist yet.\n", {buildroot}));
    return;
  }
  BuildLock lock(buildroot, kLockWaitMs);
  if (lockedby(lock, buildroot)) cleanbak(pattern, buildroot);
}

}  // namespace

bool buildlocked(bool incremental) {
  std::string buildroot = projectbuildfolder();
  // The run begins with the build folder, so that its walk knows it.
  BuildRun run;
  run.folders.chkmkdir(buildroot);
  BuildLock lock(buildroot, kLockWaitMs);
  if (!lockedby(lock, buildroot)) return true;
  if (!incremental) return buildeverything(run);
  return buildincrementally(run, buildroot);
}

void clean_or_empty_or_process(std::string_view s) {
  if (verbalternative(s)) return;
  if (buildalternative(s)) return;
  reportfailure(kBuildFailed);
}

void buildfailed() {
  reportfailure(kBuildFailed);
}

bool clean_or_empty_or_process(std::string_view verb, std::string_view filename) {
  if (!isverb(verb)) return false;
  if (verb == "watch") return watchproject(filename);
  if (!fetchorpullinproj(filename) || !checkroot()) return false;
  std::string buildroot = projectbuildfolder();
  if (verb == "clean") {
    cleanverb("*.bak", buildroot);
    return true;
  }
  if (verb == "empty") {
    if (!facts().settings.output.exists()) return false;
    cleanverb("*" + facts().settings.output.first()->extension, buildroot);
    removerecords(buildroot);
    return true;
  }
  return copyverb(buildroot);
}

}  // namespace qs
