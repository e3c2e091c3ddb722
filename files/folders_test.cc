#include "files/folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/runcommand.h"
#include "foundation/error.h"
#include "foundation/factstore.h"
#include "tests/support/tempfolder.h"

namespace qs {
namespace {

using testing::TempFolder;

std::vector<std::string> pending(FolderWalk& walk) {
  return std::vector<std::string>(walk.pending().begin(), walk.pending().end());
}

// Every folder from the first one below the drive root down to folder.
std::vector<std::string> ancestors(const std::string& folder) {
  std::vector<std::string> r;
  for (size_t i = folder.find('\\', 3); i != std::string::npos; i = folder.find('\\', i + 1))
    r.push_back(folder.substr(0, i + 1));
  return r;
}

// Runs the test body in another working folder and goes back afterwards.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& p) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(p);
  }
  ~InFolder() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

TEST(ChkMkDir, DriveRootSucceedsAtOnce) {
  TempFolder t;
  FolderWalk walk;
  EXPECT_TRUE(walk.chkmkdir("C:\\"));
  EXPECT_TRUE(pending(walk).empty());
}

TEST(ChkMkDir, ExistingFolderQueuesItsChain) {
  TempFolder t;
  FolderWalk walk;
  t.mkdir("site");
  EXPECT_TRUE(walk.chkmkdir(t.win("site\\")));
  // Queued child first, so the front holds the top-most folder.
  EXPECT_EQ(pending(walk), ancestors(t.win("site\\")));
  // The next successful creation retries them and empties the list.
  EXPECT_TRUE(walk.chkmkdir(t.win("site\\new\\")));
  EXPECT_TRUE(pending(walk).empty());
  EXPECT_TRUE(t.exists("site/new"));
}

TEST(ChkMkDir, WalksUpAndCreatesParentBeforeChild) {
  TempFolder t;
  FolderWalk walk;
  t.mkdir("site");
  EXPECT_TRUE(walk.chkmkdir(t.win("site\\a\\b\\c\\")));
  EXPECT_TRUE(t.exists("site/a/b/c"));
  EXPECT_TRUE(pending(walk).empty());
}

TEST(ChkMkDir, PendingEntriesAreCreatedByTheNextSuccess) {
  TempFolder t;
  FolderWalk walk;
  walk.pending().pushfront(t.win("later\\"));
  EXPECT_TRUE(walk.chkmkdir(t.win("now\\")));
  EXPECT_TRUE(t.exists("later"));
  EXPECT_TRUE(pending(walk).empty());
}

TEST(ChkMkDir, WithoutFinalSeparator) {
  TempFolder t;
  FolderWalk walk;
  EXPECT_TRUE(walk.chkmkdir(t.win("direct")));
  EXPECT_TRUE(t.exists("direct"));
  EXPECT_FALSE(walk.chkmkdir(t.win("m1\\m2")));
  EXPECT_FALSE(t.exists("m1"));
  EXPECT_EQ(pending(walk), (std::vector<std::string>{t.win("m1\\m2")}));
}

// A folder setting without a drive letter used to climb to "" and fail for
// a folder that is there, so the page writer skipped the page.
TEST(ChkMkDir, ExistingFolderWithoutDriveLetter) {
  TempFolder t;
  FolderWalk walk;
  t.mkdir("sites/build");
  // In the tree, so that a path without a drive letter lies on its drive.
  InFolder in(t.host(""));
  std::string nodrive = t.win("sites\\build\\").substr(2);
  ASSERT_EQ(nodrive.front(), '\\');
  EXPECT_TRUE(walk.chkmkdir(nodrive));
  EXPECT_TRUE(walk.mkalldirs(nodrive + "index.html"));
  EXPECT_TRUE(walk.chkmkdir(nodrive + "sub\\"));
  EXPECT_TRUE(t.exists("sites/build/sub"));

  EXPECT_TRUE(walk.chkmkdir("sites\\build\\"));
  EXPECT_TRUE(walk.mkalldirs("sites\\build\\page.html"));
  EXPECT_TRUE(walk.chkmkdir("sites\\new\\deep\\"));
  EXPECT_TRUE(t.exists("sites/new/deep"));
  EXPECT_FALSE(walk.mkalldirs("index.html"));
}

// A folder seen or made once is not asked about again: the walk queues the
// same entries the disk's answers would have queued, and the same chain at
// the front of the list is not queued twice.
TEST(ChkMkDir, KnownFolderQueuesItsChainOnce) {
  TempFolder t;
  FolderWalk walk;
  t.mkdir("site");
  EXPECT_TRUE(walk.chkmkdir(t.win("site\\")));
  EXPECT_TRUE(walk.chkmkdir(t.win("site\\")));
  EXPECT_EQ(pending(walk), ancestors(t.win("site\\")));
  EXPECT_TRUE(walk.chkmkdir(t.win("site\\a\\")));  // made, and known from now on
  EXPECT_TRUE(pending(walk).empty());
  EXPECT_TRUE(walk.chkmkdir(t.win("site\\a\\")));
  EXPECT_EQ(pending(walk), ancestors(t.win("site\\a\\")));
  EXPECT_TRUE(walk.chkmkdir(t.win("site\\b\\")));
  EXPECT_TRUE(t.exists("site/b"));
}

#ifndef _WIN32
// The child is the host's rmdir, which only POSIX has. After a child ran,
// nothing is known: a folder it removed is made again.
TEST(ChkMkDir, ForgetsWhatItKnewAfterAChildRan) {
  TempFolder t;
  FolderWalk walk;
  EXPECT_TRUE(walk.chkmkdir(t.win("site\\a\\")));
  runcommand(walk, "rmdir " + t.win("site\\a"));
  ASSERT_FALSE(t.exists("site/a"));
  EXPECT_TRUE(walk.chkmkdir(t.win("site\\a\\")));
  EXPECT_TRUE(t.exists("site/a"));
}
#endif

// What one walk knows belongs to it: a folder removed behind the back of a
// walk that made it is made again by a fresh walk.
TEST(ChkMkDir, AFreshWalkKnowsNothingOfAnother) {
  TempFolder t;
  FolderWalk first;
  EXPECT_TRUE(first.chkmkdir(t.win("site\\a\\")));
  std::filesystem::remove(t.host("site/a"));
  FolderWalk second;
  EXPECT_TRUE(second.chkmkdir(t.win("site\\a\\")));
  EXPECT_TRUE(t.exists("site/a"));
  EXPECT_TRUE(pending(second).empty());
}

TEST(CreateFolderIfMissing, OnlyUnderTheCreateSetting) {
  TempFolder t;
  FolderWalk walk;
  walk.createfolderifmissing(t.win("p\\"));
  EXPECT_FALSE(t.exists("p"));
  facts().settings.create.append(Create{});
  walk.createfolderifmissing(t.win("p\\q\\"));
  EXPECT_TRUE(t.exists("p/q"));
  walk.createfolderifmissing(t.win("p\\q\\"));
}

// The executable's folder itself holds "projs\", which must not be mapped.
TEST(CreateBuildFolders, MirrorsTheTreeUnderTheBuildRoot) {
  TempFolder t;
  FolderWalk walk;
  t.mkdir("projs/app/projs/site/a/b");
  t.mkdir("projs/app/projs/site/c");
  t.write("projs/app/projs/site/file.sd", "");
  std::string from = t.win("projs\\app\\projs\\"), to = t.win("projs\\app\\build\\");
  walk.createbuildfolders(from + "site\\", from, to);
  EXPECT_TRUE(t.exists("projs/app/build/site/a/b"));
  EXPECT_TRUE(t.exists("projs/app/build/site/c"));
  EXPECT_FALSE(t.exists("projs/app/build/site/file.sd"));
  EXPECT_FALSE(t.exists("build"));
}

TEST(CreateBuildFolders, SkipsPathsOutsideTheRootAndRaisesForAMissingSource) {
  TempFolder t;
  FolderWalk walk;
  t.mkdir("src/a");
  walk.createbuildfolders(t.win("src\\"), t.win("other\\"), t.win("build\\"));
  EXPECT_FALSE(t.exists("build"));
  try {
    walk.createbuildfolders(t.win("none\\"), t.win(""), t.win("build\\"));
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), 7003);
  }
}

}  // namespace
}  // namespace qs
