#pragma once
// Change notification for the watch verb, and Ctrl+C as a request rather
// than an end. A Watcher watches folder trees and single files (internal
// paths); wait returns when something in them was created, changed,
// deleted or renamed, which covers editors that save by writing a new file
// and renaming it over the old one. Linux uses inotify; elsewhere, and
// where inotify cannot start, the watched trees are listed again every
// poll interval and compared.

#include <memory>
#include <string>
#include <vector>

#include "foundation/error.h"

namespace qs::platform {

/// What a Watcher watches. Names in ignored (any letter case) never count
/// as a change: files the build itself writes inside a watched tree.
struct WatchSet {
  std::vector<std::string> trees;  // folders, watched with every folder below
  std::vector<std::string> files;  // single files, watched through their folder
  std::vector<std::string> ignored;
};

/// The host's way of noticing changes.
class WatchBackend {
 public:
  virtual ~WatchBackend() = default;
  /// Waits up to timeoutms; true when a change came.
  virtual bool wait(int timeoutms) = 0;
};

class Watcher {
 public:
  /// Starts watching now: a change from here on is seen by the next wait.
  explicit Watcher(WatchSet set);
  ~Watcher();
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  /// Waits up to timeoutms for a change (or an interrupt); true when one
  /// came. Changes that follow within a short settling time are taken with
  /// it, so one save is one change.
  bool wait(int timeoutms);
  /// True when the host's own notification is in use (not polling).
  bool native() const { return native_; }

 private:
  std::unique_ptr<WatchBackend> backend_;
  bool native_ = false;
};

/// The host's notification for set, or nothing where it cannot start.
std::unique_ptr<WatchBackend> nativewatch(const WatchSet& set);
/// The polling fallback over the host layer's listings.
std::unique_ptr<WatchBackend> pollingwatch(const WatchSet& set);

// For the native backends: the folder part (with its final "\"), the name
// and the ASCII upper case of an internal path.
std::string watchfolderof(const std::string& path);
std::string watchnameof(const std::string& path);
std::string watchupper(const std::string& s);

/// True for the failures a watch meets while files change under it: a file
/// or folder gone since it was listed (or a name that cannot be one), or one
/// that the program writing it holds or that may not be opened. A watch
/// outlives them, since the next look sees the settled state; any other
/// failure ends the watch with its report.
bool passingfailure(const RuntimeError& e);

/// From now on Ctrl+C (and on POSIX SIGINT and SIGTERM) sets a flag instead
/// of ending the process.
void catchinterrupt();
/// True once an interrupt came after catchinterrupt.
bool interrupted();
/// Sleeps up to ms, returning early on an interrupt.
void pause(int ms);

}  // namespace qs::platform
