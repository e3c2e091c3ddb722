#include "files/unlisted.h"

#include <gtest/gtest.h>

#include <random>

#include "foundation/factstore.h"
#include "foundation/substringset.h"
#include "tests/support/tempfolder.h"

namespace qs {
namespace {

using testing::TempFolder;

struct StampCase {
  platform::Stamp target, source;  // year, month, day, hour, minute, second
  bool newer;
};

// A source counts as newer when its stamp is at or after its output's, the
// year deciding first and the second last.
TEST(StampOrder, SourceAtOrAfterTargetFieldByField) {
  const StampCase cases[] = {
      {{2024, 1, 1, 0, 0, 0}, {2024, 1, 1, 0, 0, 0}, true},       // same second
      {{2024, 1, 1, 0, 0, 1}, {2024, 1, 1, 0, 0, 0}, false},      // output one second newer
      {{2023, 12, 31, 23, 59, 59}, {2024, 1, 1, 0, 0, 0}, true},  // later year wins
      {{2025, 1, 1, 0, 0, 0}, {2024, 12, 31, 23, 59, 59}, false},
      {{2024, 5, 30, 10, 0, 0}, {2024, 6, 1, 9, 0, 0}, true},    // month before day
      {{2024, 6, 2, 9, 0, 0}, {2024, 6, 1, 23, 0, 0}, false},    // day before hour
      {{2024, 6, 1, 9, 59, 0}, {2024, 6, 1, 10, 0, 0}, true},    // hour before minute
      {{2024, 6, 1, 10, 1, 0}, {2024, 6, 1, 10, 0, 59}, false},  // minute before second
  };
  for (const StampCase& c : cases)
    EXPECT_EQ(c.source >= c.target, c.newer)
        << c.target.year << "-" << c.target.month << "-" << c.target.day << " vs " << c.source.year
        << "-" << c.source.month << "-" << c.source.day;
}

TEST(ShouldNotBeSeenEarlier, AnyListedNameInsideThePath) {
  Slist listed = {"mysite\\index.sd", "mysite\\about.sd"};
  EXPECT_TRUE(shouldnotbeseenearlier(listed, "C:\\qs\\projs\\mysite\\index.sd"));
  EXPECT_TRUE(shouldnotbeseenearlier(listed, "C:\\qs\\projs\\mysite\\index.sd.old"));
  EXPECT_TRUE(shouldnotbeseenearlier(listed, "C:\\qs\\projs\\mysite\\about.sd"));
  EXPECT_FALSE(shouldnotbeseenearlier(listed, "C:\\qs\\projs\\mysite\\old\\index.sd"));
  EXPECT_FALSE(shouldnotbeseenearlier(listed, "C:\\qs\\projs\\MYSITE\\index.sd"));
  EXPECT_TRUE(shouldnotbeseenearlier({"index.sd"}, "C:\\p\\blog\\oldindex.sd"));
  EXPECT_FALSE(shouldnotbeseenearlier({}, "C:\\p\\a.sd"));
}

// The walk answers the listed-name test with one automaton over all names;
// on many small random inputs over a small alphabet (so that names overlap,
// repeat and share prefixes and suffixes) it must agree with the rule itself.
TEST(ShouldNotBeSeenEarlier, OnePassMatcherAgreesWithTheRule) {
  std::mt19937 rng(11);
  auto text = [&](int maxlength) {
    std::string t(std::uniform_int_distribution<int>(0, maxlength)(rng), ' ');
    for (char& c : t) c = "ab\\."[std::uniform_int_distribution<int>(0, 3)(rng)];
    return t;
  };
  for (int round = 0; round < 3000; ++round) {
    Slist listed(std::uniform_int_distribution<int>(0, 6)(rng));
    for (std::string& name : listed) name = text(5);
    SubstringSet set(listed);
    for (int k = 0; k < 10; ++k) {
      std::string path = text(14);
      ASSERT_EQ(set.occursin(path), shouldnotbeseenearlier(listed, path))
          << ::testing::PrintToString(listed) << " in " << path;
    }
  }
}

TEST(IsNonProcessible, TheFifteenMediaExtensions) {
  for (const char* e : {".JS", ".CSS", ".JPG", ".JPEG", ".PNG", ".SVG", ".GIF", ".MP4", ".MOV",
                        ".MP3", ".OGG", ".WEBM", ".WEBP", ".AVI", ".OGV"})
    EXPECT_TRUE(isnonprocessible(e)) << e;
  for (const char* e : {".css", ".SD", ".MD", ".HTML", "", ".PNGX"})
    EXPECT_FALSE(isnonprocessible(e)) << e;
}

// The fragment and build roots lie below a folder whose own path holds the
// setting texts "projs\" and "build\"; targets are formed from the build
// root and the path below the fragment root only.
class WalkUnknowns : public ::testing::Test {
 protected:
  void SetUp() override {
    FactStore& f = facts();
    f.settings.fragmentfolder.append({"projs\\"});
    f.settings.buildfolder.append({t.win("projs/build/qs/build/")});
    f.settings.output.append({".html"});
    t.write("projs/build/qs/projs/mysite/index.sd", "i");
    t.write("projs/build/qs/projs/mysite/about.sd", "a");
    t.write("projs/build/qs/projs/mysite/style.CSS", "c");
    t.write("projs/build/qs/projs/mysite/intro.old.sd", "o");
    t.write("projs/build/qs/projs/mysite/img/logo.png", "p");
    t.write("projs/build/qs/projs/mysite/blog/draft.sd", "d");
    t.write("projs/build/qs/projs/mysite/blog/fresh.sd", "f");
    t.write("projs/build/qs/projs/mysite/blog/same.sd", "s");
    t.write("projs/build/qs/projs/mysite/notes.md", "n");
    t.write("projs/build/qs/projs/mysite/notes.sd", "n");
    t.write("projs/build/qs/projs/mysite/folder.sd", "x");
    // Outputs: fresh.html newer than its source, same.html written in the
    // same second, folder.html a folder.
    t.touch("projs/build/qs/projs/mysite/blog/fresh.sd", -10);
    t.write("projs/build/qs/build/mysite/blog/fresh.html", "out");
    t.write("projs/build/qs/build/mysite/blog/same.html", "out");
    t.touch("projs/build/qs/projs/mysite/blog/same.sd", 0);
    t.touch("projs/build/qs/build/mysite/blog/same.html", 0);
    t.mkdir("projs/build/qs/build/mysite/folder.html");
  }
  TempFolder t;
  std::string fragmentroot = t.win("projs/build/qs/projs/");
  std::string buildroot = t.win("projs/build/qs/build/");
};

TEST_F(WalkUnknowns, RecordsUnlistedFilesWithMissingOrOlderOutput) {
  // same.sd and same.html may straddle a second boundary; pin them equal.
  auto stamp = std::filesystem::last_write_time(t.host("projs/build/qs/projs/mysite/blog/same.sd"));
  std::filesystem::last_write_time(t.host("projs/build/qs/build/mysite/blog/same.html"), stamp);
  ::testing::internal::CaptureStdout();
  walkunknowns({"mysite\\index.sd"}, fragmentroot, fragmentroot + "mysite\\");
  std::string expected;
  Slist un;
  for (const char* rel : {"mysite\\about.sd", "mysite\\intro.old.sd", "mysite\\notes.md",
                          "mysite\\notes.sd", "mysite\\blog\\draft.sd", "mysite\\blog\\same.sd"}) {
    std::string target = buildroot + rel;
    target = target.substr(0, target.rfind('.'));
    if (target.ends_with(".old")) target.resize(target.size() - 4);
    expected += "Unlisted: " + target + ".html \n";
    un.push_back(rel);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), expected);
  EXPECT_EQ(Slist(facts().un.begin(), facts().un.end()), un);
}

// A traced walk notes each folder it listed and each file that reached the
// age test; replaying those files gives the walk's messages and records, and
// a replay with a file gone says nothing and gives up.
TEST_F(WalkUnknowns, TraceNotesWhatTheOutcomeRestsOnAndReplayGivesTheSame) {
  auto stamp = std::filesystem::last_write_time(t.host("projs/build/qs/projs/mysite/blog/same.sd"));
  std::filesystem::last_write_time(t.host("projs/build/qs/build/mysite/blog/same.html"), stamp);
  std::string site = fragmentroot + "mysite\\";
  WalkTrace trace;
  ::testing::internal::CaptureStdout();
  walkunknowns({"mysite\\index.sd"}, fragmentroot, site, &trace);
  std::string walked = ::testing::internal::GetCapturedStdout();
  Slist un(facts().un.begin(), facts().un.end());
  EXPECT_TRUE(trace.complete);
  std::vector<std::string> folders;
  for (const WalkTrace::Folder& d : trace.folders) {
    folders.push_back(d.path);
    EXPECT_TRUE(d.entry && (d.entry->attributes & platform::kFolder)) << d.path;
  }
  EXPECT_EQ(folders, (std::vector<std::string>{site, site + "blog\\", site + "img\\"}));
  std::vector<std::string> candidates;
  for (const char* name : {"about.sd", "folder.sd", "intro.old.sd", "notes.md", "notes.sd",
                           "blog\\draft.sd", "blog\\fresh.sd", "blog\\same.sd"})
    candidates.push_back(site + name);
  EXPECT_EQ(trace.candidates, candidates);

  facts().un.clear();
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(replayunknowns(fragmentroot, trace.candidates));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), walked);
  EXPECT_EQ(Slist(facts().un.begin(), facts().un.end()), un);

  facts().un.clear();
  std::filesystem::remove(t.host("projs/build/qs/projs/mysite/blog/draft.sd"));
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(replayunknowns(fragmentroot, trace.candidates));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(facts().un.empty());
}

