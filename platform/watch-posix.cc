// Change notification with inotify, and SIGINT/SIGTERM as a request.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <unordered_map>

#include "foundation/error.h"
#include "platform/platform.h"
#include "platform/watch.h"

namespace qs::platform {

std::string hostpathof(std::string_view p);

namespace {

std::atomic<bool> gotinterrupt{false};

void oninterrupt(int) {
  gotinterrupt = true;
}

constexpr uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                             IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

class InotifyWatch final : public WatchBackend {
 public:
  InotifyWatch(int fd, const WatchSet& set) : fd_(fd) {
    for (const std::string& name : set.ignored) ignored_.push_back(watchupper(name));
    for (const std::string& tree : set.trees) addtree(tree);
    for (const std::string& file : set.files) {
      int wd = addfolder(watchfolderof(file), false);
      if (wd >= 0) files_[wd].push_back(watchupper(watchnameof(file)));
    }
  }
  ~InotifyWatch() override { close(fd_); }

  bool wait(int timeoutms) override {
    pollfd p{fd_, POLLIN, 0};
    int n = poll(&p, 1, timeoutms);
    if (n <= 0) return false;  // timeout, or an interrupt (EINTR)
    return drain();
  }

 private:
  struct Folder {
    std::string internal;  // with a final "\" (or "" for the working folder)
    bool tree;
  };

  int addfolder(const std::string& internal, bool tree) {
    std::string hostpath;
    try {
      hostpath = internal.empty() ? std::string(".") : hostpathof(internal);
    } catch (const RuntimeError& e) {
      // A folder that cannot be reached now is left out; the rest of the
      // set is still watched.
      if (!passingfailure(e)) throw;
      return -1;
    }
    int wd = inotify_add_watch(fd_, hostpath.c_str(), kEvents);
    if (wd >= 0) folders_[wd] = Folder{internal, tree};
    return wd;
  }

  void addtree(const std::string& folder) {
    if (addfolder(folder, true) < 0) return;
    std::vector<Entry> entries;
    try {
      entries = listfolder(folder);
    } catch (const RuntimeError& e) {
      // Gone since it was added: its parent's watch reports the removal.
      if (!passingfailure(e)) throw;
      return;
    }
    for (const Entry& e : entries)
      if ((e.attributes & kFolder) && e.name != "." && e.name != "..")
        addtree(folder + e.name + "\\");
  }

  bool ignored(const std::string& upper) const {
    return std::find(ignored_.begin(), ignored_.end(), upper) != ignored_.end();
  }

  /// Reads the waiting events; true when one of them counts.
  bool drain() {
    alignas(inotify_event) char buffer[16384];
    bool changed = false;
    for (;;) {
      ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got <= 0) break;
      for (char* at = buffer; at < buffer + got;) {
        const auto* ev = reinterpret_cast<const inotify_event*>(at);
        at += sizeof(inotify_event) + ev->len;
        if (counts(*ev)) changed = true;
      }
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) break;
    }
    return changed;
  }

  bool counts(const inotify_event& ev) {
    if (ev.mask & IN_Q_OVERFLOW) return true;
    auto found = folders_.find(ev.wd);
    if (found == folders_.end()) return false;
    Folder folder = found->second;
    std::string name = ev.len ? std::string(ev.name) : std::string();
    std::string upper = watchupper(name);
    if (!name.empty() && ignored(upper)) return false;
    if (folder.tree) {
      // A folder made (or moved) into a tree is watched from now on.
      if ((ev.mask & IN_ISDIR) && (ev.mask & (IN_CREATE | IN_MOVED_TO)))
        addtree(folder.internal + name + "\\");
      return true;
    }
    auto files = files_.find(ev.wd);
    if (files == files_.end()) return false;
    return std::find(files->second.begin(), files->second.end(), upper) != files->second.end();
  }

  int fd_;
  std::unordered_map<int, Folder> folders_;
  std::unordered_map<int, std::vector<std::string>> files_;
  std::vector<std::string> ignored_;
};

}  // namespace

std::unique_ptr<WatchBackend> nativewatch(const WatchSet& set) {
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<InotifyWatch>(fd, set);
}

void catchinterrupt() {
  struct sigaction sa {};
  sa.sa_handler = oninterrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a wait in poll() returns at once
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

bool interrupted() {
  return gotinterrupt;
}

void pause(int ms) {
  if (!interrupted()) poll(nullptr, 0, ms);
}

}  // namespace qs::platform
