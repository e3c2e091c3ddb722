#include "files/disk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/error.h"
#include "platform/faulthost.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "tests/support/errorof.h"
#include "tests/support/tempfolder.h"

namespace qs {
namespace {

using testing::TempFolder;

using testing::errorof;

std::vector<std::string> names(const std::vector<platform::Entry>& entries) {
  std::vector<std::string> r;
  for (const platform::Entry& e : entries) r.push_back(e.name);
  return r;
}

TEST(PatternMatches, ListingRules) {
  struct Case {
    const char *name, *pattern;
    bool match;
  } cases[] = {
      {"index.BAK", "*.bak", true},
      {"page.html", "*.htm", false},
      {"page.htm", "*.HTM", true},
      {"noext", "*", true},
      {"noext", "*.*", true},
      {"a.b", "*", true},
      {"README", "*.", true},
      {"x", "x.", true},
      {"x.y", "x", false},
      {"abc", "a?c", true},
      {"abc", "a?", false},
      {".", "*", true},
      {"..", "*", true},
      {"a.b.c", "*.c", true},
      {"aXbXc", "*X*X*", true},
      {"aXb", "*X*X*", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(patternmatches(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

TEST(Lookup, FallsBackToAnyLetterCase) {
  TempFolder t;
  t.write("Sub/Index.HTML", "hello\r\nworld\n");
  EXPECT_TRUE(fileexists(t.win("sub\\index.html")));
  EXPECT_TRUE(fileexists(t.win("SUB")));
  EXPECT_EQ(loadtext(t.win("SUB\\INDEX.html")), "hello\nworld\n");
  std::optional<platform::Entry> e = platform::stat(t.win("sub\\index.html"));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->name, "Index.HTML");
  // A new entry keeps its name as written, inside the folder found.
  savetext(t.win("sub\\New.txt"), "x");
  EXPECT_TRUE(t.exists("Sub/New.txt"));
  EXPECT_FALSE(fileexists(t.win("sub\\missing.txt")));
  EXPECT_FALSE(fileexists(t.win("nofolder\\index.html")));
}

// Once a folder has been read for a letter-case match, what the program
// itself creates, renames and removes there must still be found by any
// letter case.
TEST(Lookup, AnyLetterCaseStaysCurrentAfterChanges) {
  TempFolder t;
  t.mkdir("Sub");
  EXPECT_FALSE(fileexists(t.win("sub\\page.html")));
  savetext(t.win("Sub\\Page.html"), "one");
  savetext(t.win("sub\\PAGE.HTML"), "two");
  // The old page moved to the backup, so the new one has the name as written.
  EXPECT_EQ(t.read("Sub/PAGE.BAK"), "one");
  EXPECT_EQ(t.read("Sub/PAGE.HTML"), "two");
  removefile(t.win("sub\\page.bak"));
  EXPECT_FALSE(fileexists(t.win("sub\\PAGE.BAK")));
}

// Files made and removed by someone else, behind the program's back, are
// seen by any letter case at once: in a folder changed long ago, and in one
// changed just now (where the change may keep the folder's time as it was).
TEST(Lookup, AnyLetterCaseSeesChangesMadeElsewhere) {
  for (bool old : {true, false}) {
    TempFolder t;
    t.mkdir("Sub");
    // A host that refuses to set a folder's time (Wine) tests the recent
    // case twice.
    std::error_code ignored;
    if (old)
      std::filesystem::last_write_time(
          t.host("Sub"), std::filesystem::last_write_time(t.host("Sub")) - std::chrono::hours(1),
          ignored);
    EXPECT_FALSE(fileexists(t.win("sub\\other.txt"))) << old;
    t.write("Sub/Other.txt", "x");
    // The name as written first: the folder's names read before lack it.
    EXPECT_TRUE(fileexists(t.win("Sub\\Other.txt"))) << old;
    EXPECT_TRUE(fileexists(t.win("sub\\OTHER.txt"))) << old;
    std::filesystem::remove(t.host("Sub/Other.txt"));
    EXPECT_FALSE(fileexists(t.win("sub\\other.TXT"))) << old;
  }
}

// Each real host learns of the disk for itself: what one host changed is,
// for another that read the same folder before, a change made elsewhere.
TEST(Lookup, EachHostSeesWhatAnotherHostChanged) {
  TempFolder t;
  t.mkdir("Sub");
  std::unique_ptr<platform::Host> one = platform::newsystemhost();
  std::unique_ptr<platform::Host> two = platform::newsystemhost();
  {
    platform::ScopedHost in(*one);
    EXPECT_FALSE(fileexists(t.win("sub\\page.html")));
  }
  {
    platform::ScopedHost in(*two);
    savetext(t.win("Sub\\Page.html"), "one");
  }
  {
    platform::ScopedHost in(*one);
    EXPECT_TRUE(fileexists(t.win("Sub\\Page.html")));
    EXPECT_TRUE(fileexists(t.win("sub\\PAGE.HTML")));
    savetext(t.win("sub\\PAGE.HTML"), "two");
  }
  EXPECT_EQ(t.read("Sub/PAGE.BAK"), "one");
  EXPECT_EQ(t.read("Sub/PAGE.HTML"), "two");
  {
    platform::ScopedHost in(*two);
    EXPECT_TRUE(fileexists(t.win("Sub\\PAGE.BAK")));
    EXPECT_TRUE(fileexists(t.win("Sub\\page.html")));
    EXPECT_FALSE(fileexists(t.win("Sub\\Page.html.~qs")));
  }
}

#ifndef _WIN32
// The child is the host's touch, which only POSIX has.
TEST(Lookup, AnyLetterCaseSeesWhatAChildCreated) {
  TempFolder t;
  t.mkdir("Sub");
  EXPECT_FALSE(fileexists(t.win("sub\\made.txt")));
  EXPECT_EQ(platform::runchild("touch " + t.win("Sub\\Made.txt"), false), 0);
  EXPECT_TRUE(fileexists(t.win("sub\\made.TXT")));
}
#endif

TEST(ListFolder, OrderMasksAndAttributes) {
  TempFolder t;
  t.write("b", "12345");
  t.write("a", "");
  t.write("_x", "");
  t.write("C.txt", "");
  t.write("Dz", "");
  t.mkdir("dir");
  t.setreadonly("b");
  std::vector<platform::Entry> all = listfolder(t.win("*"), kMaskFolders | kMaskFiles);
  // By upper-cased name: "DIR" before "DZ" although "Dz" < "dir" in bytes.
  EXPECT_EQ(names(all),
            (std::vector<std::string>{".", "..", "a", "b", "C.txt", "dir", "Dz", "_x"}));
  EXPECT_EQ(all[0].attributes & 16u, 16u);
  EXPECT_EQ(all[2].attributes, 32u + 64);
  EXPECT_EQ(all[3].attributes, 1u + 32 + 64);
  EXPECT_EQ(all[3].size, 5u);
  EXPECT_EQ(all[5].attributes, 16u);
  EXPECT_EQ(names(listfolder(t.win("*"), kMaskFolders)),
            (std::vector<std::string>{".", "..", "dir"}));
  EXPECT_EQ(names(listfolder(t.win("*.*"), kMaskFiles)),
            (std::vector<std::string>{"a", "b", "C.txt", "Dz", "_x"}));
  EXPECT_EQ(names(listfolder(t.win("*.TXT"), kMaskFiles)), (std::vector<std::string>{"C.txt"}));
  EXPECT_EQ(names(listfolder(t.win("c.txt"), kMaskFiles)), (std::vector<std::string>{"C.txt"}));
  EXPECT_TRUE(listfolder(t.win("dir"), kMaskFiles).empty());
  EXPECT_TRUE(listfolder(t.win("*.none"), kMaskFiles).empty());
  EXPECT_TRUE(listfolder(t.win("nothere"), kMaskFiles).empty());
}

#ifndef _WIN32
// The POSIX layer: one drive, names that differ only in case, dot names.
TEST(PosixLayer, OnlyDriveCExists) {
  EXPECT_TRUE(fileexists("c:\\tmp"));
  EXPECT_FALSE(fileexists("D:\\tmp"));
  EXPECT_FALSE(fileexists("\\\\server\\share\\x"));
  EXPECT_EQ(errorof([] { listfolder("D:\\*", kMaskFolders); }), 7003);
  EXPECT_EQ(errorof([] { loadtext("\\\\server\\share\\x"); }), 7003);
  EXPECT_EQ(errorof([] { savetext("E:\\x.txt", "x"); }), 7003);
}

TEST(PosixLayer, CaseTwinsAndHiddenNames) {
  TempFolder t;
  t.write("a", "lower");
  t.write("A", "upper");
  t.write("Sub/x", "");
  t.write("SUB/y", "");
  t.write(".hid", "");
  std::vector<platform::Entry> all = listfolder(t.win("*"), kMaskFiles);
  EXPECT_EQ(names(all), (std::vector<std::string>{".hid", "A", "a"}));
  EXPECT_EQ(all[0].attributes, 2u + 32 + 64);
  // The exact name wins; without one, the first in listing order.
  EXPECT_EQ(loadtext(t.win("a")), "lower");
  EXPECT_TRUE(fileexists(t.win("sub\\y")));
  EXPECT_FALSE(fileexists(t.win("sub\\x")));
}
#endif

TEST(ListFolder, MissingFolderRaises7003) {
  TempFolder t;
  EXPECT_EQ(errorof([&] { listfolder(t.win("none\\*"), kMaskFiles); }), 7003);
  EXPECT_EQ(errorof([&] { listfolder(t.win("none\\x.txt"), kMaskFiles); }), 7003);
}

TEST(ListFolder, LocalLastWriteTime) {
  TempFolder t;
  t.write("f.txt", "x");
  std::time_t when = 1700000000;  // 2023-11-14, any zone
  std::filesystem::last_write_time(
      t.host("f.txt"),
      std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(when)));
  std::tm lt = *std::localtime(&when);  // the portable call; the test runs alone
  std::vector<platform::Entry> e = listfolder(t.win("*.txt"), kMaskFiles);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].written.year, lt.tm_year + 1900);
  EXPECT_EQ(e[0].written.month, lt.tm_mon + 1);
  EXPECT_EQ(e[0].written.day, lt.tm_mday);
  EXPECT_EQ(e[0].written.hour, lt.tm_hour);
  EXPECT_EQ(e[0].written.minute, lt.tm_min);
  EXPECT_EQ(e[0].written.second, lt.tm_sec);
}

// Many look-ups at once: each path is answered as stat answers it, or left
// for stat to answer; a path there exactly as written is answered. The list
// is long enough for the looks to be shared out.
TEST(Lookup, ManyAtOnceAnswerAsStatDoes) {
  TempFolder t;
  t.write("a.txt", "12345");
  t.write("Sub/b.sd", "");
  t.write(".hid", "");
  t.mkdir("dir");
  t.setreadonly("a.txt");
  struct Case {
    std::string path;
    bool answered;  // must be answered (else: may be)
  };
  std::vector<Case> cases = {
      {t.win("a.txt"), true},        {t.win("Sub\\b.sd"), true},
      {t.win(".hid"), true},         {t.win("dir"), true},
      {t.win("missing.txt"), false}, {t.win("nofolder\\x.sd"), false},
      {t.win("sub\\B.SD"), false},   {t.win("Sub\\..\\a.txt"), false},
      {t.win("dir\\"), false},       {"D:\\x.txt", false},
  };
#ifndef _WIN32
  std::filesystem::create_symlink("a.txt", t.host("link"));
  std::filesystem::create_symlink("none", t.host("dangling"));
  cases.push_back({t.win("link"), true});
  cases.push_back({t.win("dangling"), true});
#endif
  std::vector<std::string_view> paths;
  for (int round = 0; round < 300; ++round)
    for (const Case& c : cases) paths.push_back(c.path);
  std::vector<std::optional<platform::Entry>> answers = platform::statmany(paths);
  ASSERT_EQ(answers.size(), paths.size());
  for (size_t k = 0; k < paths.size(); ++k) {
    const Case& c = cases[k % cases.size()];
    std::optional<platform::Entry> alone = platform::stat(c.path);
    if (c.answered) {
      EXPECT_TRUE(answers[k]) << c.path;
    }
    if (!answers[k]) continue;
    ASSERT_TRUE(alone) << c.path;
    EXPECT_EQ(answers[k]->name, alone->name) << c.path;
    EXPECT_EQ(answers[k]->attributes, alone->attributes) << c.path;
    EXPECT_EQ(answers[k]->written, alone->written) << c.path;
    EXPECT_EQ(answers[k]->size, alone->size) << c.path;
  }
  EXPECT_TRUE(platform::statmany({}).empty());
}

// The files of a folder by name: no folders, a link as what it points to.
TEST(ListFiles, NamesOfTheFilesOfAFolder) {
  TempFolder t;
  t.write("a", "");
  t.write("B.txt", "x");
  t.write(".hid", "");
  t.write("dir/inner", "");
  std::vector<std::string> expected = {".hid", "B.txt", "a"};
#ifndef _WIN32
  std::filesystem::create_symlink("dir", t.host("linkdir"));
  std::filesystem::create_symlink("a", t.host("linkfile"));
  std::filesystem::create_symlink("none", t.host("dangling"));
  expected.insert(expected.end(), {"dangling", "linkfile"});
#endif
  std::string root = t.win("x");
  root.resize(root.size() - 2);  // without "\\x"
  std::vector<std::string> names = platform::listfiles(root);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, expected);
  EXPECT_EQ(platform::listfiles(t.win("dir")), std::vector<std::string>{"inner"});
  EXPECT_EQ(errorof([&] { platform::listfiles(t.win("none")); }), 7003);
  // Many at once: the same names where it answers, nothing where listfiles
  // must (a folder missing, or not there exactly as written).
  std::string dir = t.win("dir"), none = t.win("none"), dotted = t.win("dir\\..\\dir");
  std::vector<std::optional<std::vector<std::string>>> many =
      platform::listmany({root, dir, none, dotted});
  ASSERT_EQ(many.size(), 4u);
  ASSERT_TRUE(many[0]);
  std::sort(many[0]->begin(), many[0]->end());
  EXPECT_EQ(*many[0], expected);
  EXPECT_EQ(many[1], std::vector<std::string>{"inner"});
  EXPECT_FALSE(many[2]);
#ifndef _WIN32
  EXPECT_FALSE(many[3]);
#endif
  EXPECT_TRUE(platform::listmany({}).empty());
}

// The fault host counts a batch of look-ups as one look-up and a batch of
// listings as one listing: failed, either answers nothing. A file listing
// counts as a listing.
TEST(FaultHost, ManyLookUpsAndFileListsFailAsOneCallEach) {
  TempFolder t;
  t.write("d/a", "");
  platform::FaultHost fault;
  platform::ScopedHost scope(fault);
  std::string path = t.win("d\\a");
  fault.failat(1, platform::kFaultStat, platform::kAccessDenied);
  EXPECT_FALSE(platform::statmany({path}).front());
  EXPECT_TRUE(platform::statmany({path}).front());
  EXPECT_EQ(fault.calls(), 2u);
  fault.failat(1, platform::kFaultList, platform::kAccessDenied);
  EXPECT_EQ(errorof([&] { platform::listfiles(t.win("d")); }), 7005);
  EXPECT_EQ(platform::listfiles(t.win("d")), std::vector<std::string>{"a"});
  std::string d = t.win("d");
  fault.failat(1, platform::kFaultList, platform::kAccessDenied);
  EXPECT_FALSE(platform::listmany({d, d}).front());
  EXPECT_EQ(platform::listmany({d, d}).back(), std::vector<std::string>{"a"});
  EXPECT_EQ(fault.calls(), 2u);
}

// The seconds between two stamps follow the calendar: month lengths, leap
// years (every fourth, not centuries, but every fourth century).
TEST(Stamp, SecondsBetweenStampsFollowTheCalendar) {
  struct Case {
    platform::Stamp from, to;
    int64_t seconds;
  };
  const Case cases[] = {
      {{1999, 12, 31, 23, 59, 59}, {2000, 1, 1, 0, 0, 1}, 2},
      {{2023, 2, 28, 0, 0, 0}, {2023, 3, 1, 0, 0, 0}, 86400},
      {{2024, 2, 28, 0, 0, 0}, {2024, 3, 1, 0, 0, 0}, 2 * 86400},
      {{1900, 2, 28, 0, 0, 0}, {1900, 3, 1, 0, 0, 0}, 86400},
      {{2000, 2, 28, 0, 0, 0}, {2000, 3, 1, 0, 0, 0}, 2 * 86400},
      {{2024, 1, 31, 12, 0, 0}, {2024, 2, 1, 11, 59, 0}, 86340},
      {{1970, 1, 1, 0, 0, 0}, {2023, 11, 14, 22, 13, 20}, 1700000000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::secondsof(c.to) - platform::secondsof(c.from), c.seconds)
        << c.to.year << "-" << c.to.month << "-" << c.to.day;
}

TEST(FileExists, LastStepIsAPattern) {
  TempFolder t;
  t.write("site/index.BAK", "");
  t.mkdir("site/sub");
  EXPECT_TRUE(fileexists(t.win("site\\*.bak")));
  EXPECT_TRUE(fileexists(t.win("site\\ind?x.*")));
  EXPECT_FALSE(fileexists(t.win("site\\*.htm")));
  EXPECT_TRUE(fileexists(t.win("site\\sub")));
  EXPECT_FALSE(fileexists(t.win("missing\\*.bak")));
  EXPECT_FALSE(fileexists(t.win("site\\index.BAK\\x")));
  // A name without a dot gets one before matching, so "README." finds it.
  t.write("site/README", "");
  EXPECT_TRUE(fileexists(t.win("site\\README.")));
  EXPECT_EQ(names(listfolder(t.win("site\\readme."), kMaskFiles)),
            std::vector<std::string>{"README"});
  EXPECT_FALSE(fileexists(t.win("site\\index.BAK.")));
}

// A byte no Windows name may hold makes the path name nothing: it exists
// nowhere, and reading, saving, creating or copying it finds no file.
// Wildcards are taken only in the last step of an existence test, and ":"
// only after the drive letter.
TEST(FileExists, NamesNoWindowsFileMayHold) {
  TempFolder t;
  t.write("site/a.sd", "text");
  struct Case {
    std::string_view relative;
    bool exists;
  } cases[] = {
      {"site\\a.sd", true},     {"site\\a?sd", true},      {"site\\*.sd", true},
      {"site\\a<b.sd", false},  {"site\\a>b.sd", false},   {"site\\a|b.sd", false},
      {"site\\a\"b.sd", false}, {"site\\a\x01.sd", false}, {"site\\a\x1f.sd", false},
      {"si?e\\a.sd", false},    {"si*e\\a.sd", false},     {"site:\\a.sd", false},
      {"site\\a:sd", false},
  };
  for (const Case& c : cases) {
    std::string path = t.win(c.relative);
    EXPECT_EQ(fileexists(path), c.exists) << c.relative;
    if (c.exists) continue;
    EXPECT_EQ(errorof([&] { loadtext(path); }), 7002) << c.relative;
    EXPECT_EQ(errorof([&] { savetext(path, "x"); }), 7002) << c.relative;
    EXPECT_EQ(errorof([&] { makefolder(path); }), 7003) << c.relative;
  }
}

TEST(SaveText, WritesCrLfAndKeepsOneBackup) {
  TempFolder t;
  std::string page = t.win("index.html");
  savetext(page, "one\ntwo\n");
  EXPECT_EQ(t.read("index.html"), "one\r\ntwo\r\n");
  EXPECT_FALSE(t.exists("index.BAK"));
  savetext(page, "second");
  EXPECT_EQ(t.read("index.BAK"), "one\r\ntwo\r\n");
  savetext(page, "third");
  EXPECT_EQ(t.read("index.BAK"), "second");
  EXPECT_EQ(t.read("index.html"), "third");
}

// Line ends at the edges, in runs and alone, both ways.
TEST(SaveText, LineEndsBothWays) {
  struct Case {
    std::string disk, text;  // loadtext(disk) == text
    std::string written;     // what savetext writes for text
  };
  const Case cases[] = {
      {"", "", ""},
      {"\r", "", ""},
      {"a\r\nb\r\n", "a\nb\n", "a\r\nb\r\n"},
      {"\r\r\n\n", "\n\n", "\r\n\r\n"},
      {"x\ry\rz", "xyz", "xyz"},
      {"\nlead", "\nlead", "\r\nlead"},
      {"no line end", "no line end", "no line end"},
  };
  TempFolder t;
  for (const Case& c : cases) {
    t.write("in.txt", c.disk);
    EXPECT_EQ(loadtext(t.win("in.txt")), c.text) << ::testing::PrintToString(c.disk);
    std::filesystem::remove(t.host("out.txt"));
    savetext(t.win("out.txt"), c.text);
    EXPECT_EQ(t.read("out.txt"), c.written) << ::testing::PrintToString(c.text);
  }
}

TEST(SaveText, ReadOnlyFileIsRefused) {
  TempFolder t;
  t.write("page.html", "kept");
  t.setreadonly("page.html");
  EXPECT_EQ(errorof([&] { savetext(t.win("page.html"), "new"); }), 7005);
  EXPECT_EQ(t.read("page.html"), "kept");
  EXPECT_FALSE(t.exists("page.BAK"));
  EXPECT_EQ(errorof([&] { removefile(t.win("page.html")); }), 7005);
  EXPECT_EQ(errorof([&] { filecopy(t.win("page.html"), t.win("page.html")); }), 7005);
  EXPECT_TRUE(t.exists("page.html"));
}

TEST(SaveText, ReadOnlyBackupIsLeftAndPageOverwritten) {
  TempFolder t;
  t.write("page.html", "old");
  t.write("page.BAK", "older");
  t.setreadonly("page.BAK");
  savetext(t.win("page.html"), "new");
  EXPECT_EQ(t.read("page.html"), "new");
  EXPECT_EQ(t.read("page.BAK"), "older");
}

TEST(Disk, CreateDeleteCopyRead) {
  TempFolder t;
  makefolder(t.win("f\\"));
  EXPECT_TRUE(t.exists("f"));
  EXPECT_EQ(errorof([&] { makefolder(t.win("f")); }), 7183);
  EXPECT_EQ(errorof([&] { makefolder(t.win("x\\y\\")); }), 7003);
  t.write("f/a.txt", "A\r\nB");
  filecopy(t.win("f\\a.txt"), t.win("f\\b.txt"));
  filecopy(t.win("f\\a.txt"), t.win("f\\b.txt"));
  EXPECT_EQ(t.read("f/b.txt"), "A\r\nB");
  EXPECT_EQ(loadtext(t.win("f\\b.txt")), "A\nB");
  removefile(t.win("f\\b.txt"));
  EXPECT_FALSE(t.exists("f/b.txt"));
  removefile(t.win("f\\b.txt"));
  EXPECT_EQ(errorof([&] { loadtext(t.win("f\\b.txt")); }), 7002);
  EXPECT_EQ(errorof([&] { loadtext(t.win("g\\b.txt")); }), 7003);
  EXPECT_EQ(errorof([&] { loadtext(t.win("f")); }), 7005);
  EXPECT_EQ(errorof([&] { filecopy(t.win("f\\none"), t.win("f\\c")); }), 7002);
}

// A view gives what a read gives, fails as a read fails (also in the fault
// host's count), and keeps the bytes it read whatever becomes of the file:
// replaced under its name, written over in place, cut short.
TEST(ReadView, GivesWhatAReadGivesAndKeepsIt) {
  TempFolder t;
  std::string big(200000, 'x');
  for (size_t k = 0; k < big.size(); k += 7) big[k] = static_cast<char>(k % 251);
  t.write("big", big);
  t.write("empty", "");
  t.mkdir("folder");
  std::unique_ptr<platform::FileView> view = platform::readview(t.win("big"));
  EXPECT_EQ(view->bytes(), big);
  EXPECT_EQ(platform::readview(t.win("EMPTY"))->bytes(), "");
  EXPECT_EQ(errorof([&] { platform::readview(t.win("none")); }), 7002);
  EXPECT_EQ(errorof([&] { platform::readview(t.win("none\\a")); }), 7003);
  EXPECT_EQ(errorof([&] { platform::readview(t.win("folder")); }), 7005);
  {
    std::fstream inplace(t.host("big"), std::ios::in | std::ios::out | std::ios::binary);
    inplace << std::string(big.size(), 'w');
  }
  EXPECT_EQ(view->bytes(), big);
  std::filesystem::resize_file(t.host("big"), 10);
  EXPECT_EQ(view->bytes(), big);
  t.write("other", "replaced");
  platform::renamefile(t.win("big"), t.win("old"));
  platform::renamefile(t.win("other"), t.win("big"));
  EXPECT_EQ(view->bytes(), big);
  platform::FaultHost fault;
  platform::ScopedHost scope(fault);
  fault.failat(1, platform::kFaultRead, platform::kAccessDenied);
  EXPECT_EQ(errorof([&] { platform::readview(t.win("big")); }), 7005);
  EXPECT_EQ(platform::readview(t.win("big"))->bytes(), "replaced");
}

// As on Windows, a copy keeps the source's read-only attribute and time.
TEST(Disk, CopyKeepsAttributeAndTime) {
  TempFolder t;
  t.write("a.txt", "x");
  t.setreadonly("a.txt");
  std::filesystem::last_write_time(
      t.host("a.txt"), std::filesystem::last_write_time(t.host("a.txt")) - std::chrono::hours(30));
  filecopy(t.win("a.txt"), t.win("b.txt"));
  std::vector<platform::Entry> a = listfolder(t.win("a.txt"), kMaskFiles);
  std::vector<platform::Entry> b = listfolder(t.win("b.txt"), kMaskFiles);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].attributes, 1u + 32 + 64);
  EXPECT_EQ(b[0].written, a[0].written);
}

TEST(Platform, RenameRefusesAnExistingTarget) {
  TempFolder t;
  t.write("a", "1");
  t.write("b", "2");
  EXPECT_EQ(errorof([&] { platform::renamefile(t.win("a"), t.win("b")); }), 7183);
  platform::renamefile(t.win("A"), t.win("c"));
  EXPECT_EQ(t.read("c"), "1");
  EXPECT_FALSE(t.exists("a"));
}

// A file written without a name is seen only once linked, onto a name that
// exists in no letter case; one never linked leaves nothing. A host without
// such files says so, and a page is then saved under a temporary name.
TEST(Platform, AnUnnamedFileAppearsOnlyWhenLinked) {
  TempFolder t;
  t.write("Sub/taken.html", "kept");
  EXPECT_FALSE(fileexists(t.win("sub\\none")));  // reads Sub's names
  std::optional<platform::UnnamedId> file = platform::writeunnamed(t.win("sub\\page.html"), "new");
  if (!file) GTEST_SKIP() << "this host has no files without a name";
  auto listing = [&] { return names(listfolder(t.win("Sub\\*"), kMaskFiles)); };
  EXPECT_EQ(listing(), std::vector<std::string>{"taken.html"});
  for (const char* taken : {"Sub\\taken.html", "sub\\TAKEN.HTML"})
    EXPECT_EQ(errorof([&] { platform::linkunnamed(*file, t.win(taken)); }), 7183) << taken;
  EXPECT_EQ(errorof([&] { platform::linkunnamed(*file, t.win("Sub\\no\\page.html")); }), 7003);
  platform::linkunnamed(*file, t.win("SUB\\Page.html"));
  platform::dropunnamed(*file);
  EXPECT_EQ(t.read("Sub/Page.html"), "new");
  EXPECT_EQ(t.read("Sub/taken.html"), "kept");
  EXPECT_TRUE(fileexists(t.win("sub\\page.html")));

  platform::dropunnamed(*platform::writeunnamed(t.win("Sub\\gone.html"), "never seen"));
  EXPECT_EQ(listing(), (std::vector<std::string>{"Page.html", "taken.html"}));
  EXPECT_EQ(errorof([&] { platform::writeunnamed(t.win("none\\page.html"), "x"); }), 7003);
}

#ifndef _WIN32
// Moves within a folder whose names were read before the target was made
// there: the target in any letter case refuses, the source is found in any
// letter case, and a missing source is reported before a target that exists.
TEST(PosixLayer, RenameInAFolderReadBefore) {
  struct Case {
    const char *from, *to;
    int error;
    const char* moved;  // the file that holds "1" afterwards
  } cases[] = {
      {"Sub\\a", "Sub\\b", 7183, "Sub/a"},     {"Sub\\a", "sub\\B", 7183, "Sub/a"},
      {"sub\\A", "Sub\\c", 0, "Sub/c"},        {"Sub\\a", "Sub\\C", 0, "Sub/C"},
      {"Sub\\x", "Sub\\b", 7002, "Sub/a"},     {"Sub\\x", "Sub\\c", 7002, "Sub/a"},
      {"Sub\\a", "Sub\\no\\c", 7003, "Sub/a"},
  };
  for (const Case& c : cases) {
    TempFolder t;
    t.write("Sub/a", "1");
    EXPECT_FALSE(fileexists(t.win("sub\\none")));  // reads Sub's names
    t.write("Sub/b", "2");
    EXPECT_EQ(errorof([&] { platform::renamefile(t.win(c.from), t.win(c.to)); }), c.error)
        << c.from << " -> " << c.to;
    EXPECT_EQ(t.read(c.moved), "1") << c.from << " -> " << c.to;
    EXPECT_EQ(t.read("Sub/b"), "2");
  }
}
#endif

}  // namespace
}  // namespace qs
