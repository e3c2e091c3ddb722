/*
 * Tests clones: prependglob and removeassertedglob on the globals directly, then processclones
 * over real pages. A clone of index n is built from the text of the n-th listed page, and its
 * bindings stand in front of the project globals only while it is built. CloneBuildTest writes
 * sources below projs\site\, builds the listed pages first and captures only what the clone phase
 * prints.
 */
#include "engine/clones.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/pagetest.h"
#include "foundation/factstore.h"
#include "variables/globals.h"

namespace qs {
namespace {

// Copies the range glob() gives into a vector so whole lists compare at once.
std::vector<Global> globals() {
  return {glob().begin(), glob().end()};
}

class ClonesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetfacts();
    facts().project.g.append(Global{"title", "Home"});
    facts().project.g.append(Global{"colour", "red"});
  }
};

TEST_F(ClonesTest, ClonesBindingsStandFirstInReverseOrder) {
  // Each binding is pushed to the front in turn, so the last one, title Later, ends up first and
  // all three stand before Home.
  prependglob({{"title", "Away"}, {"x", "1"}, {"title", "Later"}});
  EXPECT_EQ(globals(), (std::vector<Global>{{"title", "Later"},
                                            {"x", "1"},
                                            {"title", "Away"},
                                            {"title", "Home"},
                                            {"colour", "red"}}));
  EXPECT_EQ(facts().tmpg.size(), 3u);
  removeassertedglob();
  EXPECT_EQ(globals(), (std::vector<Global>{{"title", "Home"}, {"colour", "red"}}));
  EXPECT_TRUE(facts().tmpg.empty());
}

TEST_F(ClonesTest, ProjectGlobalEqualToACloneBindingSurvives) {
  prependglob({{"colour", "red"}, {"title", "Home"}});
  // The first global equal to each tmpg record is the prepended copy, so the project's own red and
  // Home remain.
  removeassertedglob();
  EXPECT_EQ(globals(), (std::vector<Global>{{"title", "Home"}, {"colour", "red"}}));
  removeassertedglob();  // nothing left to remove
  EXPECT_EQ(globals().size(), 2u);
}

TEST_F(ClonesTest, PagesWithoutClonesBuildNothingAndResetTheCloneRecord) {
  facts().project.clone.append(Clone{5, "site\\never.sd", {{"title", "x"}}});
  facts().project.clone.append(Clone{-1, "site\\never2.sd", {{"title", "y"}}});
  facts().isclonedfrom.set(ClonedFrom{"a", "b"});
  BuildRun run;
  // Indices 0 and 1 match neither 5 nor -1, yet the isclonedfrom record set beforehand is still
  // reset.
  processclones(run, 0, {"site\\index.sd", "site\\news.sd"});
  EXPECT_EQ(facts().isclonedfrom.get().clone, "");
  EXPECT_EQ(facts().isclonedfrom.get().page, "");
  EXPECT_EQ(globals().size(), 2u);
  EXPECT_TRUE(run.page.accumulator.empty());  // no page was started
}

// Clones built for real: pages and clones below projs\site\, written to
// build\site\.
class CloneBuildTest : public enginetest::EngineTest {
 protected:
  // A listed page: its source below projs\site\ and its file record.
  void listedpage(const std::string& name, std::string_view text) {
    source("site/" + name, text);
    facts().project.file.append(File{"site\\" + name});
    pages.push_back("site\\" + name);
  }
  void clone(int32_t index, const std::string& name, BindingList bindings) {
    facts().project.clone.append(Clone{index, "site\\" + name, std::move(bindings)});
  }
  // Builds the pages, then the clones, as a build run does; gives what the
  // clone phase printed.
  std::string buildall() {
    build(pages);
    ::testing::internal::CaptureStdout();
    processclones(run(), 0, pages);
    // Flushed so that buffered output reaches the capture.
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
  }
  std::string saved(std::string_view rel) const {
    return "Saved: " + win("build/site/" + std::string(rel)) + "\n";
  }
  std::string out(std::string_view rel) const { return read("build/site/" + std::string(rel)); }
  Slist pages;
};

