#include "platform/watch.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "foundation/error.h"
#include "platform/platform.h"

namespace qs::platform {

namespace {

/// A settling time after the first change: an editor's write and rename
/// (or a tool touching several files) come as one change.
constexpr int kSettleMs = 60;
constexpr int kPollMs = 100;

std::string upperascii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string folderof(const std::string& path) {
  size_t slash = path.rfind('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string nameof(const std::string& path) {
  size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

using Stamp = std::tuple<uint32_t, uint32_t, int, int, int, int, int, int>;
using Snapshot = std::map<std::string, Stamp>;

Stamp stampof(const Entry& e) {
  return {e.attributes, e.size, e.year, e.month, e.day, e.hour, e.minute, e.second};
}

class PollingWatch final : public WatchBackend {
 public:
  explicit PollingWatch(const WatchSet& set) : set_(set) {
    for (std::string& name : set_.ignored) name = upperascii(name);
    last_ = snapshot();
  }

  bool wait(int timeoutms) override {
    for (int waited = 0; waited < timeoutms && !interrupted(); waited += kPollMs) {
      pause(std::min(kPollMs, timeoutms - waited));
      Snapshot now = snapshot();
      if (now != last_) {
        last_ = std::move(now);
        return true;
      }
    }
    return false;
  }

 private:
  bool ignored(const std::string& name) const {
    return std::find(set_.ignored.begin(), set_.ignored.end(), upperascii(name)) !=
           set_.ignored.end();
  }

  void addtree(Snapshot& s, const std::string& folder) const {
    std::vector<Entry> entries;
    try {
      entries = listfolder(folder);
    } catch (const RuntimeError&) {
      s[folder] = Stamp{};  // a missing folder is a state too
      return;
    }
    for (const Entry& e : entries) {
      if (e.name == "." || e.name == ".." || ignored(e.name)) continue;
      std::string path = folder + e.name;
      s[path] = stampof(e);
      if (e.attributes & kFolder) addtree(s, path + "\\");
    }
  }

  Snapshot snapshot() const {
    Snapshot s;
    for (const std::string& tree : set_.trees) addtree(s, tree);
    for (const std::string& file : set_.files) {
      try {
        if (std::optional<Entry> e = stat(file)) s["|" + file] = stampof(*e);
      } catch (const RuntimeError&) {
      }
    }
    return s;
  }

  WatchSet set_;
  Snapshot last_;
};

}  // namespace

std::unique_ptr<WatchBackend> pollingwatch(const WatchSet& set) {
  return std::make_unique<PollingWatch>(set);
}

Watcher::Watcher(WatchSet set) {
  // QS_WATCH_POLL makes the fallback testable where notification works.
  if (!getenv("QS_WATCH_POLL")) backend_ = nativewatch(set);
  native_ = backend_ != nullptr;
  if (!backend_) backend_ = pollingwatch(set);
}

Watcher::~Watcher() = default;

bool Watcher::wait(int timeoutms) {
  if (!backend_->wait(timeoutms)) return false;
  while (backend_->wait(kSettleMs)) {
  }
  return true;
}

// Used by the native backends to tell a watched file's folder and name.
std::string watchfolderof(const std::string& path) {
  return folderof(path);
}
std::string watchnameof(const std::string& path) {
  return nameof(path);
}
std::string watchupper(const std::string& s) {
  return upperascii(s);
}

}  // namespace qs::platform
