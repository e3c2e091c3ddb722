/*
 * Builds pages through build(), compares the whole console text it returns, and inspects the files
 * written under build/ and the page state left by the last page. The fixture's helpers compose the
 * expected Saved, circular and unknown-instruction lines, so output order is checked too.
 */
#include "engine/pagebuild.h"

#include <gtest/gtest.h>

#include "engine/pagetest.h"
#include "foundation/error.h"

namespace qs {
namespace {

using enginetest::EngineTest;

class PageBuildTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The pages of these cases lie directly in the build folder.
    facts().project.root.removefirst();
    facts().project.root.append(Root{".\\"});
  }
  std::string saved(std::string_view rel) const {
    return "Saved: " + win("build/" + std::string(rel)) + "\n";
  }
  std::string circular(std::string_view rel) const {
    return "Circular logic: " + src(rel) + " was used earlier. Cannot include it again\n";
  }
  std::string unknownin(std::string_view rel) const {
    return "Warning: Unknown meta-instruction found in\n" + src(rel) + "\n\n";
  }
};

// The .sd extension becomes .html and the source's newline is written as CR LF.
TEST_F(PageBuildTest, PageIsExpandedAndSavedWithTheOutputExtension) {
  source("index.sd", "<h1>[[i(\"nav.sd\")]]</h1>\n");
  source("nav.sd", "[[p(\"t\",\"T\")]]nav[[v(\"t\")]]");
  EXPECT_EQ(build({"index.sd"}), saved("index.html"));
  EXPECT_EQ(read("build/index.html"), "<h1>navT</h1>\r\n");
}

TEST_F(PageBuildTest, SecondPageStartsFromNothing) {
  source("one.sd", "[[p(\"tt\",\"1\")]][[i(\"a.sd\")]]one");
  source("two.sd", "[[v(\"tt\")]][[i(\"a.sd\")]]two");
  source("a.sd", "[[i(\"b.sd\")]]");
  source("b.sd", "b");
  std::string out = build({"one.sd", "two.sd"});
  EXPECT_EQ(out, saved("one.html") + "WARNING: Could not find value for \"tt\" in file: " +
                     src("two.sd") + "\n" + saved("two.html"));
  EXPECT_EQ(read("build/one.html"), "bone");
  EXPECT_EQ(read("build/two.html"), "btwo");
}

TEST_F(PageBuildTest, CircularityRule) {
  struct Case {
    const char* name;
    const char* page;
    const char* output;
    std::string messages;
  };
  source("a.sd", "A");                 // includes nothing
  source("b.sd", "B[[i(\"c.sd\")]]");  // includes c.sd last
  source("c.sd", "C");
  source("d.sd", "D[[in(\"!part\",[])]]");  // includes by variable
  source("e.sd", "E[[in(\"<\",[])]]");      // a binding change only
  const Case cases[] = {
      {"self", "x[[i(\"self.sd\")]]y", "xi(\"self.sd\")y",
       circular("self.sd") + unknownin("self.sd")},
      {"twice", "[[i(\"a.sd\")]][[i(\"a.sd\")]]", "AA", ""},
      {"nested", "[[i(\"b.sd\")]][[i(\"c.sd\")]][[i(\"b.sd\")]]", "BCCi(\"b.sd\")",
       circular("b.sd") + unknownin("nested.sd")},
      {"byvar", "[[p(\"part\",\"c.sd\")]][[i(\"d.sd\")]][[i(\"d.sd\")]]", "DCi(\"d.sd\")",
       circular("d.sd") + unknownin("byvar.sd")},
      {"binding", "[[i(\"e.sd\")]][[i(\"e.sd\")]]", "EE", ""},
  };
  for (const Case& c : cases) {
    std::string page = std::string(c.name) + ".sd";
    source(page, c.page);
    std::string html = std::string(c.name) + ".html";
    EXPECT_EQ(build({page}), c.messages + saved(html)) << c.name;
    EXPECT_EQ(read("build/" + html), c.output) << c.name;
  }
}

// Every per-inclusion flag is popped by the end. Only c.sd, which included nothing, is
// insertion-free.
TEST_F(PageBuildTest, InsertionFreeSourcesAreRecordedPerInclusion) {
  source("b.sd", "[[i(\"c.sd\")]]");
  source("c.sd", "c");
  source("page.sd", "[[i(\"b.sd\")]]");
  build({"page.sd"});
  EXPECT_TRUE(page().noinsertionshere.contains(src("c.sd")));
  EXPECT_FALSE(page().noinsertionshere.contains(src("b.sd")));
  EXPECT_FALSE(page().noinsertionshere.contains(src("page.sd")));
  EXPECT_TRUE(page().hasnoinsertions.empty());
  EXPECT_TRUE(page().seenfile.contains(src("b.sd")));
}

// Direct files skip the circularity rule and are never expanded, so the text of n.txt is copied
// three times as it stands.
TEST_F(PageBuildTest, DirectFilesMayBeIncludedAgainAndAgain) {
  facts().project.directfiles.append(DirectFiles{{".txt"}});
  source("n.txt", "[[i(\"n.txt\")]]");
  source("page.sd", "[[i(\"n.txt\")]][[i(\"n.txt\")]][[i(\"n.txt\")]]");
  EXPECT_EQ(build({"page.sd"}), saved("page.html"));
  EXPECT_EQ(read("build/page.html"), "[[i(\"n.txt\")]][[i(\"n.txt\")]][[i(\"n.txt\")]]");
}

