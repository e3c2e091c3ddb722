// The build and verb sequences, end to end: the order of a whole build, the
// recognition of a leading verb and the fall-back to a build of the whole
// text.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/site.h"

namespace qs::e2e {
namespace {

// Every run without "-q" prints this text first, so each expected output below starts with it; the
// last test shows "-q" dropping it.
const std::string kBanner =
    "Quernstow static page builder. Version: 0.5.8\n"
    "Assembles web pages from fragment files into the build folder.\n"
    "Run it without arguments for the usage text.\n\n";

// Ends with a blank and no line end, and the tests expect it as the very last text of the output.
const std::string kFailed =
    "Either project filename was not specified on the command line. Or it was not found. Or it "
    "was not written correctly. ";

const std::string kNoRoot = "Root folder of the project was not specified in the project file!\n";

// The C++ escapes leave two backslashes in the file text for each separator of the page path.
constexpr std::string_view kProject = "root(\"mysite\"),file(\"mysite\\\\index.sd\")";

// Keeps only the low byte of a program code, as a host exit status does, but expects 255 for a
// multiple of 256 instead of 0. For example, 7005 gives 7005 - 27 * 256 = 93, and 512 gives 255.
int hoststatus(int code) {
  return code % 256 == 0 ? 255 : code % 256;
}

// "Saved:" lines end right after the path, while "Unlisted:" lines below carry a blank before the
// line end.
std::string saved(const Site& s, std::string_view rel) {
  return "Saved: " + s.win(rel) + "\n";
}
std::string unlisted(const Site& s, std::string_view rel) {
  return "Unlisted: " + s.win(rel) + " \n";
}
// A rel ending in "/" comes back from win with a final backslash, so the pattern joins straight
// onto the folder path.
std::string cleaned(const Site& s, std::string_view rel, std::string_view pattern) {
  return "Cleaned " + s.win(rel) + std::string(pattern) + "\n";
}

// The expected output fixes the order: listed pages, then the clone, then "Unlisted" for the
// included header.sd (missing) and nav.sd (present but not listed), then their saves, the
// placeholder notice naming header.sd, and the notes text last.
TEST(Build, PagesThenClonesThenUnlistedFilesThenTheReport) {
  Site s;
  s.write("site.txt",
          "root(\"mysite\"),\n"
          "file(\"mysite\\\\index.sd\"),\n"
          "file(\"mysite\\\\about.sd\"),\n"
          "clone(0,\"mysite\\\\twin.sd\",[g(\"who\",\"twin\")]),\n"
          "notes(\"Done.\")");
  s.write("projs/mysite/index.sd", "index");
  s.write("projs/mysite/about.sd", "about [[i(\"mysite\\\\header.sd\")]]");
  s.write("projs/mysite/nav.sd", "nav");
  s.write("projs/mysite/style.css", "not a page");
  RunResult r = s.run("-r site.txt");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + saved(s, "build/mysite/index.html") +
                       saved(s, "build/mysite/about.html") + saved(s, "build/mysite/twin.html") +
                       unlisted(s, "build/mysite/header.html") +
                       unlisted(s, "build/mysite/nav.html") + saved(s, "build/mysite/header.html") +
                       saved(s, "build/mysite/nav.html") +
                       "\n*********\nIMPORTANT\n*********\nThe following files were created with "
                       "placeholder content.\nPlease modify them as per your requirements and "
                       "build again!\n\n" +
                       s.win("projs/mysite/header.sd") + "\n" + "\nDone.");
  // The clone of entry 0 holds the text of index.sd, the first listed page.
  EXPECT_EQ(s.read("build/mysite/twin.html"), "index");
  EXPECT_EQ(s.read("build/mysite/nav.html"), "nav");
  // style.css is not a page source, so no page is made from it.
  EXPECT_FALSE(s.exists("build/mysite/style.html"));
}

// Without "-r" the missing source folder is left absent; only the "-r" run creates it. Both runs
// print the banner alone.
TEST(Build, UnderCreateAMissingSourceFolderIsMade) {
  Site s;
  s.write("site.txt", "root(\"newsite\")");
  RunResult r = s.run("site.txt");
  EXPECT_EQ(r.out, kBanner);
  EXPECT_FALSE(s.exists("projs/newsite"));
  r = s.run("-r site.txt");
  EXPECT_EQ(r.out, kBanner);
  EXPECT_TRUE(s.exists("projs/newsite"));
}

// The read-only a.html makes the first page write fail. The run stops there with status 93, keeps
// the old text and never writes b.html.
TEST(Build, AnErrorNothingCatchesEndsTheRun) {
  Site s;
  s.write("site.txt", "root(\"mysite\"),file(\"mysite\\\\a.sd\"),file(\"mysite\\\\b.sd\")");
  s.write("projs/mysite/a.sd", "a");
  s.write("projs/mysite/b.sd", "b");
  s.write("build/mysite/a.html", "old");
  s.setreadonly("build/mysite/a.html", true);
  RunResult r = s.run("site.txt");
  EXPECT_EQ(r.status, hoststatus(7005));
  EXPECT_NE(r.out.find("\nPROGRAM ERROR. Module:"), std::string::npos) << r.out;
  EXPECT_TRUE(r.out.ends_with("\n Message:Access is denied (writing " +
                              s.win("build/mysite/a.html") + ")\n"))
      << r.out;
  EXPECT_EQ(s.read("build/mysite/a.html"), "old");
  EXPECT_FALSE(s.exists("build/mysite/b.html"));
}

TEST(Verbs, ALeadingVerbRunsOnTheProjectsBuildFolder) {
  Site s;
  s.write("my site.txt", kProject);
  s.write("build/mysite/index.BAK", "old");
  s.write("build/mysite/index.html", "page");
  // The shell quotes keep "my site.txt" as one argument after the verb. Removal reaches index.BAK
  // even though the report shows "*.bak".
  RunResult r = s.run("clean 'my site.txt'");
  EXPECT_EQ(r.out, kBanner + cleaned(s, "build/mysite/", "*.bak"));
  EXPECT_FALSE(s.exists("build/mysite/index.BAK"));
  EXPECT_TRUE(s.exists("build/mysite/index.html"));
  // The output extension from the settings file decides which pages empty removes: .htm goes,
  // .html stays.
  s.write("quernstow.cfg", "output(\".htm\")\n");
  s.write("build/mysite/index.htm", "page");
  r = s.run("empty 'my site.txt'");
  EXPECT_EQ(r.out, kBanner + cleaned(s, "build/mysite/", "*.htm"));
  EXPECT_FALSE(s.exists("build/mysite/index.htm"));
  EXPECT_TRUE(s.exists("build/mysite/index.html"));
  if (!emulated()) {  // quotes as typed reach the program only without a launcher
    s.write("build/mysite/x.htm", "page");
    EXPECT_EQ(s.run("empty '\"my site.txt\"'").out, kBanner + cleaned(s, "build/mysite/", "*.htm"));
    EXPECT_FALSE(s.exists("build/mysite/x.htm"));
  }
}

TEST(Verbs, ACopyVerbFillsTheBuildFolder) {
  Site s;
  s.write("site.txt", kProject);
  s.write("projs/mysite/index.sd", "page");
  s.write("projs/mysite/img/logo.png", "png");
  RunResult r = s.run("copy site.txt");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + "Copied From " + s.win("projs/mysite/img/logo.png") +
                       "\nTo:  " + s.win("build/mysite/img/logo.png") +
                       "\nSync copy process over at " + s.win("build/mysite/img/") +
                       "\n\nSync copy process over at " + s.win("build/mysite/") + "\n\n");
  EXPECT_EQ(s.read("build/mysite/img/logo.png"), "png");
  EXPECT_FALSE(s.exists("build/mysite/index.sd"));
  EXPECT_FALSE(s.exists("build/mysite/index.html"));  // nothing is built
}

