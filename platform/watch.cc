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

/// Last-write times come in whole seconds: within this many seconds of now
/// a file can change again without its time or size showing it, so its
/// content is looked at too.
constexpr int64_t kRecentSeconds = 2;

using EntryState = std::tuple<uint32_t, uint32_t, int64_t, uint64_t>;
using Snapshot = std::map<std::string, EntryState>;

uint64_t fnv1a(std::string_view bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

EntryState stampof(const Entry& e, const std::string& path, int64_t now) {
  int64_t written = secondsof(e.written);
  uint64_t content = 0;
  if (!(e.attributes & kFolder) && written >= now - kRecentSeconds) {
    try {
      content = fnv1a(readfile(path));
    } catch (const RuntimeError& e) {
      // Gone or held by its writer: without a digest, the next poll looks
      // again.
      if (!passingfailure(e)) throw;
    }
  }
  return {e.attributes, e.size, written, content};
}

/// True when two snapshots differ. A content digest that one of them lacks
/// (the file was not recent then) does not count: the file aged, nothing
/// more, and a second look a poll later cannot miss a same-second write.
bool differ(const Snapshot& a, const Snapshot& b) {
  if (a.size() != b.size()) return true;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    if (i->first != j->first) return true;
    const EntryState& x = i->second;
    const EntryState& y = j->second;
    if (std::get<0>(x) != std::get<0>(y) || std::get<1>(x) != std::get<1>(y) ||
        std::get<2>(x) != std::get<2>(y))
      return true;
    if (std::get<3>(x) && std::get<3>(y) && std::get<3>(x) != std::get<3>(y)) return true;
  }
  return false;
}

int64_t nowseconds() {
  LocalTime t = now();
  return secondsof(t.stamp());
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
      if (differ(now, last_)) {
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

  void addtree(Snapshot& s, const std::string& folder, int64_t now) const {
    std::vector<Entry> entries;
    try {
      entries = listfolder(folder);
    } catch (const RuntimeError& e) {
      if (!passingfailure(e)) throw;
      s[folder] = EntryState{};  // a missing folder is a state too
      return;
    }
    for (const Entry& e : entries) {
      if (e.name == "." || e.name == ".." || ignored(e.name)) continue;
      std::string path = folder + e.name;
      s[path] = stampof(e, path, now);
      if (e.attributes & kFolder) addtree(s, path + "\\", now);
    }
  }

  Snapshot snapshot() const {
    Snapshot s;
    const int64_t now = nowseconds();
    for (const std::string& tree : set_.trees) addtree(s, tree, now);
    for (const std::string& file : set_.files) {
      try {
        if (std::optional<Entry> e = stat(file))
          s[std::string("|") + file] = stampof(*e, file, now);
      } catch (const RuntimeError& e) {
        // A file that cannot be looked at now is absent from this snapshot.
        if (!passingfailure(e)) throw;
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

bool passingfailure(const RuntimeError& e) {
  const int c = e.code();
  return isabsent(e) || c == err::kPathTooLong || c == err::kAccessDenied ||
         c == err::kSharingViolation;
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
