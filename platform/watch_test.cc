// Change notification: each kind of change an author's editor makes below a
// watched folder tree, or to a watched file, is seen, by the host's own
// notification and by the polling fallback alike; what the watch set does
// not concern is not.
#include "platform/watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/tempfolder.h"

namespace qs::platform {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void write(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

/// A folder of its own: tree/ (watched with what is below it) holding
/// a.txt and sub/b.txt, and side/ holding the watched site.txt beside
/// other.txt.
class Layout {
 public:
  Layout() : folder_("qs-watch-") {
    folder_.write("tree/a.txt", "a1");
    folder_.write("tree/sub/b.txt", "b1");
    folder_.write("side/site.txt", "s1");
    folder_.write("side/other.txt", "o1");
  }
  const fs::path& root() const { return folder_.path(); }
  WatchSet set() const {
    return {{folder_.win("tree/")}, {folder_.win("side/site.txt")}, {"quernstow.records"}};
  }

 private:
  qs::testing::TempFolder folder_;
};

/// True when the backend reports a change within ms.
bool seen(WatchBackend& b, int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (b.wait(static_cast<int>(left.count()) + 1)) return true;
  }
  return false;
}

struct Change {
  const char* what;
  std::function<void(const fs::path&)> make;
  bool counts;
};

const Change kChanges[] = {
    {"a file in the tree written", [](const fs::path& r) { write(r / "tree/a.txt", "a2"); }, true},
    {"a file in a sub-folder written",
     [](const fs::path& r) { write(r / "tree/sub/b.txt", "b2 longer"); }, true},
    {"a new file renamed over an old one",
     [](const fs::path& r) {
       write(r / "tree/a.txt.new", "a3");
       fs::rename(r / "tree/a.txt.new", r / "tree/a.txt");
     },
     true},
    {"a file deleted", [](const fs::path& r) { fs::remove(r / "tree/sub/b.txt"); }, true},
    {"a folder made", [](const fs::path& r) { fs::create_directory(r / "tree/new"); }, true},
    {"the watched file written", [](const fs::path& r) { write(r / "side/site.txt", "s2"); }, true},
    {"another file beside the watched one",
     [](const fs::path& r) { write(r / "side/other.txt", "o2"); }, false},
    {"an ignored name in the tree",
     [](const fs::path& r) { write(r / "tree/QUERNSTOW.records", "r"); }, false},
    {"nothing", [](const fs::path&) {}, false},
};

class Backends : public ::testing::TestWithParam<bool> {};

TEST_P(Backends, SeeEveryChangeThatConcernsTheWatchSetAndNoOther) {
  const bool native = GetParam();
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.what);
    Layout layout;
    std::unique_ptr<WatchBackend> b =
        native ? nativewatch(layout.set()) : pollingwatch(layout.set());
#ifdef _WIN32
    // Where the system's notification misses changes in sub-folders (Wine),
    // the host declines and the watch polls.
    if (native && !b) GTEST_SKIP() << "no native notification of folder trees on this host";
#endif
    ASSERT_NE(b, nullptr) << "the host's notification did not start";
    c.make(layout.root());
    EXPECT_EQ(seen(*b, c.counts ? 5000 : 500), c.counts);
  }
}

TEST_P(Backends, WatchFilesAloneThroughTheirFolder) {
  // Without a tree, as when only the project file and the settings count.
  const bool native = GetParam();
  const Change files[] = {kChanges[5], kChanges[6], kChanges[0]};
  const bool counts[] = {true, false, false};
  for (size_t k = 0; k < std::size(files); ++k) {
    SCOPED_TRACE(files[k].what);
    Layout layout;
    WatchSet set = layout.set();
    set.trees.clear();
    std::unique_ptr<WatchBackend> b = native ? nativewatch(set) : pollingwatch(set);
    ASSERT_NE(b, nullptr) << "the host's notification did not start";
    files[k].make(layout.root());
    EXPECT_EQ(seen(*b, counts[k] ? 5000 : 500), counts[k]);
  }
}

INSTANTIATE_TEST_SUITE_P(Watch, Backends, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Native" : "Polling"; });

}  // namespace
}  // namespace qs::platform
