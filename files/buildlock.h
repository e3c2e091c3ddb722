#pragma once
// The lock a run holds on its project's build folder, so that two runs of
// one project never rotate the same pages' backups at once. It is the
// system's own lock on a file inside the build folder, not the file's
// presence: the system releases it when the run ends, however it ends.

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace qs {

/// The name of the lock file inside a build folder. The verbs and the
/// unlisted-file report pass it by.
inline constexpr std::string_view kLockFileName = "quernstow.lock";

/// True when name (a folder entry's name) is the lock file's.
bool islockfile(std::string_view name);

/// Holds the lock of a build folder from construction to destruction.
class BuildLock {
 public:
  /// Takes the lock of buildfolder (an existing folder, ending in "\"),
  /// waiting up to waitms for another run to let go of it. Failing to
  /// create the lock file raises.
  BuildLock(std::string_view buildfolder, int waitms);
  ~BuildLock();
  BuildLock(const BuildLock&) = delete;
  BuildLock& operator=(const BuildLock&) = delete;

  /// False when another run still held the lock after the wait.
  bool held() const { return lock_.has_value(); }

 private:
  std::optional<platform::LockId> lock_;
};

}  // namespace qs
