// Rebuilds of a few hundred pages killed at random moments (kill -9): no
// page is ever left half written or without its last good version, and the
// next run leaves every page right.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "tests/e2e/site.h"

namespace qs::e2e {
namespace {

constexpr int kPages = 300;
constexpr int kKills = 5;

std::string name(int i) {
  return "p" + std::to_string(i);
}

/// The text of page i in a version; large enough that writing it takes a
/// while. Written with CR LF line ends, as the program writes pages.
std::string text(int i, const std::string& version, const char* lineend) {
  std::string line = "page " + std::to_string(i) + " " + version + lineend;
  std::string r;
  for (int k = 0; k < 600; ++k) r += line;
  return r;
}

void writesources(const Site& s, const std::string& version) {
  for (int i = 0; i < kPages; ++i) s.write("projs/big/" + name(i) + ".sd", text(i, version, "\n"));
}

/// True when the build folder holds page i whole in one of the versions.
bool whole(const Site& s, const std::string& rel, int i) {
  if (!s.exists(rel)) return false;
  std::string page = s.read(rel);
  return page == text(i, "v1", "\r\n") || page == text(i, "v2", "\r\n");
}

TEST(KillNine, ARebuildKilledAtRandomMomentsLosesNoPage) {
  Site s;
  std::string project = "root(\"big\")";
  for (int i = 0; i < kPages; ++i) project += ",file(\"big\\\\" + name(i) + ".sd\")";
  s.write("site.txt", project);
  writesources(s, "v1");
  ASSERT_EQ(s.run("-q site.txt", "", "", 300).status, 0);
  auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(s.run("-q site.txt", "", "", 300).status, 0);  // every page has a backup now
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - started)
                  .count();
  writesources(s, "v2");

  std::mt19937 random(13);  // the same moments on every run of the test
  std::uniform_int_distribution<int> moment(static_cast<int>(took / 10),
                                            static_cast<int>(took * 9 / 10));
  for (int k = 0; k < kKills; ++k) {
    int pid = s.start("-q site.txt");
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    for (int i = 0; i < kPages; ++i) {
      std::string page = "build/big/" + name(i) + ".html";
      std::string backup = "build/big/" + name(i) + ".BAK";
      EXPECT_TRUE(whole(s, page, i) || (!s.exists(page) && whole(s, backup, i)))
          << "kill " << k << ": " << page;
      EXPECT_EQ(s.read("projs/big/" + name(i) + ".sd"), text(i, "v2", "\n"));
    }
    if (::testing::Test::HasFailure()) return;
  }
  RunResult r = s.run("-q site.txt", "", "", 300);
  EXPECT_EQ(r.status, 0) << r.out;
  for (int i = 0; i < kPages; ++i) {
    EXPECT_EQ(s.read("build/big/" + name(i) + ".html"), text(i, "v2", "\r\n")) << i;
    EXPECT_FALSE(s.exists("build/big/" + name(i) + ".html.~qs")) << i;
  }
}

}  // namespace
}  // namespace qs::e2e
