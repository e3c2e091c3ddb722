/*
 * Runs meta-instructions through expand(), whose warnings name page.sd, and checks both the
 * resulting text and the console output. The cases cover binding order within a frame, lookup
 * through frames and globals, and blank or unknown arguments. Inclusions go through a
 * MemoryIncluder that records each name it is asked for. Direct files are checked for how they
 * fill their !ext! placeholders.
 */
#include "engine/interpreter.h"

#include <gtest/gtest.h>

#include "engine/pagetest.h"

namespace qs {
namespace {

using enginetest::EngineTest;
using enginetest::Expanded;
using enginetest::MemoryIncluder;

using InterpreterTest = EngineTest;

TEST_F(InterpreterTest, BindingOrder) {
  struct Case {
    const char* source;
    const char* text;
  };
  // The third case works like this: p x1 and then p x2 leave the frame as x2,x1. The a instruction
  // reverses it to x1,x2 and appends y3, so v finds 1. With in "<" each of k1,k2 goes in front,
  // giving k2,k1, while ">" keeps k1 first. i(">") with no bindings only reverses the frame. Names
  // are trimmed. A name wrapped in "!" and a one-character unknown name insert themselves without
  // a warning.
  const Case cases[] = {
      {"[[p(\"t\",\"A\")]][[v(\"t\")]]", "A"},
      {"[[p(\"t\",\"A\")]][[p(\"t\",\"B\")]][[v(\"t\")]]", "B"},
      {"[[p(\"x\",\"1\")]][[p(\"x\",\"2\")]][[a(\"y\",\"3\")]][[v(\"x\")]]", "1"},
      {"[[in(\"<\",[g(\"k\",\"1\"),g(\"k\",\"2\")])]][[v(\"k\")]]", "2"},
      {"[[in(\">\",[g(\"k\",\"1\"),g(\"k\",\"2\")])]][[v(\"k\")]]", "1"},
      {"[[p(\"t\",\"B\")]][[a(\"t\",\"A\")]][[v(\"t\")]]", "B"},
      {"[[a(\"t\",\"A\")]][[v(\"t\")]]", "A"},
      {"[[p(\"t\",\"A\")]][[v(\" t \")]]", "A"},
      {"[[in(\"<\",[])]]", ""},
      {"[[i(\"<\")]]", ""},
      {"[[p(\"x\",\"1\")]][[p(\"x\",\"2\")]][[i(\">\")]][[v(\"x\")]]", "1"},
      {"[[beg(\"Posts\")]]x[[end]]", "{{range Posts }}x{{end}}"},
      {"[[beg(\" Posts \")]]", "{{range Posts }}"},
      {"[[v(\"!.txt!\")]][[v(\"!.!\")]]", "!.txt!!.!"},
      {"[[v(\"z\")]]", "z"},
  };
  for (const Case& c : cases) {
    Expanded e = expand(c.source);
    EXPECT_EQ(e.text, c.text) << c.source;
    EXPECT_EQ(e.out, "") << c.source;
  }
}

// Globals come from the project facts and answer only when no frame binds the name, so the binding
// made by a hides the global t.
TEST_F(InterpreterTest, FramesHideGlobalsAndGlobalsHideBuiltins) {
  facts().project.g.append(Global{"t", "global"});
  facts().project.g.append(Global{"_y", "1999"});
  EXPECT_EQ(expand("[[v(\"t\")]][[v(\"_y\")]]").text, "global1999");
  EXPECT_EQ(expand("[[a(\"t\",\"frame\")]][[v(\"t\")]]").text, "frame");
}

// A name that is blank after trimming fails. The instruction text goes back into the page, and one
// warning names the page; for [[v(" ")]] that text is v(" ").
TEST_F(InterpreterTest, BlankArgumentsFail) {
  for (const char* source : {"[[beg(\"\")]]", "[[beg(\"  \")]]", "[[v(\" \")]]", "[[i(\" \")]]"}) {
    Expanded e = expand(source);
    std::string inner(source + 2, std::string_view(source).size() - 4);
    EXPECT_EQ(e.text, inner) << source;
    EXPECT_EQ(e.out, "Warning: Unknown meta-instruction found in\n" + src("page.sd") + "\n\n")
        << source;
  }
}

// An unbound name of more than one character inserts nothing and prints exactly one warning line.
TEST_F(InterpreterTest, UnknownVariableWarnsOnce) {
  Expanded e = expand("[[v(\"zz\")]]");
  EXPECT_EQ(e.text, "");
  EXPECT_EQ(e.out, "WARNING: Could not find value for \"zz\" in file: " + src("page.sd") + "\n");
}

// Inside part.sd its own frame is searched first, in the given order. So aa is A (not later), bb
// is B, cc falls through to the page's frame, and the p made there lands in part.sd's frame. Once
// that frame is popped, cc is page again and bb is unbound, which gives the single warning.
TEST_F(InterpreterTest, IncludedSourceSeesItsOwnBindingsFirst) {
  MemoryIncluder sources(page());
  sources.sources["part.sd"] =
      "[[v(\"aa\")]][[v(\"bb\")]][[v(\"cc\")]][[p(\"cc\",\"inner\")]][[v(\"cc\")]]";
  Expanded e = expand(
      "[[p(\"aa\",\"page\")]][[p(\"cc\",\"page\")]]"
      "[[in(\"part.sd\",[g(\"aa\",\"A\"),g(\"bb\",\"B\"),g(\"aa\",\"later\")])]]|"
      "[[v(\"cc\")]][[v(\"bb\")]]",
      sources);
  EXPECT_EQ(e.text, "ABpageinner|page");
  EXPECT_EQ(e.out, "WARNING: Could not find value for \"bb\" in file: " + src("page.sd") + "\n");
  EXPECT_EQ(sources.asked, Slist{"part.sd"});
}

// A name starting with "!" is first looked up as a variable and the source it names is asked for.
// The literal name is tried when no such variable exists or that source fails, and asked records
// the order.
TEST_F(InterpreterTest, IncludeByVariableFallsBackToTheLiteralName) {
  MemoryIncluder sources(page());
  sources.sources["foot.sd"] = "FOOT";
  sources.sources["!part.sd"] = "LITERAL";
  EXPECT_EQ(expand("[[p(\"part\",\"foot.sd\")]][[in(\" !part\",[])]]", sources).text, "FOOT");
  EXPECT_EQ(sources.asked, Slist{"foot.sd"});
  // No variable "part.sd": the source of that very name.
  sources.asked.clear();
  EXPECT_EQ(expand("[[in(\"!part.sd\",[])]]", sources).text, "LITERAL");
  EXPECT_EQ(sources.asked, Slist{"!part.sd"});
  // A variable naming a source that fails: the literal name is tried next.
  sources.asked.clear();
  EXPECT_EQ(expand("[[p(\"x\",\"gone.sd\")]][[in(\"!x\",[])]]", sources).text, "in(\"!x\",[])");
  EXPECT_EQ(sources.asked, (Slist{"gone.sd", "!x"}));
}

// Only the exact strings "<" and ">" are directions. " <" is trimmed and asked for as a source
// named "<", which fails, and the later v("k") finds no binding and inserts k.
TEST_F(InterpreterTest, IncludeNamesAreTrimmedButAngleBracketsAreExact) {
  MemoryIncluder sources(page());
  sources.sources["header.sd"] = "H";
  EXPECT_EQ(expand("[[i(\" header.sd \")]]", sources).text, "H");
  EXPECT_EQ(sources.asked, Slist{"header.sd"});
  sources.asked.clear();
  Expanded e = expand("[[in(\" <\",[g(\"k\",\"1\")])]][[v(\"k\")]]", sources);
  EXPECT_EQ(e.text, "in(\" <\",[g(\"k\",\"1\")])k");
  EXPECT_EQ(e.out, "Warning: Unknown meta-instruction found in\n" + src("page.sd") + "\n\n");
  EXPECT_EQ(sources.asked, Slist{"<"});
}

// The p part before the failing i still binds a, but the whole instruction text goes back. The
// unknown warning comes last, after the missing-source message.
TEST_F(InterpreterTest, FailedIncludeKeepsEarlierEffectsAndIsUnknown) {
  Expanded e = expand("[[p(\"a\",\"1\"), i(\"missing.sd\")]][[v(\"a\")]]");
  EXPECT_EQ(e.text, "p(\"a\",\"1\"), i(\"missing.sd\")1");
  EXPECT_NE(e.out.find("Either the file does not exist or I could not find the handler for:\n" +
                       missing("missing.sd") + "\n\n"),
            std::string::npos)
      << e.out;
  EXPECT_TRUE(
      e.out.ends_with("Warning: Unknown meta-instruction found in\n" + src("page.sd") + "\n\n"))
      << e.out;
}

// notice.txt is inserted unexpanded. Every !.txt! then in the accumulator, including the one v
// inserted and the one inside the file, becomes the base name notice.
TEST_F(InterpreterTest, DirectFileFillsItsPlaceholders) {
  facts().project.directfiles.append(DirectFiles{{".txt"}});
  source("notice.txt", "N[!.txt!][[v(\"x\")]]");
  Expanded e =
      expand("[[v(\"!.txt!\")]] !.txt! [[i(\"notice.txt\")]] after !.txt! [[i(\"notice.txt\")]]");
  EXPECT_EQ(e.text, "notice notice N[notice][[v(\"x\")]] after notice N[notice][[v(\"x\")]]");
  EXPECT_EQ(e.out, "");
}

TEST_F(InterpreterTest, PlaceholderAfterTheDirectFileWaitsForTheNextOne) {
  facts().project.directfiles.append(DirectFiles{{".txt", ".html"}});
  source("a.txt", "A");
  source("b.html", "B");
  source("sub/c.txt", "C");
  Expanded e = expand(
      "[[i(\"a.txt\")]]<!.txt!|!.html!>[[i(\"b.html\")]]<!.txt!|!.html!>[[i(\"sub\\c.txt\")]]");
  EXPECT_EQ(e.text, "A<c|b>B<c|!.html!>C");
}

TEST_F(InterpreterTest, DirectFileOutsideTheListIsExpanded) {
  source("notice.txt", "[[v(\"q\")]]");
  EXPECT_EQ(expand("[[i(\"notice.txt\")]]").text, "q");
}

TEST_F(InterpreterTest, AddToCurrNvNeedsAFrame) {
  page().currstreamfile.clear();
  EXPECT_FALSE(addtocurrnv(page(), Direction::Front, {{"a", "1"}}));
}

// Each inclusion appends -!.txt! and turns it into d. The earlier !.t never forms !.txt! with it,
// and the closing xt! completes one only after the last inclusion, so 199 segments read -d!.t and
// the last -d!.txt!.
TEST_F(InterpreterTest, RepeatedDirectFilesReplaceEachNewPlaceholder) {
  facts().project.directfiles.append(DirectFiles{{".txt"}});
  source("d.txt", "-!.txt!");
  std::string page = "x!.txt!";
  for (int i = 0; i < 200; ++i) page += "[[i(\"d.txt\")]]!.t";
  page += "xt!";
  std::string want = "xd";
  for (int i = 0; i < 200; ++i) want += i + 1 < 200 ? "-d!.t" : "-d!.txt!";
  EXPECT_EQ(expand(page).text, want);
}

// t!.txt has base name t!. After the leading !.tx, its replacement forms a new !.txt!, which only
// the next .txt file, a.txt, fills.
TEST_F(InterpreterTest, PlaceholderFormedByAReplacementWaitsForTheNextDirectFile) {
  facts().project.directfiles.append(DirectFiles{{".txt"}});
  source("t!.txt", "!.txt!");
  source("a.txt", "A");
  EXPECT_EQ(expand("!.tx[[i(\"t!.txt\")]]|").text, "!.txt!|");
  EXPECT_EQ(expand("!.tx[[i(\"t!.txt\")]]|[[i(\"a.txt\")]]").text, "a|A");
}

// Each seven-character !.html! becomes b, so the pending !.txt! moves 18 characters nearer the
// start, and c.txt must still find it.
TEST_F(InterpreterTest, ShorterReplacementOfAnotherExtensionKeepsPlaceholdersInView) {
  facts().project.directfiles.append(DirectFiles{{".txt", ".html"}});
  source("a.txt", "A");
  source("b.html", "B");
  source("c.txt", "C");
  // The .html replacement shortens the text before the pending !.txt!, which
  // the next .txt file must still find.
  EXPECT_EQ(expand("!.html!!.html!!.html![[i(\"a.txt\")]]!.txt![[i(\"b.html\")]]"
                   "0123456789012345[[i(\"c.txt\")]]")
                .text,
            "bbbAcB0123456789012345C");
  // A .html replacement that completes a !.txt! before the last .txt file.
  source("t!.html", "T");
  EXPECT_EQ(expand("!.tx!.html![[i(\"a.txt\")]][[i(\"t!.html\")]][[i(\"c.txt\")]]").text, "cATC");
}

}  // namespace
}  // namespace qs
