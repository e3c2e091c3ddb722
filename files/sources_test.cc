/*
 * Tests how source names become paths and how pages are read, using a temporary tree and the
 * shared settings in facts(). One group checks path resolution: the folder chosen for each side,
 * verifyfile, getproperfn, getproperfnorurl and the project folder. Another checks getfile_str's
 * fallbacks, its converter handling and clone redirection. The UrlFileStr tests check when
 * url_file_str creates placeholder files. Each fixture test runs with "work" as the current
 * directory, so relative names resolve against work/.
 */
#include "files/sources.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "files/cachenames.h"
#include "files/paths.h"
#include "foundation/factstore.h"
#include "tests/support/tempfolder.h"

namespace qs {
namespace {

using qs::testing::TempFolder;

// getfile_str prints this when nothing can be read; the tests expect it followed by the path and
// two newlines.
constexpr const char* kNoSource =
    "Either the file does not exist or I could not find the handler for:\n";

/// A tree with a working folder "work" (made current for the test), the
/// project root "site\" and settings pointing into the tree.
class Sources : public ::testing::Test {
 protected:
  // The current directory is saved before "work" is made current, so TearDown can restore it after
  // each test.
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    t.mkdir("work");
    std::filesystem::current_path(t.host("work"));
    FactStore& f = facts();
    f.settings.fragmentfolder.append({t.win("projs/")});
    f.settings.buildfolder.append({t.win("build/")});
    // The trailing backslash matters: GetfromprojectfolderLooksInTheParentOfTheSourceFolder shows
    // that a root without one gives no project folder.
    f.project.root.append({"site\\"});
  }
  void TearDown() override { std::filesystem::current_path(saved_); }

  void relativesettings() {
    FactStore& f = facts();
    f.settings.fragmentfolder.clear();
    f.settings.buildfolder.clear();
    f.settings.fragmentfolder.append({"projs\\"});
    f.settings.buildfolder.append({"build\\"});
  }