TEST_F(WalkUnknowns, MissingFolderIsSkippedAndQuietPrintsNothing) {
  facts().settings.quiet.append({});
  ::testing::internal::CaptureStdout();
  walkunknowns({}, fragmentroot, fragmentroot + "nosuch\\");
  walkunknowns({}, fragmentroot, fragmentroot + "mysite\\img\\");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");  // no frame: error() prints nothing
  EXPECT_TRUE(facts().un.empty());
  // A trace of a walk that could not list a folder is incomplete.
  WalkTrace trace;
  walkunknowns({}, fragmentroot, fragmentroot + "nosuch\\", &trace);
  EXPECT_FALSE(trace.complete);
  ASSERT_EQ(trace.folders.size(), 1u);
  EXPECT_FALSE(trace.folders[0].entry);
}

TEST(CheckIfNewer, MissingTargetCountsAsOlder) {
  TempFolder t;
  EXPECT_TRUE(checkifnewer(t.win("none.html"), {1990, 1, 1, 0, 0, 0}));
  t.write("page.html", "x");
  EXPECT_FALSE(checkifnewer(t.win("page.html"), {1990, 1, 1, 0, 0, 0}));
  EXPECT_TRUE(checkifnewer(t.win("page.html"), {9000, 1, 1, 0, 0, 0}));
}

}  // namespace
}  // namespace qs
