#include "cli/watch.h"

#include <optional>
#include <string>

#include "cli/driver.h"
#include "cli/project.h"
#include "cli/sequence.h"
#include "cli/settings.h"
#include "files/paths.h"
#include "files/remote.h"
#include "files/sources.h"
#include "files/verbs.h"
#include "foundation/console.h"
#include "foundation/factstore.h"
#include "foundation/text.h"
#include "platform/platform.h"
#include "platform/watch.h"

namespace qs {

namespace {

constexpr int kWaitSliceMs = 250;

/// QS_WATCH_REBUILDS: how many rebuilds end the run; none without it.
std::optional<int32_t> rebuildbound() {
  std::optional<std::string> text = platform::getenv("QS_WATCH_REBUILDS");
  if (!text) return std::nullopt;
  return parseinteger(*text);
}

/// The fragment folder, the project file and the settings file.
/// The build folder is not watched, and the record file, which a build
/// writes, never counts (for a build folder inside the fragment folder).
platform::WatchSet watchset(std::string_view filename) {
  platform::WatchSet set;
  const FactStore& f = facts();
  // The whole fragment folder, not the project's own part of it alone: pages
  // name their fragments from there, and those of one project often lie
  // beside its folder rather than in it.
  if (f.settings.fragmentfolder.exists())
    set.trees.push_back(verifyfile(Side::Build, f.settings.fragmentfolder.first()->folder));
  if (!isremote(filename)) set.files.emplace_back(filename);
  set.files.emplace_back(kSettingsFile);
  set.ignored = {std::string(kRecordsFileName), std::string(kRecordsTempName)};
  return set;
}

/// A fresh store as a new run would have it: the settings, the options of
/// the command line, the project. False when the project does not load.
bool reload(std::string_view filename) {
  resetfacts();
  if (!dodefaults()) return false;
  std::string options = commandlinetext(platform::commandline());
  if (substrpos(options, "-q")) qassert();
  if (substrpos(options, "-r")) cassert();
  return fetchorpullinproj(filename) && checkroot();
}

/// Waits for the next change; false when interrupted first.
bool waitforchange(platform::Watcher& watcher) {
  qwrite("Watching for changes (Ctrl+C ends).\n");
  platform::flushout();
  while (!watcher.wait(kWaitSliceMs))
    if (platform::interrupted()) return false;
  return !platform::interrupted();
}

}  // namespace

bool watchproject(std::string_view filename) {
  if (!fetchorpullinproj(filename) || !checkroot()) return false;
  platform::catchinterrupt();
  const std::optional<int32_t> bound = rebuildbound();
  int32_t rebuilds = 0;
  bool loaded = true;
  for (;;) {
    // Watching starts before the build, so an edit made while it runs
    // brings the next one.
    platform::Watcher watcher(watchset(filename));
    if (loaded) {
      if (!buildlocked(true)) buildfailed();
    } else {
      buildfailed();
      qwrite("\n");
    }
    platform::flushout();
    if (platform::interrupted() || (bound && rebuilds >= *bound)) break;
    if (!waitforchange(watcher)) break;
    ++rebuilds;
    loaded = reload(filename);
  }
  return true;
}

}  // namespace qs