  TempFolder t;
  std::filesystem::path saved_;
};

// Side::Source takes the fragment folder; once that setting is empty it falls back to the build
// folder.
TEST_F(Sources, GetfoldernmPicksTheFragmentFolderOnlyForModeOne) {
  EXPECT_EQ(getfoldernm(Side::Source), t.win("projs/"));
  EXPECT_EQ(getfoldernm(Side::Build), t.win("build/"));
  facts().settings.fragmentfolder.clear();
  EXPECT_EQ(getfoldernm(Side::Source), t.win("build/"));
}

TEST_F(Sources, VerifyfileKeepsAbsoluteOrExistingPathsAndPlacesTheRestBesideTheExecutable) {
  struct Case {
    Side side;
    std::string path, full;
  };
  const std::string exe = exefolder();
  // On the Build side, names holding ":" or starting with "\" are kept and others get the
  // executable folder in front. On the Source side a missing "C:\..." name is prefixed too, while
  // the https name is kept.
  const Case cases[] = {
      {Side::Build, "C:\\sites\\x\\", "C:\\sites\\x\\"},
      {Side::Build, "https://h/a.sd", "https://h/a.sd"},  // holds ":"
      {Side::Build, "build\\a:b", "build\\a:b"},          // ":" anywhere
      {Side::Build, "\\sites\\build\\", "\\sites\\build\\"},
      {Side::Build, "build\\mysite\\", exe + "build\\mysite\\"},
      {Side::Source, "https://h/a.sd", "https://h/a.sd"},
      {Side::Source, "nowhere.sd", exe + "nowhere.sd"},
      {Side::Source, "C:\\nowhere\\abs.sd", exe + "C:\\nowhere\\abs.sd"},  // missing
  };
  for (const Case& c : cases) EXPECT_EQ(verifyfile(c.side, c.path), c.full) << c.path;
}

TEST_F(Sources, VerifyfileSourceSideKeepsAnExistingRelativeName) {
  t.write("work/here.sd", "x");
  EXPECT_EQ(verifyfile(Side::Source, "here.sd"), "here.sd");
}

TEST_F(Sources, GetproperfnLooksAsWrittenThenInTheWorkingFragmentFolderThenBesideTheExecutable) {
  relativesettings();
  t.write("work/both.sd", "work");
  t.write("work/projs/both.sd", "fragment");
  t.write("work/projs/frag.sd", "fragment");
  // both.sd exists in work and in projs, and the name as written wins. frag.sd exists only under
  // projs\, so it gets that prefix. missing.sd ends up under exefolder()+"projs\".
  EXPECT_EQ(getproperfn(Side::Source, "both.sd"), "both.sd");
  EXPECT_EQ(getproperfn(Side::Source, "frag.sd"), "projs\\frag.sd");
  EXPECT_EQ(getproperfn(Side::Source, "missing.sd"), exefolder() + "projs\\missing.sd");
  EXPECT_EQ(getproperfn(Side::Source, "https://h/p?file=a.sd"), "https://h/p?file=a.sd");
  // An absolute name that exists stands for itself.
  t.write("elsewhere/abs.sd", "x");
  EXPECT_EQ(getproperfn(Side::Source, t.win("elsewhere/abs.sd")), t.win("elsewhere/abs.sd"));
}

TEST_F(Sources, GetproperfnModeTwoAlwaysTakesTheBuildFolder) {
  // page.sd exists at work/site/page.sd, yet the Build side still puts the build folder in front.
  t.write("work/site/page.sd", "exists as written, but mode 2 ignores that");
  EXPECT_EQ(getproperfn(Side::Build, "site\\page.sd"), t.win("build/") + "site\\page.sd");
  relativesettings();
  EXPECT_EQ(getproperfn(Side::Build, "site\\"), exefolder() + "build\\site\\");
}

TEST_F(Sources, GetproperfnorurlTakesTheFileFieldOfARemoteName) {
  // Only the file= field, up to "&", is kept: "blog\post.sd" goes under the build folder.
  EXPECT_EQ(getproperfnorurl("https://h/x?file=blog\\post.sd&v=2"),
            t.win("build/") + "blog\\post.sd");
  // Without a field the whole remote name follows the build folder.
  EXPECT_EQ(getproperfnorurl("https://h/x"), t.win("build/") + "https://h/x");
  EXPECT_EQ(getproperfnorurl("site\\index.sd"), t.win("build/") + "site\\index.sd");
}

TEST_F(Sources, GetfromprojectfolderLooksInTheParentOfTheSourceFolder) {
  t.write("projs/shared.sd", "shared");
  t.write("projs/site/own.sd", "own");
  // shared.sd lies in projs/, the parent of projs/site/, so it is found. own.sd lies in
  // projs/site/ itself and is not.
  EXPECT_EQ(getfromprojectfolder("shared.sd"), t.win("projs/shared.sd"));
  EXPECT_EQ(getfromprojectfolder("own.sd"), std::nullopt);
  facts().project.root.clear();
  facts().project.root.append({"site"});  // no final "\": no project folder
  EXPECT_EQ(getfromprojectfolder("shared.sd"), std::nullopt);
}

TEST_F(Sources, ReadingTriesThePathThenTheProjectFolderThenThePathWithoutBang) {
  FolderWalk walk;
  t.write("projs/site/page.sd", "direct");
  t.write("projs/lost.sd", "from project folder");
  t.write("projs/site/plain.sd", "without bang");
  t.write("projs/site/Mixed.Sd", "mixed case");
  EXPECT_EQ(getfile_str(walk, t.win("projs/site/page.sd")), "direct");
  // sub/lost.sd does not exist, so the read falls back to lost.sd in the project folder projs/.
  // For pl!ain.sd the "!" is dropped and plain.sd is read.
  EXPECT_EQ(getfile_str(walk, t.win("projs/site/sub/lost.sd")), "from project folder");
  EXPECT_EQ(getfile_str(walk, t.win("projs/site/pl!ain.sd")), "without bang");
  EXPECT_EQ(getfile_str(walk, t.win("projs/site/Mixed.Sd")), "mixed case");
}

TEST_F(Sources, ALeadingBangSkipsTheDirectRead) {
  FolderWalk walk;
  t.write("work/!b.sd", "with bang");
  t.write("work/b.sd", "without bang");
  // Both files exist, but a name starting with "!" is read only in its form without the bang.
  EXPECT_EQ(getfile_str(walk, "!b.sd"), "without bang");
}

TEST_F(Sources, NothingReadableEndsWithTheMessage) {
  FolderWalk walk;
  std::string path = t.win("projs/site/none.sd");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(getfile_str(walk, path), std::nullopt);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), kNoSource + path + "\n\n");

  // The handler lookup compares the extension exactly.
  facts().project.handler.append({".md", "nosuchconverter %s %s"});
  t.write("projs/site/notes.MD", "# x");
  path = t.win("projs/site/notes.MD");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(getfile_str(walk, path), std::nullopt);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), kNoSource + path + "\n\n");
}

