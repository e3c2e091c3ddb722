/*
 * Tests how an InputLog records what a build reads from the host while the log is installed
 * through platform::ScopedHost. Each test runs in a fresh temporary folder and passes platform
 * calls backslash paths with a C: drive. It then checks the log's inputs (kind, path, value and
 * the entry carried from an earlier look-up) or whether the log counts as volatile.
 * InputLog::Pause hides the calls made while it lives, and the newest log constructed is the
 * active one until it is destroyed.
 */
#include "foundation/inputlog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "platform/platform.h"

namespace qs {
namespace {

namespace fs = std::filesystem;

/// A temporary folder named as the program names paths.
class InputLogTest : public ::testing::Test {
 protected:
  // A random number names the folder. create_directory gives false when the name already exists,
  // so the loop retries until it makes a folder that no other test holds.
  InputLogTest() {
    std::random_device rd;
    do root_ = fs::temp_directory_path() / ("qs-inputlog-" + std::to_string(rd()));
    while (!fs::create_directory(root_));
  }
  ~InputLogTest() override { fs::remove_all(root_); }

  void write(const std::string& rel, const std::string& text) {
    std::ofstream(root_ / rel, std::ios::binary) << text;
  }
  // For a root of /tmp/qs-inputlog-7 and "a.sd", the slashes become backslashes and the leading
  // one gets C:, giving C:\tmp\qs-inputlog-7\a.sd. A root that does not start with a separator
  // gets no prefix.
  std::string win(const std::string& rel) const {
    std::string s = root_.string() + "/" + rel;
    for (char& c : s)
      if (c == '/') c = '\\';
    return s.starts_with('\\') ? "C:" + s : s;
  }

