/*
 * Holds a build folder's lock for a BuildLock's lifetime and recognises the lock file's name in
 * any letter case.
 */
#include "files/buildlock.h"

#include "foundation/text.h"

namespace qs {

bool islockfile(std::string_view name) {
  return uppercase(name) == uppercase(kLockFileName);
}

BuildLock::BuildLock(std::string_view buildfolder, int waitms)
    : lock_(platform::lockfile(std::string(buildfolder) + std::string(kLockFileName), waitms)) {}

BuildLock::~BuildLock() {
  // Only a lock that was taken is released.
  if (lock_) platform::unlockfile(*lock_);
}

}  // namespace qs
