// The watch verb end to end: the real executable watches a site in the
// background while the test edits it, the way an author's editor does, and
// ends after a bounded number of rebuilds (QS_WATCH_REBUILDS) or on an
// interrupt. Every run is bounded in time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "tests/e2e/site.h"

namespace qs::e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string shellquote(std::string_view s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

/// A watch run in the background, ended by its bound, an interrupt or its
/// time limit.
class WatchRun {
 public:
  WatchRun(const Site& site, std::string_view env, int timeoutseconds) : site_(site) {
    const char* launcher = std::getenv("QS_LAUNCHER");
    std::string cmd = "cd " + shellquote(site.root()) + " && exec env " + std::string(env) +
                      " timeout -k 5 " + std::to_string(timeoutseconds) + " " +
                      (launcher ? launcher : "") + " " + shellquote(site.host(Site::exename())) +
                      " watch site.txt </dev/null >" + shellquote(site.host(".watch-out")) + " 2>" +
                      shellquote(site.host(".watch-err"));
    pid_ = fork();
    if (pid_ == 0) {
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~WatchRun() {
    if (pid_ > 0 && !done_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  std::string out() const {
    return site_.exists(".watch-out") ? site_.read(".watch-out") : std::string();
  }

  /// Waits until text occurs count times in the output.
  bool waitfor(std::string_view text, int count, int seconds) const {
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
      if (occurrences(out(), text) >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  void interrupt() const { kill(pid_, SIGINT); }

  /// The exit status once the run has ended (its own time limit bounds it).
  int finish() {
    int raw = 0;
    waitpid(pid_, &raw, 0);
    done_ = true;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 255;
  }

  static int occurrences(const std::string& s, std::string_view text) {
    int n = 0;
    for (size_t pos = s.find(text); pos != std::string::npos; pos = s.find(text, pos + 1)) ++n;
    return n;
  }

 private:
  const Site& site_;
  pid_t pid_ = -1;
  bool done_ = false;
};

constexpr std::string_view kWatching = "Watching for changes (Ctrl+C ends).\n";

/// Three pages; a and c include the fragment f, b includes g.
void writesite(const Site& s) {
  s.write("site.txt", "root(\"s\"),file(\"s\\\\a.sd\"),file(\"s\\\\b.sd\"),file(\"s\\\\c.sd\")");
  s.write("projs/s/a.sd", "A [[i(\"parts\\\\f.sd\")]]");
  s.write("projs/s/b.sd", "B [[i(\"parts\\\\g.sd\")]]");
  s.write("projs/s/c.sd", "C [[i(\"parts\\\\f.sd\")]]");
  s.write("projs/parts/f.sd", "f1");
  s.write("projs/parts/g.sd", "g1");
}

/// Saves the way many editors do: a new file, renamed over the old one.
void saveasnewfile(const Site& s, const std::string& rel, const std::string& content) {
  s.write(rel + ".new", content);
  fs::rename(s.host(rel + ".new"), s.host(rel));
}

/// The page names of the "Saved:" lines in out from position from on.
std::set<std::string> savedsince(const std::string& out, size_t from) {
  std::set<std::string> names;
  for (size_t pos = out.find("Saved: ", from); pos != std::string::npos;
       pos = out.find("Saved: ", pos + 1)) {
    size_t nl = out.find('\n', pos);
    std::string path = out.substr(pos + 7, nl - pos - 7);
    names.insert(path.substr(path.rfind('\\') + 1));
  }
  return names;
}

struct Notification {
  const char* name;
  const char* env;
};

class WatchVerb : public ::testing::TestWithParam<Notification> {};

TEST_P(WatchVerb, RebuildsTheDependentsOfEachSavedChangeThenEndsAtItsBound) {
  Site s;
  writesite(s);
  WatchRun run(s, std::string("QS_WATCH_REBUILDS=2 ") + GetParam().env, 120);
  ASSERT_TRUE(run.waitfor(kWatching, 1, 60)) << run.out();
  std::string first = run.out();
  EXPECT_EQ(savedsince(first, 0), (std::set<std::string>{"a.html", "b.html", "c.html"})) << first;
  EXPECT_NE(first.find("Rebuilt: 3, up to date: 0\n"), std::string::npos) << first;

  saveasnewfile(s, "projs/parts/f.sd", "f2");
  ASSERT_TRUE(run.waitfor(kWatching, 2, 60)) << run.out();
  std::string second = run.out();
  EXPECT_EQ(savedsince(second, first.size()), (std::set<std::string>{"a.html", "c.html"}))
      << second;
  EXPECT_NE(second.find("Rebuilt: 2, up to date: 1\n", first.size()), std::string::npos) << second;
  EXPECT_EQ(s.read("build/s/a.html"), "A f2");
  EXPECT_EQ(s.read("build/s/c.html"), "C f2");

  // A change to the project file rebuilds every page, and is the second
  // rebuild: the run ends after it.
  s.write("site.txt",
          "root(\"s\"),g(\"x\",\"1\"),file(\"s\\\\a.sd\"),file(\"s\\\\b.sd\"),file(\"s\\\\c.sd\")");
  EXPECT_EQ(run.finish(), 0) << run.out();
  std::string all = run.out();
  EXPECT_EQ(savedsince(all, second.size()), (std::set<std::string>{"a.html", "b.html", "c.html"}))
      << all;
  EXPECT_EQ(WatchRun::occurrences(all, kWatching), 2) << all;
}

INSTANTIATE_TEST_SUITE_P(Hosts, WatchVerb,
                         ::testing::Values(Notification{"Native", ""},
                                           Notification{"Polling", "QS_WATCH_POLL=1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WatchVerbInterrupt, CtrlCEndsTheRunWithStatusZero) {
  if (emulated()) GTEST_SKIP() << "a POSIX signal does not reach the program as Ctrl+C";
  Site s;
  writesite(s);
  WatchRun run(s, "", 60);
  ASSERT_TRUE(run.waitfor(kWatching, 1, 30)) << run.out();
  run.interrupt();
  EXPECT_EQ(run.finish(), 0) << run.out();
  EXPECT_EQ(s.read("build/s/b.html"), "B g1");
}

TEST(WatchVerbProject, AProjectThatDoesNotLoadIsTheBuildFailure) {
  Site s;
  RunResult r = s.run("watch missing.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Either project filename was not specified"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace qs::e2e