// The broken source keeps the text it already added, and its instruction goes back into the page.
// Its frame is popped, so the later p binds in the page's own frame.
TEST_F(PageBuildTest, FailedInclusionLeavesItsTextAndNoFrame) {
  source("broken.sd", "before[[v(\"x\")");
  source("page.sd", "[[i(\"broken.sd\")]][[p(\"t\",\"T\")]]|[[v(\"t\")]]");
  EXPECT_EQ(build({"page.sd"}), unknownin("page.sd") + saved("page.html"));
  EXPECT_EQ(read("build/page.html"), "beforei(\"broken.sd\")|T");
  EXPECT_EQ(page().currstreamfile.size(), 1u);
}

// A page whose reading or expansion fails gets no file, and the run goes on with the next page.
TEST_F(PageBuildTest, UnreadableOrUnterminatedPageIsNotWritten) {
  source("open.sd", "text[[v(\"x\")");
  EXPECT_EQ(build({"open.sd"}), "Could not process: open.sd\n");
  EXPECT_FALSE(exists("build/open.html"));
  std::string out = build({"missing.sd", "open.sd"});
  EXPECT_TRUE(out.ends_with(
      "Either the file does not exist or I could not find the handler for:\n" +
      missing("missing.sd") + "\n\nCould not process: missing.sd\nCould not process: open.sd\n"))
      << out;
}

// With quiet set, the missing page shows as an error with its reading context. Both that error and
// the page count as failures.
TEST_F(PageBuildTest, QuietPageFailureStillShowsItsReportsAndCountsAsAFailure) {
  facts().settings.quiet.append(Quiet{});
  std::string out = build({"missing.sd"});
  EXPECT_TRUE(out.starts_with("Error: ")) << out;
  EXPECT_NE(out.find("(reading " + missing("missing.sd") + ")\n"), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with("Encountered in " + missing("missing.sd") +
                            "\n\nCould not process: missing.sd\n"))
      << out;
  EXPECT_EQ(facts().failures.get(), 2);  // the read and the page
}

// The earlier output becomes the .BAK file, replacing the older backup.
TEST_F(PageBuildTest, RebuildKeepsTheOldOutputAsBackup) {
  source("x.sd", "new");
  write("build/x.html", "old");
  write("build/x.BAK", "older");
  build({"x.sd"});
  EXPECT_EQ(read("build/x.html"), "new");
  EXPECT_EQ(read("build/x.BAK"), "old");
}

TEST_F(PageBuildTest, PageInASubFolderGetsItsFolderCreated) {
  source("sub/page.sd", "p");
  EXPECT_EQ(build({"sub\\page.sd"}), saved("sub/page.html"));
  EXPECT_EQ(read("build/sub/page.html"), "p");
}

TEST_F(PageBuildTest, LineEndsAreWrittenAsCarriageReturnLineFeed) {
  source("crlf.sd", "l1\r\nl2\r\nx\ry");
  build({"crlf.sd"});
  EXPECT_EQ(read("build/crlf.html"), "l1\r\nl2\r\nxy");
}

// saveas puts the output extension in place of any other or adds it. A target outside the build
// folder, whether relative or climbing out with "..", is refused, and the refusal names it with
// that extension.
TEST_F(PageBuildTest, SaveAs) {
  ::testing::internal::CaptureStdout();
  saveas(run().folders, win("build/about"), "a");
  saveas(run().folders, win("build/deep/er/page.sd"), "b");
  // Outside the project's build folder nothing is written.
  saveas(run().folders, "bare.sd", "c");
  saveas(run().folders, win("build/deep/../../escape.sd"), "d");
  saveas(run().folders, win("build/deep/..") + "/../slash.sd", "e");
  std::fflush(stdout);
  auto refused = [](std::string_view file) {
    return "Not saved: " + std::string(file) + " lies outside the build folder of the project\n";
  };
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            saved("about.html") + saved("deep/er/page.html") + refused("bare.html") +
                refused(win("build/deep/../../escape.html")) +
                refused(win("build/deep/..") + "/../slash.html"));
  EXPECT_FALSE(exists("escape.html"));
  EXPECT_FALSE(exists("slash.html"));
  EXPECT_EQ(read("build/about.html"), "a");
  EXPECT_EQ(read("build/deep/er/page.html"), "b");
  EXPECT_FALSE(exists("build/bare.html"));
}

// buildpage guards only reading and expansion, so the write error escapes processfiles2 and ends
// the run before never.sd. No Saved line appears because it is printed only after the write.
TEST_F(PageBuildTest, ReadOnlyOutputEndsTheRunWithoutASavedMessage) {
  facts().settings.output.clear();
  facts().settings.output.append(Output{".htm"});
  source("ro.sd", "x");
  write("build/ro.htm", "old");
  std::filesystem::permissions(host("build/ro.htm"),
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  ::testing::internal::CaptureStdout();
  int code = 0;
  std::string context;
  try {
    processfiles2(run(), {"ro.sd", "never.sd"});
  } catch (const RuntimeError& e) {
    code = e.code();
    context = e.context();
  }
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(code, 7005);
  EXPECT_EQ(context, "writing " + win("build/ro.htm"));
  EXPECT_EQ(read("build/ro.htm"), "old");
}

}  // namespace
}  // namespace qs
