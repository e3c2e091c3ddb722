// The clean, empty and copy verbs on a project's build folder, end to end.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/nestedsite.h"
#include "tests/e2e/site.h"

namespace qs::e2e {
namespace {

constexpr std::string_view kProject = "root(\"mysite\"),file(\"mysite\\\\index.sd\")";

bool contains(const std::string& out, const std::string& part) {
  return out.find(part) != std::string::npos;
}

/// The copy verb's fixture: extra files and page sources in the source tree.
void writesources(const Site& s) {
  s.write("site.txt", kProject);
  s.write("projs/mysite/index.sd", "page");
  s.write("projs/mysite/style.css", "css");
  s.write("projs/mysite/about.md", "md");
  s.write("projs/mysite/page.sd", "sd");
  s.write("projs/mysite/feed.crl", "crl");
  s.write("projs/mysite/old.html", "html");
  s.write("projs/mysite/readme.TXT", "txt");
  s.write("projs/mysite/img/logo.png", "png");
}

void expectcopied(const Site& s) {
  EXPECT_EQ(s.read("build/mysite/style.css"), "css");
  EXPECT_EQ(s.read("build/mysite/about.md"), "md");
  EXPECT_EQ(s.read("build/mysite/img/logo.png"), "png");
  for (const char* f : {"page.sd", "feed.crl", "old.html", "readme.TXT"})
    EXPECT_FALSE(s.exists(std::string("build/mysite/") + f)) << f;
}

// Backups from both levels of the project are removed. The deeper folder is reported before its
// parent, and the other project's backup is left alone.
TEST(CleanVerb, RemovesBackupsBelowTheProjectInnermostFirst) {
  Site s;
  s.write("site.txt", kProject);
  s.write("build/mysite/index.BAK", "old");
  s.write("build/mysite/index.html", "page");
  s.write("build/mysite/blog/post.BAK", "old");
  s.write("build/other/keep.BAK", "other project");
  RunResult r = s.run("clean site.txt");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(contains(r.out, "Cleaned " + s.win("build/mysite/blog/") + "*.bak\nCleaned " +
                                  s.win("build/mysite/") + "*.bak\n"))
      << r.out;
  EXPECT_FALSE(s.exists("build/mysite/index.BAK"));
  EXPECT_FALSE(s.exists("build/mysite/blog/post.BAK"));
  EXPECT_TRUE(s.exists("build/mysite/index.html"));
  EXPECT_TRUE(s.exists("build/other/keep.BAK"));
  // "-q" suppresses the per-folder lines as well as the banner.
  EXPECT_EQ(s.run("-q clean site.txt").out, "");
}

// Only files with the configured extension are removed, at any depth. .html, .BAK and .png files
// stay.
TEST(EmptyVerb, RemovesPagesWithTheOutputExtensionOnly) {
  Site s;
  s.write("site.txt", kProject);
  s.write("quernstow.cfg", "output(\".htm\")");
  s.write("build/mysite/page.htm", "p");
  s.write("build/mysite/sub/deep.htm", "p");
  s.write("build/mysite/page.html", "p");
  s.write("build/mysite/page.BAK", "p");
  s.write("build/mysite/logo.png", "p");
  RunResult r = s.run("-q empty site.txt");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(s.exists("build/mysite/page.htm"));
  EXPECT_FALSE(s.exists("build/mysite/sub/deep.htm"));
  for (const char* f : {"page.html", "page.BAK", "logo.png"})
    EXPECT_TRUE(s.exists(std::string("build/mysite/") + f)) << f;
}

// Both verbs end with status 0 and the "Nothing to do" line, and neither creates the missing build
// folder.
TEST(CleanVerb, MissingBuildFolderHasNothingToDo) {
  Site s;
  s.write("site.txt", kProject);
  for (const char* verb : {"clean", "empty"}) {
    RunResult r = s.run(std::string(verb) + " site.txt");
    EXPECT_EQ(r.status, 0) << verb;
    EXPECT_TRUE(r.out.ends_with("\nNothing to do: the build folder " + s.win("build/mysite/") +
                                " does not exist yet.\n"))
        << r.out;
  }
  EXPECT_FALSE(s.exists("build/mysite"));
}

TEST(CleanVerb, ReadOnlyBackupEndsWithTheAccessReport) {
  Site s;
  s.write("site.txt", kProject);
  s.write("build/mysite/a.BAK", "old");
  s.setreadonly("build/mysite/a.BAK", true);
  RunResult r = s.run("clean site.txt");
  // 7005 % 256 is 93, the same value hoststatus gives. The backup survives the failed removal.
  EXPECT_EQ(r.status, 7005 % 256);
  EXPECT_TRUE(
      contains(r.out, " Message:Access is denied (removing " + s.win("build/mysite/a.BAK") + ")\n"))
      << r.out;
  EXPECT_TRUE(s.exists("build/mysite/a.BAK"));
}

TEST(CopyVerb, CopiesExtraFilesOnceAndNeverReplaces) {
  Site s;
  writesources(s);
  RunResult r = s.run("copy site.txt");
  EXPECT_EQ(r.status, 0);
  expectcopied(s);
  EXPECT_TRUE(contains(r.out, "Copied From " + s.win("projs/mysite/img/logo.png") +
                                  "\nTo:  " + s.win("build/mysite/img/logo.png") + "\n"))
      << r.out;
  EXPECT_TRUE(contains(r.out, "Sync copy process over at " + s.win("build/mysite/img/") +
                                  "\n\nSync copy process over at " + s.win("build/mysite/") +
                                  "\n\n"))
      << r.out;

  // A changed source does not overwrite a file that was already copied, and the second run reports
  // no copy at all.
  s.write("projs/mysite/img/logo.png", "changed");
  r = s.run("copy site.txt");
  EXPECT_FALSE(contains(r.out, "Copied From")) << r.out;
  EXPECT_EQ(s.read("build/mysite/img/logo.png"), "png");
  EXPECT_EQ(s.run("-q copy site.txt").out, "");
}

// The installation sits under outer/build/projs, so its own path holds both tree names. The ASSERT
// confirms this before the copy.
TEST(CopyVerb, TreesMapByTheirRootsWhenTheInstallPathHoldsTheSettings) {
  NestedSite n;
  const Site& s = n.site();
  ASSERT_TRUE(contains(s.win(""), "\\build\\projs\\"));
  writesources(s);
  s.write("projs/mysite/img/icons/x.svg", "svg");
  RunResult r = s.run("copy site.txt");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(contains(r.out, "PROGRAM ERROR")) << r.out;
  expectcopied(s);
  EXPECT_EQ(s.read("build/mysite/img/icons/x.svg"), "svg");
  // Nothing beyond the path down to the site appeared in the outer folders, so no tree was mapped
  // through the inner names.
  EXPECT_FALSE(n.outsidetouched());
}

}  // namespace
}  // namespace qs::e2e