  fs::path root_;
};

TEST_F(InputLogTest, RecordsReadsLookUpsAndListingsEachOnceWithTheirValues) {
  write("a.sd", "alpha");
  InputLog log;
  {
    platform::ScopedHost scope(log);
    EXPECT_EQ(platform::readfile(win("a.sd")), "alpha");
    EXPECT_EQ(platform::readfile(win("a.sd")), "alpha");
    EXPECT_FALSE(platform::stat(win("missing.sd")));
    EXPECT_TRUE(platform::stat(win("a.sd")));
    platform::listfolder(win(""));
    EXPECT_THROW(platform::readfile(win("missing.sd")), RuntimeError);
    // Many look-ups at once answer none: each is then made, and noted, alone.
    std::string path = win("a.sd");
    EXPECT_FALSE(platform::statmany({path}).front());
  }
  // Seven calls give five inputs: the second read of a.sd and the statmany look-up of a.sd repeat
  // inputs the log already holds, so they add none.
  ASSERT_EQ(log.inputs().size(), 5u);
  EXPECT_EQ(log.inputs()[0].kind, 'R');
  EXPECT_EQ(log.inputs()[0].value, contentvalue("alpha"));
  // The look-up of the missing file is kept, with the value "-".
  EXPECT_EQ(log.inputs()[1].value, "-");
  EXPECT_EQ(log.inputs()[2].value, entryvalue(platform::stat(win("a.sd"))));
  EXPECT_EQ(log.inputs()[3].kind, 'L');
  EXPECT_EQ(log.inputs()[4].value, "!7002");
  EXPECT_FALSE(log.isvolatile());
  // The value functions give what was recorded while nothing changed.
  for (const Input& in : log.inputs()) EXPECT_EQ(inputvalue(in.kind, in.path), in.value) << in.path;
  // A new file in the folder changes what the listing gives, so the recorded listing value no
  // longer matches.
  write("b.sd", "new");
  EXPECT_NE(inputvalue('L', log.inputs()[3].path), log.inputs()[3].value);
}

// A read takes the entry of the build's last look-up of the same path, a
// stamp from before the bytes; not when the file was written, or a child ran,
// in between, and not without a look-up.
TEST_F(InputLogTest, AReadCarriesTheEntryOfTheLookUpBeforeIt) {
  for (const char* name : {"a.sd", "b.sd", "c.sd", "d.sd"}) write(name, "text");
  InputLog log;
  {
    platform::ScopedHost scope(log);
    InputLog::Pause pause;  // the calls in between are not inputs themselves
    platform::stat(win("c.sd"));
    platform::writefile(win("c.sd"), "written");
    platform::stat(win("d.sd"));
    platform::runchild("no-such-program-here", false);
    // Only b.sd's look-up is followed by nothing, so only its read carries an entry; a.sd is never
    // looked up at all.
    platform::stat(win("b.sd"));
  }
  {
    // This second scope uses the same log, and its reads are matched against the look-ups made
    // under the first scope.
    platform::ScopedHost scope(log);
    for (const char* name : {"a.sd", "b.sd", "c.sd", "d.sd"}) platform::readfile(win(name));
  }
  std::map<std::string, bool> carried;
  for (const Input& in : log.inputs())
    if (in.kind == 'R') carried[in.path] = in.before.has_value();
  EXPECT_EQ(
      carried,
      (std::map<std::string, bool>{
          {win("a.sd"), false}, {win("b.sd"), true}, {win("c.sd"), false}, {win("d.sd"), false}}));
  for (const Input& in : log.inputs()) {
    if (in.kind == 'R' && in.before) {
      // 4 is the length of "text", the size b.sd had when it was looked up.
      EXPECT_EQ(in.before->size, 4u) << in.path;
    }
  }
}

TEST_F(InputLogTest, AnswersNoFileHoldsMakeTheBuildVolatile) {
  write("a.sd", "alpha");
  const std::pair<const char*, void (*)(const std::string&)> calls[] = {
      {"clock", [](const std::string&) { platform::now(); }},
      {"environment", [](const std::string&) { platform::getenv("PATH"); }},
      {"process number", [](const std::string&) { platform::processid(); }},
      {"write", [](const std::string& p) { platform::writefile(p, "x"); }},
      {"marked", [](const std::string&) { InputLog::markvolatile(); }},
      {"file list", [](const std::string& p) { platform::listfiles(p.substr(0, p.rfind('\\'))); }},
  };
  for (const auto& [name, call] : calls) {
    InputLog log;
    {
      platform::ScopedHost scope(log);
      // Each call runs under a new log, so a call that did not make the build volatile fails on
      // its own.
      call(win("w.txt"));
    }
    EXPECT_TRUE(log.isvolatile()) << name;
  }
}

TEST_F(InputLogTest, APauseHidesItsCallsAndAddedContentIsAnInput) {
  write("a.sd", "alpha");
  write("conv.md", "# title");
  InputLog log;
  {
    platform::ScopedHost scope(log);
    // The content of conv.md is recorded before the pause starts. The read, write and child run
    // after it leave no trace, not even the volatility that a write gives otherwise.
    InputLog::addcontent(win("conv.md"));
    InputLog::Pause pause;
    platform::readfile(win("a.sd"));
    platform::writefile(win("out.sd"), "converted");
    platform::runchild("no-such-program-here", false);
  }
  ASSERT_EQ(log.inputs().size(), 1u);
  EXPECT_EQ(log.inputs()[0].path, win("conv.md"));
  EXPECT_EQ(log.inputs()[0].value, contentvalue("# title"));
  EXPECT_FALSE(log.isvolatile());
}

TEST_F(InputLogTest, TheNewestLogIsActiveUntilItEnds) {
  EXPECT_EQ(InputLog::active(), nullptr);
  InputLog::markvolatile();  // no log: nothing to mark, nothing fails
  {
    InputLog outer;
    {
      InputLog inner;
      // The log constructed last is active. Destroying it makes the earlier log active again, and
      // with no log left, active() is null.
      EXPECT_EQ(InputLog::active(), &inner);
    }
    EXPECT_EQ(InputLog::active(), &outer);
  }
  EXPECT_EQ(InputLog::active(), nullptr);
}

}  // namespace
}  // namespace qs
