/*
 * Checks the path helpers against tables of cases, the lengths at which they raise
 * err::kPathTooLong, the https prefix test and the executable and working folders. Each table loop
 * streams its input into the failure message, so a failing case names itself.
 */
#include "files/paths.h"

#include <gtest/gtest.h>

#include <string>

#include "files/remote.h"
#include "foundation/error.h"
#include "platform/platform.h"
#include "tests/support/errorof.h"

namespace qs {
namespace {

using testing::errorof;

TEST(SplitPath, SplitsAtLastSeparatorOrColon) {
  struct Case {
    // "/" is ordinary, so "a/b.sd" is all name; "C:b.sd" splits after the ":"; a server path keeps
    // both leading separators in its folder.
    const char *path, *folder, *name;
  } cases[] = {
      {"C:\\a\\b.sd", "C:\\a\\", "b.sd"}, {"b.sd", "", "b.sd"},       {"C:b.sd", "C:", "b.sd"},
      {"a/b.sd", "", "a/b.sd"},           {"C:\\a\\", "C:\\a\\", ""}, {"", "", ""},
      {"\\\\srv\\x", "\\\\srv\\", "x"},
  };
  for (const Case& c : cases) {
    PathSplit s = splitpath(c.path);
    EXPECT_EQ(s.folder, c.folder) << c.path;
    EXPECT_EQ(s.name, c.name) << c.path;
  }
}

TEST(SplitExt, ExtensionRule) {
  struct Case {
    // A dot inside a folder never starts an extension; a name that is all extension leaves an
    // empty base; "x.." keeps no extension while "file." gives ".".
    const char *path, *base, *ext;
  } cases[] = {
      {"a\\b.c.md", "a\\b.c", ".md"},
      {"a.b\\c", "a.b\\c", ""},
      {"x..", "x..", ""},
      {".htaccess", "", ".htaccess"},
      {"file.", "file", "."},
      {"plain", "plain", ""},
      {"a\\.b", "a\\", ".b"},
      {"C:\\x\\y.HTML", "C:\\x\\y", ".HTML"},
  };
  for (const Case& c : cases) {
    ExtSplit s = splitext(c.path);
    EXPECT_EQ(s.base, c.base) << c.path;
    EXPECT_EQ(s.ext, c.ext) << c.path;
  }
}

TEST(JoinExt, ReplacesTheExtension) {
  struct Case {
    // The extension is appended as given, with no dot added, and "x.." has no extension to remove,
    // so it becomes "x...y".
    const char *base, *ext, *full;
  } cases[] = {
      {"C:\\x\\about.md", ".sd", "C:\\x\\about.sd"},
      {"a.b", "", "a"},
      {"index.html", ".BAK", "index.BAK"},
      {"a.b\\c", ".d", "a.b\\c.d"},
      {"x..", ".y", "x...y"},
      {"name", "txt", "nametxt"},
  };
  for (const Case& c : cases) EXPECT_EQ(joinext(c.base, c.ext), c.full) << c.base;
}

TEST(PathLimits, LongPathsRaise1135) {
  // splitpath takes 255 characters and raises at 256, splitext takes 256 and raises at 257;
  // joinext also raises for a 255-character base once ".x" is added.
  static const std::string p255(255, 'a'), p256(256, 'a'), p257(257, 'a');
  EXPECT_EQ(splitpath(p255).name, p255);
  EXPECT_EQ(errorof([] { splitpath(p256); }), err::kPathTooLong);
  EXPECT_EQ(splitext(p256).base, p256);
  EXPECT_EQ(errorof([] { splitext(p257); }), err::kPathTooLong);
  EXPECT_EQ(errorof([] { joinext(p256, ""); }), err::kPathTooLong);
  EXPECT_EQ(errorof([] { joinext(p255, ".x"); }), err::kPathTooLong);
  EXPECT_EQ(errorof([] { joinpath(p256, "a"); }), err::kPathTooLong);
  EXPECT_EQ(errorof([] { joinpath("C:\\", p256); }), err::kPathTooLong);
}

TEST(JoinPath, AbsoluteAndNormalised) {
  struct Case {
    // An absolute name replaces the folder; a missing closing "\" is added; ".", ".." and doubled
    // separators collapse; ".." above a drive root stays as written.
    const char *folder, *name, *full;
  } cases[] = {
      {"C:\\x\\", "a.sd", "C:\\x\\a.sd"},
      {"C:\\x", "a.sd", "C:\\x\\a.sd"},
      {"C:\\x\\", "D:\\y\\z", "D:\\y\\z"},
      {"C:\\x\\", "\\\\srv\\share\\a", "\\\\srv\\share\\a"},
      {"\\\\srv\\share", "a", "\\\\srv\\share\\a"},
      {"C:\\x\\", "..\\y", "C:\\y"},
      {"C:\\x\\y\\", ".\\z", "C:\\x\\y\\z"},
      {"C:\\x\\", "a\\\\b", "C:\\x\\a\\b"},
      {"C:\\x\\", "a\\.", "C:\\x\\a"},
      {"C:\\x\\", "a\\b\\..\\..\\c", "C:\\x\\c"},
      {"C:\\x\\", "a\\..", "C:\\x"},
      {"C:\\", ".", "C:\\"},
      {"C:\\", "..\\a", "C:\\..\\a"},
      {"C:\\x\\", "sub\\", "C:\\x\\sub\\"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(joinpath(c.folder, c.name), c.full) << c.folder << " + " << c.name;
}

TEST(JoinPath, RelativePartsUseTheWorkingFolder) {
  std::string w = platform::workfolder();
  // The working folder ends in "\" only at a root, so one is added otherwise; drive is its first
  // two characters, such as "C:".
  std::string ws = w.back() == '\\' ? w : w + "\\";
  std::string drive = w.substr(0, 2);
  EXPECT_EQ(joinpath("", "a.txt"), ws + "a.txt");
  EXPECT_EQ(joinpath("rel\\", "a.txt"), ws + "rel\\a.txt");
  // A name beginning with "\" is rooted on the working folder's drive, not on the given folder's
  // drive.
  EXPECT_EQ(joinpath("C:\\x\\", "\\q"), drive + "\\q");
  EXPECT_EQ(joinpath("\\y", "a"), drive + "\\y\\a");
  EXPECT_EQ(joinpath("C:\\x\\", drive + "a"), ws + "a");
  EXPECT_EQ(joinpath(drive + "rel", "a"), ws + "rel\\a");
}

TEST(IsRemote, OnlyTheExactSecurePrefix) {
  const std::pair<std::string, bool> cases[] = {
      {"https://example.org/a.md", true},
      {"https://", true},
      {"HTTPS://example.org/a.md", false},
      {"http://example.org/a.md", false},
      {" https://example.org", false},
      {"site\\https://x.md", false},
      {"", false},
  };
  for (const auto& [name, remote] : cases) EXPECT_EQ(isremote(name), remote) << name;
}

TEST(ExeFolder, EndsWithSeparatorAndNamesTheExecutable) {
  std::string f = exefolder();
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(f.back(), '\\');
  EXPECT_TRUE(platform::exepath().starts_with(f + "files_tests")) << platform::exepath();
  EXPECT_EQ(workfolder(), platform::workfolder());
}

}  // namespace
}  // namespace qs
