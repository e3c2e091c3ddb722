// Kept texts: a read takes the kept bytes only when a look at the file shows
// it is the very file read, unchanged and settled since.
#ifndef _WIN32
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/rereads-posix.h"
#include "tests/support/tempfolder.h"

namespace qs::platform {
namespace {

constexpr time_t kNow = 1'000'000;

struct stat settledfile(off_t size) {
  struct stat st {};
  st.st_dev = 1;
  st.st_ino = 42;
  st.st_size = size;
  st.st_mtim = {kNow - 100, 5};
  st.st_ctim = {kNow - 100, 7};
  return st;
}

TEST(Rereads, KeptFromTheSecondReadOfASettledFileWhileNothingAboutItChanges) {
  struct Case {
    const char* what;
    void (*change)(struct stat&);
  };
  const Case changes[] = {
      {"another file", [](struct stat& st) { st.st_ino = 43; }},
      {"another device", [](struct stat& st) { st.st_dev = 2; }},
      {"another size", [](struct stat& st) { st.st_size = 4; }},
      {"written", [](struct stat& st) { st.st_mtim.tv_nsec = 6; }},
      {"status changed", [](struct stat& st) { st.st_ctim.tv_nsec = 8; }},
  };
  Rereads r;
  const struct stat st = settledfile(3);
  r.note("a.sd", st, kNow, "abc");
  EXPECT_FALSE(r.keeps("a.sd"));  // read once
  r.note("a.sd", st, kNow, "abc");
  ASSERT_TRUE(r.keeps("a.sd"));
  EXPECT_EQ(*r.find("a.sd", st), "abc");
  EXPECT_EQ(r.find("b.sd", st), nullptr);
  for (const Case& c : changes) {
    struct stat now = st;
    c.change(now);
    EXPECT_EQ(r.find("a.sd", now), nullptr) << c.what;
  }
  // A read that finds it changed takes the place of the kept one.
  struct stat changed = st;
  changed.st_ctim.tv_sec += 1;
  r.note("a.sd", changed, kNow, "xyz");
  EXPECT_FALSE(r.keeps("a.sd"));
}

TEST(Rereads, NeverKeptWhenTheLookCannotVouchForTheBytes) {
  struct Case {
    const char* what;
    struct stat st;
    std::string bytes;
  };
  struct stat recent = settledfile(3);
  recent.st_ctim.tv_sec = kNow - Rereads::kSettleSeconds;
  const Case cases[] = {
      {"changed lately", recent, "abc"},
      {"size unknown", settledfile(0), ""},
      {"read other than its size", settledfile(3), "abcd"},
      {"too large", settledfile(Rereads::kLargestKept + 1),
       std::string(Rereads::kLargestKept + 1, 'x')},
  };
  for (const Case& c : cases) {
    Rereads r;
    r.note("a.sd", c.st, kNow, c.bytes);
    r.note("a.sd", c.st, kNow, c.bytes);
    EXPECT_FALSE(r.keeps("a.sd")) << c.what;
  }
}

/// Writes text over the start of a file, then puts its last-write time back.
void rewriteundertheoldtime(const testing::TempFolder& t, const char* rel, const char* text) {
  struct stat before;
  ASSERT_EQ(::stat(t.host(rel).c_str(), &before), 0);
  {
    std::ofstream out(t.host(rel), std::ios::binary | std::ios::in | std::ios::out);
    out << text;
  }
  struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, t.host(rel).c_str(), times, 0), 0);
}

// Through the host: a file rewritten in place with the same size and its
// old last-write time put back is read afresh, as its change time moved;
// so is one rewritten after a look-up of it when another call came between.
TEST(Rereads, AFileRewrittenUnderItsOldTimesIsReadAfresh) {
  testing::TempFolder t;
  t.write("f.sd", "one");
  t.write("g.sd", "three");
  std::this_thread::sleep_for(std::chrono::milliseconds(1000 * Rereads::kSettleSeconds + 1100));
  EXPECT_EQ(readfile(t.win("f.sd")), "one");
  EXPECT_EQ(readfile(t.win("f.sd")), "one");  // kept from here on
  rewriteundertheoldtime(t, "f.sd", "two");
  EXPECT_EQ(readfile(t.win("f.sd")), "two");

  EXPECT_EQ(readfile(t.win("g.sd")), "three");
  EXPECT_EQ(readfile(t.win("g.sd")), "three");
  ASSERT_TRUE(stat(t.win("g.sd")));
  writefile(t.win("other.txt"), "x");
  rewriteundertheoldtime(t, "g.sd", "four!");
  EXPECT_EQ(readfile(t.win("g.sd")), "four!");
}

}  // namespace
}  // namespace qs::platform
#endif
