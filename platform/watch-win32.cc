// Windows: Ctrl+C as a request; changes are told by ReadDirectoryChangesW
// (a whole tree for each watched folder tree, the folder of each watched
// file), with the polling fallback of watch.cc where that cannot start or
// does not see into sub-folders (Wine).
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/watch.h"

namespace qs::platform {

namespace {

std::atomic<bool> gotinterrupt{false};

BOOL WINAPI oncontrol(DWORD kind) {
  if (kind != CTRL_C_EVENT && kind != CTRL_BREAK_EVENT) return FALSE;
  gotinterrupt = true;
  return TRUE;
}

constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                           FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                           FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION;

/// The last step of a name the system reports (a path below the watched
/// folder), in the ANSI code page and ASCII upper case, as the watch set's
/// names are compared.
std::string reportedname(const WCHAR* name, DWORD bytes) {
  std::wstring wide(name, bytes / sizeof(WCHAR));
  size_t slash = wide.find_last_of(L"\\/");
  if (slash != std::wstring::npos) wide.erase(0, slash + 1);
  int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string narrow(static_cast<size_t>(std::max(size, 0)), '\0');
  if (size > 0)
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), narrow.data(), size,
                        nullptr, nullptr);
  return watchupper(narrow);
}

/// One folder whose changes are being read, with the buffer the system
/// fills while the watch waits.
class WatchedFolder {
 public:
  WatchedFolder(const std::string& folder, bool tree) : folder_(watchupper(folder)), tree_(tree) {
    std::string path = folder.empty() ? std::string(".") : folder;
    // A final "\" is the folder itself, except in a drive's root.
    if (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    dir_ = CreateFileA(path.c_str(), FILE_LIST_DIRECTORY,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    overlapped_.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  }
  ~WatchedFolder() {
    if (dir_ != INVALID_HANDLE_VALUE) {
      CancelIo(dir_);
      DWORD ignored = 0;
      if (armed_) GetOverlappedResult(dir_, &overlapped_, &ignored, TRUE);
      CloseHandle(dir_);
    }
    if (overlapped_.hEvent) CloseHandle(overlapped_.hEvent);
  }
  WatchedFolder(const WatchedFolder&) = delete;
  WatchedFolder& operator=(const WatchedFolder&) = delete;

  /// Asks for the next changes; false when the system refuses.
  bool arm() {
    armed_ = false;
    if (dir_ == INVALID_HANDLE_VALUE || !overlapped_.hEvent) return false;
    ResetEvent(overlapped_.hEvent);
    armed_ = ReadDirectoryChangesW(dir_, buffer_.data(), static_cast<DWORD>(buffer_.size()),
                                   tree_ ? TRUE : FALSE, kChanges, nullptr, &overlapped_, nullptr);
    return armed_;
  }

  HANDLE event() const { return overlapped_.hEvent; }
  bool tree() const { return tree_; }
  const std::string& folder() const { return folder_; }
  std::vector<std::string>& files() { return files_; }

  /// The upper-cased names the system reported since arm, or nothing
  /// when they are not known (they overflowed the buffer); the folder is
  /// armed again.
  std::optional<std::vector<std::string>> collect() {
    DWORD bytes = 0;
    bool done = GetOverlappedResult(dir_, &overlapped_, &bytes, FALSE);
    std::optional<std::vector<std::string>> names;
    if (done && bytes > 0) {
      names.emplace();
      for (DWORD at = 0;;) {
        auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer_.data() + at);
        names->push_back(reportedname(info->FileName, info->FileNameLength));
        if (info->NextEntryOffset == 0) break;
        at += info->NextEntryOffset;
      }
    }
    arm();
    return names;
  }

 private:
  HANDLE dir_ = INVALID_HANDLE_VALUE;
  OVERLAPPED overlapped_{};
  std::string folder_;  // as given, upper-cased
  bool tree_;
  bool armed_ = false;
  std::vector<std::string> files_;  // for a file's folder: the names that count
  alignas(DWORD) std::array<BYTE, 64 * 1024> buffer_{};
};

class DirectoryWatch final : public WatchBackend {
 public:
  explicit DirectoryWatch(const WatchSet& set) {
    for (const std::string& name : set.ignored) ignored_.push_back(watchupper(name));
    for (const std::string& tree : set.trees)
      folders_.push_back(std::make_unique<WatchedFolder>(tree, true));
    // The files of one folder share its watch (the project file and the
    // settings file usually lie side by side).
    for (const std::string& file : set.files) {
      std::string folder = watchfolderof(file);
      auto same = std::find_if(folders_.begin(), folders_.end(), [&](const auto& f) {
        return !f->tree() && f->folder() == watchupper(folder);
      });
      if (same == folders_.end())
        same = folders_.insert(folders_.end(), std::make_unique<WatchedFolder>(folder, false));
      (*same)->files().push_back(watchupper(watchnameof(file)));
    }
  }

  /// True when every folder is being watched.
  bool started() {
    if (folders_.empty() || folders_.size() > MAXIMUM_WAIT_OBJECTS) return false;
    for (auto& f : folders_)
      if (!f->arm()) return false;
    return true;
  }

  bool wait(int timeoutms) override {
    std::vector<HANDLE> events;
    for (auto& f : folders_) events.push_back(f->event());
    DWORD r = WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE,
                                     static_cast<DWORD>(std::max(timeoutms, 0)));
    if (r == WAIT_TIMEOUT || r == WAIT_FAILED) return false;
    bool changed = false;
    for (auto& f : folders_) {
      if (WaitForSingleObject(f->event(), 0) != WAIT_OBJECT_0) continue;
      std::optional<std::vector<std::string>> names = f->collect();
      // Names lost to an overflow may be any name: a change.
      if (!names) {
        changed = true;
        continue;
      }
      for (const std::string& name : *names)
        if (counts(*f, name)) changed = true;
    }
    return changed;
  }

 private:
  bool counts(WatchedFolder& f, const std::string& name) {
    if (std::find(ignored_.begin(), ignored_.end(), name) != ignored_.end()) return false;
    if (f.tree()) return true;
    return std::find(f.files().begin(), f.files().end(), name) != f.files().end();
  }

  std::vector<std::unique_ptr<WatchedFolder>> folders_;
  std::vector<std::string> ignored_;
};

/// Wine's ReadDirectoryChangesW reports nothing below the first level of a
/// watched tree (seen with Wine 8): there the polling fallback watches.
bool underwine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace

std::unique_ptr<WatchBackend> nativewatch(const WatchSet& set) {
  if (!set.trees.empty() && underwine()) return nullptr;
  auto watch = std::make_unique<DirectoryWatch>(set);
  if (!watch->started()) return nullptr;
  return watch;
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
