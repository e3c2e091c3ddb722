/*
 * Tests the fragment scanner mostly through EngineTest's expand, which runs a text as page.sd and
 * captures the accumulator and the console text. A table covers text around and inside delimiters.
 * Separate tests cover unknown variables, a start with no end, equal and empty delimiters, and
 * quiet mode.
 */
#include "engine/scanner.h"

#include <gtest/gtest.h>

#include "engine/pagetest.h"

namespace qs {
namespace {

using enginetest::EngineTest;
using enginetest::Expanded;

class ScannerTest : public EngineTest {
 protected:
  std::string unknown() const {
    // The exact warning actontokens prints for a text it cannot read or run; the file it names is
    // the top frame, page.sd.
    return "Warning: Unknown meta-instruction found in\n" + src("page.sd") + "\n\n";
  }
};

TEST_F(ScannerTest, TextAroundInstructions) {
  struct Case {
    const char* source;
    const char* text;
    bool warns;
  };
  // Line feeds inside an instruction are deleted, so "x\ny" reads as "xy". A tab is kept, and that
  // text comes back as unknown. In "x[[a[[b]]c]]y" the first "]]" closes: "a[[b" fails and is
  // copied without its brackets, then "c]]y" has no start and is copied as is.
  const Case cases[] = {
      {"no instructions ]] here", "no instructions ]] here", false},
      {"ab[[]]cd", "abcd", false},
      {"ab[[   ]]cd", "abcd", false},
      {"[[p(\"a\",\"1\"), v(\"a\")]]", "1", false},
      {"[[p(\"a\",\"1\"),\nv(\"a\")\n]]", "1", false},
      {"[[p(\"t\",\"x\ny\")]][[v(\"t\")]]", "xy", false},
      {"[[v(\"x\")]]", "x", false},
      {"[[end]][[end()]]", "{{end}}{{end}}", false},
      {"[[v (\"a\")]]", "v (\"a\")", true},
      {"x[[a[[b]]c]]y", "xa[[bc]]y", true},
      {"[[p(\"x\",\"]]\")]]", "p(\"x\",\"\")]]", true},
      {"[[p(\"a\",\t\"1\")]]", "p(\"a\",\t\"1\")", true},
      {"[[v(\"a\")],[v(\"b\")]]", "v(\"a\")],[v(\"b\")", true},
      // The first failing instruction skips the rest of its text.
      {"[[v(\"\"), p(\"a\",\"1\")]][[v(\"a\")]]", "v(\"\"), p(\"a\",\"1\")a", true},
      // A line feed inside an unknown instruction text is deleted too.
      {"[[bad\ninstruction]]", "badinstruction", true},
  };
  for (const Case& c : cases) {
    Expanded e = expand(c.source);
    EXPECT_EQ(e.text, c.text) << c.source;
    EXPECT_EQ(e.out, c.warns ? unknown() : "") << c.source;
  }
}

TEST_F(ScannerTest, UnknownVariableIsNotAnUnknownInstruction) {
  Expanded e = expand("a[[v(\"title\")]]b");
  EXPECT_EQ(e.text, "ab");
  EXPECT_EQ(e.out, "WARNING: Could not find value for \"title\" in file: " + src("page.sd") + "\n");
}

TEST_F(ScannerTest, StartWithoutEndFailsKeepingTheTextBefore) {
  bool ok = true;
  // "cd" is copied before the unclosed "[[" is found; what follows it is dropped, with no warning.
  Expanded e = expand("ab[[p(\"a\",\"1\")]]cd[[v(\"a\")", &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(e.text, "abcd");
  EXPECT_EQ(e.out, "");
}

TEST_F(ScannerTest, EqualDelimitersAlternate) {
  // Called directly rather than through expand, so the frame is pushed by hand. The end is
  // searched only after the start, so equal delimiters pair alternately: a, p(...), b, v(...), c.
  page().currstreamfile.pushfront(Frame{"p.sd", {}});
  SourceIncluder includer(run());
  EXPECT_TRUE(stream_toks(page(), "a@@p(\"k\",\"K\")@@b@@v(\"k\")@@c", "@@", "@@", includer));
  EXPECT_EQ(page().accumulator, "abKc");
}

TEST_F(ScannerTest, EmptyDelimitersMeanNoInstructions) {
  SourceIncluder includer(run());
  // The accumulator is not reset between the two calls, so both texts append to it.
  EXPECT_TRUE(stream_toks(page(), "a[[v(\"x\")]]b", "", "]]", includer));
  EXPECT_TRUE(stream_toks(page(), "|c", "[[", "", includer));
  EXPECT_EQ(page().accumulator, "a[[v(\"x\")]]b|c");
}

TEST_F(ScannerTest, QuietModeSilencesTheWarning) {
  // The text is still copied; only the warning disappears.
  facts().settings.quiet.append(Quiet{});
  Expanded e = expand("[[nonsense]]");
  EXPECT_EQ(e.text, "nonsense");
  EXPECT_EQ(e.out, "");
}

}  // namespace
}  // namespace qs