TEST_F(Sources, AConverterWritesIntoTheCacheAndNeverBesideTheSource) {
  FolderWalk walk;
  // The converter cannot start (exit code 0, nothing written): a hand-written
  // ".sd" beside the source is neither read nor replaced.
  facts().project.handler.append({".md", "nosuchconverter %s -o %s"});
  t.write("projs/site/about.md", "# About");
  t.write("projs/site/about.sd", "<h1>Mine</h1>");
  std::string source = t.win("projs/site/about.md");
  // The converter output lies under exefolder()+"cache\~". The echoed command fills the two %s in
  // order, with the source and then this output.
  std::string output = convertedfilename(source);
  EXPECT_TRUE(output.starts_with(exefolder() + "cache\\~")) << output;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(getfile_str(walk, source), std::nullopt);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "nosuchconverter " + source + " -o " + output + "\n" + kNoSource + source + "\n\n");
  EXPECT_EQ(t.read("projs/site/about.sd"), "<h1>Mine</h1>");
}

TEST_F(Sources, ANameThatCannotBeOneArgumentIsNotConverted) {
  FolderWalk walk;
  facts().project.handler.append({".md", "nosuchconverter %s -o %s"});
  // A name starting with "-" and holding a space is refused before any command is built, and only
  // the refusal and not-found messages are printed.
  t.write("projs/site/-L evil.md", "# x");
  std::string source = "-L evil.md";
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(getfile_str(walk, source), std::nullopt);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Not handed to a converter: -L evil.md cannot be passed as one argument\n" +
                std::string(kNoSource) + source + "\n\n");
}

TEST_F(Sources, ACloneReadsItsSourcePageAndOnlyThat) {
  FolderWalk walk;
  t.write("projs/site/orig.sd", "original");
  t.write("projs/site/copy.sd", "the clone's own file");
  // With the pair (copy, orig), reading page site\copy.sd returns orig.sd's text; any other page
  // name given the same path reads the path itself.
  facts().isclonedfrom.set({"site\\copy.sd", "site\\orig.sd"});
  EXPECT_EQ(getfile_str(walk, "site\\copy.sd", t.win("projs/site/copy.sd")), "original");
  EXPECT_EQ(getfile_str(walk, "site\\other.sd", t.win("projs/site/copy.sd")),
            "the clone's own file");

  // When the clone's source is gone the read gives nothing; the printed message is captured and
  // discarded.
  facts().isclonedfrom.set({"site\\copy.sd", "site\\gone.sd"});
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(getfile_str(walk, "site\\copy.sd", t.win("projs/site/copy.sd")), std::nullopt);
  ::testing::internal::GetCapturedStdout();
}

// Not a fixture test, so the current directory is left alone. The create entry turns on
// placeholder creation for missing files.
TEST(UrlFileStr, PlaceholderUnderCreateWithFoldersAndRecord) {
  FolderWalk walk;
  TempFolder t;
  facts().settings.create.append({});
  facts().settings.fragmentfolder.append({t.win("projs/")});
  facts().project.root.append({"site\\"});
  // Only inside the project's own fragment folder.
  EXPECT_EQ(url_file_str(walk, false, "", ".sd", t.win("projs/other/x.sd")), std::nullopt);
  // Neither a sibling folder nor a ".." escape from projs/site/ is accepted, and no file is
  // created at either place.
  EXPECT_EQ(url_file_str(walk, false, "", ".sd", t.win("projs/site/../x.sd")), std::nullopt);
  EXPECT_FALSE(t.exists("projs/other/x.sd"));
  EXPECT_FALSE(t.exists("projs/x.sd"));
  std::string path = t.win("projs/site/inc/header.sd");
  EXPECT_EQ(url_file_str(walk, false, "", ".sd", path),
            "This is just some placeholder text. Please replace this!");
  EXPECT_EQ(t.read("projs/site/inc/header.sd"),
            "This is just some placeholder text. Please replace this!");
  // A created placeholder, along with its new inc/ folder, is written to disk and its path is
  // recorded once in placeholderfile.
  ASSERT_EQ(facts().placeholderfile.size(), 1u);
  EXPECT_EQ(*facts().placeholderfile.first(), path);

  // An existing file is read, not replaced.
  t.write("projs/site/real.sd", "real\r\n");
  // An existing file is read with "\r\n" turned into "\n", and no placeholder record is added.
  EXPECT_EQ(url_file_str(walk, false, "", ".sd", t.win("projs/site/real.sd")), "real\n");
  EXPECT_EQ(facts().placeholderfile.size(), 1u);
}

TEST(UrlFileStr, MissingFileWithoutCreateFails) {
  FolderWalk walk;
  TempFolder t;
  // Without a create setting a missing file gives nothing: no file is written and nothing is
  // recorded.
  EXPECT_EQ(url_file_str(walk, false, "", ".sd", t.win("nothing.sd")), std::nullopt);
  EXPECT_FALSE(t.exists("nothing.sd"));
  EXPECT_TRUE(facts().placeholderfile.empty());
}

}  // namespace
}  // namespace qs
