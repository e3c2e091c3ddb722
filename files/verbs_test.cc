/*
 * Tests of the build-folder verbs against real files in a temporary folder, checking both the
 * console lines a verb writes and which files exist afterwards. Each test builds its tree with
 * TempFolder, passes Windows-style paths made by t.win, and captures standard output around the
 * call. Tests that only check files store a Quiet record so the verbs print nothing. Raised errors
 * are checked through errorof by their number, which for system failures is 7000 plus the Windows
 * error number.
 */
#include "files/verbs.h"

#include <gtest/gtest.h>

#include "foundation/error.h"
#include "foundation/factstore.h"
#include "tests/support/errorof.h"
#include "tests/support/tempfolder.h"

namespace qs {
namespace {

using testing::TempFolder;

using testing::errorof;

// Matching ignores letter case (.BAK, .bak and .Bak all go). The expected lines show a folder's
// subfolders reported before the folder itself, and img gets a line even though nothing in it
// matches.
TEST(CleanBak, DeletesMatchesBelowTheFolderInnermostLineFirst) {
  TempFolder t;
  t.write("build/site/index.BAK", "old");
  t.write("build/site/index.html", "page");
  t.write("build/site/blog/post.bak", "old");
  t.write("build/site/blog/deep/x.Bak", "old");
  t.write("build/site/img/logo.png", "png");
  // This file is in a sibling of the cleaned folder, so it must survive: cleaning reaches only the
  // given folder and below.
  t.write("build/other/keep.BAK", "other project");
  // The root ends in a backslash, so each "Cleaned" line is root, then the relative subfolder with
  // its own backslash, then the pattern.
  std::string root = t.win("build/site/");
  ::testing::internal::CaptureStdout();
  cleanbak("*.bak", root);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Cleaned " + root + "blog\\deep\\*.bak\n" + "Cleaned " + root + "blog\\*.bak\n" +
                "Cleaned " + root + "img\\*.bak\n" + "Cleaned " + root + "*.bak\n");
  EXPECT_FALSE(t.exists("build/site/index.BAK"));
  EXPECT_FALSE(t.exists("build/site/blog/post.bak"));
  EXPECT_FALSE(t.exists("build/site/blog/deep/x.Bak"));
  EXPECT_TRUE(t.exists("build/site/index.html"));
  EXPECT_TRUE(t.exists("build/site/img/logo.png"));
  EXPECT_TRUE(t.exists("build/other/keep.BAK"));
}

// The test expects "*.htm" to remove page.htm but keep page.html, so the extension must match in
// full and not as a prefix.
TEST(CleanBak, EmptyPatternMatchesTheOutputExtensionOnly) {
  TempFolder t;
  t.write("b/page.html", "p");
  t.write("b/page.htm", "p");
  t.write("b/page.BAK", "p");
  // With a Quiet record stored, qwrite drops the "Cleaned" lines, so the captured output is empty.
  facts().settings.quiet.append({});
  ::testing::internal::CaptureStdout();
  cleanbak("*.htm", t.win("b/"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");  // quiet
  EXPECT_TRUE(t.exists("b/page.html"));
  EXPECT_FALSE(t.exists("b/page.htm"));
  EXPECT_TRUE(t.exists("b/page.BAK"));
}

TEST(CleanBak, TheLockFileIsNoPageEvenForAPatternThatMatchesEveryName) {
  TempFolder t;
  t.write("b/page", "p");
  // The lock file must survive even the pattern "*", which deletes every other name here.
  t.write("b/quernstow.lock", "");
  facts().settings.quiet.append({});
  cleanbak("*", t.win("b/"));
  EXPECT_FALSE(t.exists("b/page"));
  EXPECT_TRUE(t.exists("b/quernstow.lock"));
}

TEST(CleanBak, MissingFolderAndReadOnlyFileRaise) {
  TempFolder t;
  // A folder that does not exist is not skipped; it raises 7003 (path not found).
  EXPECT_EQ(errorof([&] { cleanbak("*.bak", t.win("nothing/")); }), 7003);
  t.write("b/a.BAK", "old");
  t.setreadonly("b/a.BAK");
  // A read-only match raises 7005 (access denied) and is left in place.
  EXPECT_EQ(errorof([&] { cleanbak("*.bak", t.win("b/")); }), 7005);
  EXPECT_TRUE(t.exists("b/a.BAK"));
}

TEST(ProjectFile, ExactlyThePageSourceKinds) {
  for (const char* e : {".SD", ".CRL", ".HTML", ".TXT"}) EXPECT_TRUE(projectfile(e)) << e;
  // The match is exact and case-sensitive, so ".sd" fails and ".HTM" is not ".HTML": callers must
  // pass the upper-cased extension.
  for (const char* e : {".MD", ".sd", ".HTM", ".PNG", ""}) EXPECT_FALSE(projectfile(e)) << e;
}

// The tree roots lie in a folder whose own path holds both setting texts
// ("projs\" and "build\"): only the roots at the front of a path are
// exchanged, so the copy still finds its sources and writes nowhere else.
class CopyFil : public ::testing::Test {
 protected:
  // The source tree holds all four page-source kinds, which must not be copied, plus extra files.
  // The build tree already mirrors img and img/icons and holds an older logo.png.
  void SetUp() override {
    t.write("build/projs/qs/projs/site/style.css", "css");
    t.write("build/projs/qs/projs/site/about.md", "md");
    t.write("build/projs/qs/projs/site/page.sd", "sd");
    t.write("build/projs/qs/projs/site/feed.crl", "crl");
    t.write("build/projs/qs/projs/site/old.html", "html");
    t.write("build/projs/qs/projs/site/readme.TXT", "txt");
    t.write("build/projs/qs/projs/site/img/logo.png", "new png");
    t.write("build/projs/qs/projs/site/img/icons/x.svg", "svg");
    // The icons folder is made in the build tree up front, because a build folder with no source
    // counterpart raises 7003 (see the last test).
    t.mkdir("build/projs/qs/build/site/img/icons");
    t.write("build/projs/qs/build/site/img/logo.png", "old png");
  }
  TempFolder t;
  // Both roots contain "projs\" and "build\" inside their own paths, so any exchange of those
  // texts past the front would point somewhere else.
  std::string src = t.win("build/projs/qs/projs/site/");
  std::string dst = t.win("build/projs/qs/build/site/");
};

TEST_F(CopyFil, CopiesMissingExtraFilesFromTheMirroredFolder) {
  FolderWalk walk;
  ::testing::internal::CaptureStdout();
  // buildroot and folder are both dst, so the walk starts at the build root.
  copyfil(walk, "*.*", dst, src, dst);
  // A folder's missing files are copied before its subfolders are entered. Each folder ends with a
  // "Sync copy process over at" line and a blank line, innermost folder first.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Copied From " + src + "about.md\nTo:  " + dst + "about.md\n" + "Copied From " + src +
                "style.css\nTo:  " + dst + "style.css\n" + "Copied From " + src +
                "img\\icons\\x.svg\nTo:  " + dst + "img\\icons\\x.svg\n" +
                "Sync copy process over at " + dst + "img\\icons\\\n\n" +
                "Sync copy process over at " + dst + "img\\\n\n" + "Sync copy process over at " +
                dst + "\n\n");
  EXPECT_EQ(t.read("build/projs/qs/build/site/style.css"), "css");
  EXPECT_EQ(t.read("build/projs/qs/build/site/about.md"), "md");
  EXPECT_EQ(t.read("build/projs/qs/build/site/img/icons/x.svg"), "svg");
  // An existing build file is never overwritten, even when its contents differ from the source.
  EXPECT_EQ(t.read("build/projs/qs/build/site/img/logo.png"), "old png");  // never replaced
  // The four page-source kinds are never copied.
  for (const char* f : {"page.sd", "feed.crl", "old.html", "readme.TXT"})
    EXPECT_FALSE(t.exists(std::string("build/projs/qs/build/site/") + f)) << f;
  // Nothing appears under a path made by exchanging the inner setting texts.
  EXPECT_FALSE(t.exists("projs"));
  EXPECT_FALSE(t.exists("build/build"));

  ::testing::internal::CaptureStdout();
  // A second run finds nothing missing, so it prints no "Copied" line.
  copyfil(walk, "*.*", dst, src, dst);  // a second run copies nothing
  EXPECT_EQ(::testing::internal::GetCapturedStdout().find("Copied"), std::string::npos);
}

TEST_F(CopyFil, BuildFolderWithoutSourceCounterpartRaises) {
  FolderWalk walk;
  // This build folder has no source mirror; looking it up raises 7003 instead of skipping it.
  t.mkdir("build/projs/qs/build/site/stale");
  EXPECT_EQ(errorof([&] { copyfil(walk, "*.*", dst, src, dst); }), 7003);
}

}  // namespace
}  // namespace qs
