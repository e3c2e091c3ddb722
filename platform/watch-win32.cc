// Windows: Ctrl+C as a request; changes are noticed by the polling
// fallback of watch.cc.
#include <windows.h>

#include <atomic>

#include "platform/watch.h"

namespace qs::platform {

namespace {

std::atomic<bool> gotinterrupt{false};

BOOL WINAPI oncontrol(DWORD kind) {
  if (kind != CTRL_C_EVENT && kind != CTRL_BREAK_EVENT) return FALSE;
  gotinterrupt = true;
  return TRUE;
}

}  // namespace

std::unique_ptr<WatchBackend> nativewatch(const WatchSet&) {
  return nullptr;
}

void catchinterrupt() {
  SetConsoleCtrlHandler(oncontrol, TRUE);
}

bool interrupted() {
  return gotinterrupt;
}

void pause(int ms) {
  for (int slept = 0; slept < ms && !interrupted(); slept += 10) Sleep(10);
}

}  // namespace qs::platform