// The word "clean" on its own is not taken as a verb. It names the project file, and the build
// succeeds once that file exists.
TEST(Verbs, WithoutAUsableVerbTheWholeTextIsTheProjectName) {
  Site s;
  s.write("projs/mysite/index.sd", "page");
  // "clean" alone names a project file "clean".
  EXPECT_EQ(s.run("clean").out, kBanner + kFailed);
  s.write("clean", kProject);
  EXPECT_EQ(s.run("clean").out, kBanner + saved(s, "build/mysite/index.html"));
  // Verbs are case-sensitive.
  s.write("site.txt", kProject);
  // Verbs match only in lower case. Here the whole text "CLEAN site.txt" becomes the project name,
  // as the next quoted run shows.
  EXPECT_EQ(s.run("CLEAN site.txt").out, kBanner + kFailed);
  s.write("CLEAN site.txt", kProject);
  EXPECT_EQ(s.run("'CLEAN site.txt'").out, kBanner + saved(s, "build/mysite/index.html"));
}

TEST(Verbs, AProjectNamedAfterAVerbIsBuilt) {
  Site s;
  s.write("copy.txt", kProject);
  s.write("projs/mysite/index.sd", "page");
  RunResult r = s.run("copy.txt");
  EXPECT_EQ(r.out, kBanner + saved(s, "build/mysite/index.html"));
}

// When a verb's project fails, the whole text is built instead. The missing root is reported
// first, then the build failure. With "-q" the banner goes away, but both reports stay.
TEST(Verbs, AVerbWhoseProjectFailsFallsBackToTheBuild) {
  Site s;
  EXPECT_EQ(s.run("empty missing.txt").out, kBanner + kFailed);
  s.write("site.txt", "file(\"mysite\\\\index.sd\")");
  EXPECT_EQ(s.run("clean site.txt").out, kBanner + kNoRoot + kFailed);
  EXPECT_EQ(s.run("-q clean site.txt").out, kNoRoot + kFailed);
}

}  // namespace
}  // namespace qs::e2e