TEST_F(CloneBuildTest, CloneUsesItsSourcePagesTextWithItsOwnBindings) {
  listedpage("index.sd", "home [[v(\"title\")]]");
  listedpage("news.sd", "news [[v(\"title\")]]");
  clone(1, "news2.sd", {{"title", "Old news"}});
  // Clone index 1 takes news.sd, the second listed page, and only its own Saved line is printed.
  EXPECT_EQ(buildall(), saved("news2.html"));
  EXPECT_EQ(out("news2.html"), "news Old news");
  EXPECT_EQ(facts().isclonedfrom.get().clone, "");
  EXPECT_TRUE(facts().project.g.empty());
  EXPECT_TRUE(facts().tmpg.empty());
}

TEST_F(CloneBuildTest, FramesBeforeGlobalsAndEachCloneOnItsOwn) {
  listedpage("index.sd", "[[v(\"title\")]]/[[v(\"x\")]]");
  listedpage("news.sd", "[[p(\"title\",\"Mine\")]][[v(\"title\")]]");
  facts().project.g.append(Global{"title", "Home"});
  clone(0, "a.sd", {{"title", "Away"}, {"x", "1"}});
  clone(1, "n2.sd", {{"title", "Lost"}});
  clone(0, "b.sd", {{"title", "First"}, {"title", "Second"}});
  clone(0, "c.sd", {});
  // Clones of page 0 are built in record order before the one of page 1. In b the later binding
  // Second stands first; c and index print Home and the bare name x, as a's x is gone; n2's page
  // sets title itself, which beats the clone's Lost.
  EXPECT_EQ(buildall(), saved("a.html") + saved("b.html") + saved("c.html") + saved("n2.html"));
  EXPECT_EQ(out("index.html"), "Home/x");
  EXPECT_EQ(out("a.html"), "Away/1");
  EXPECT_EQ(out("b.html"), "Second/x");
  EXPECT_EQ(out("c.html"), "Home/x");
  EXPECT_EQ(out("n2.html"), "Mine");
  EXPECT_EQ(globals(), (std::vector<Global>{{"title", "Home"}}));
}

TEST_F(CloneBuildTest, CloneOverAListedPageKeepsThePageAsBackup) {
  listedpage("index.sd", "[[v(\"who\")]]");
  facts().project.g.append(Global{"who", "page"});
  // The clone writes the same output file as the page, and the page's output is kept as index.BAK.
  clone(0, "index.sd", {{"who", "clone"}});
  buildall();
  EXPECT_EQ(out("index.html"), "clone");
  EXPECT_EQ(out("index.BAK"), "page");
}

TEST_F(CloneBuildTest, UnreadableSourceReportsTheCloneAndGoesOn) {
  listedpage("index.sd", "[[v(\"t\")]]");
  // gone.sd has a file record but no source, so its clone lost.sd cannot be built; kept.sd still
  // is, and the globals are cleared after the failure.
  facts().project.file.append(File{"site\\gone.sd"});
  pages.push_back("site\\gone.sd");
  clone(1, "lost.sd", {{"t", "L"}});
  clone(0, "kept.sd", {{"t", "K"}});
  std::string printed = buildall();
  EXPECT_NE(printed.find("Could not process: site\\lost.sd\n"), std::string::npos) << printed;
  EXPECT_EQ(out("kept.html"), "K");
  EXPECT_FALSE(exists("build/site/lost.html"));
  EXPECT_TRUE(facts().project.g.empty());
}

TEST_F(CloneBuildTest, ClonesSeeTheirOwnBindingsInListsAndTags) {
  listedpage("index.sd", "[[v(\"~t<%,>\")]]|[[v(\"~0<%>\")]]|[[v(\"@ALL\")]]");
  facts().project.g.append(Global{"t", "p"});
  clone(0, "one.sd", {{"t", "c"}, {"tags", "x,"}});
  buildall();
  // index.html is built before any clone, yet it lists one.html with its tags binding; in one.html
  // the t list holds the clone's c before the project's p.
  EXPECT_EQ(out("index.html"), "<p,>|<one>|[{\"link\":\"/one.html\",\"tags\":\"x,\"},\r\n]");
  EXPECT_EQ(out("one.html"), "<c,><p,>|<one>|[{\"link\":\"/one.html\",\"tags\":\"x,\"},\r\n]");
}

}  // namespace
}  // namespace qs
