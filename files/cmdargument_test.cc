/*
 * Checks how texts become single command-line arguments under the Windows quoting rules, how a
 * program path below a folder with blanks is quoted whole, and how the program word is read back.
 */
#include "files/cmdargument.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qs {
namespace {

TEST(CommandArgument, QuotesByTheWindowsRulesOnlyWhereNeeded) {
  struct Case {
    std::string_view text;
    std::optional<std::string> arg;
  } cases[] = {
      {"C:\\qs\\projs\\a.md", "C:\\qs\\projs\\a.md"},
      {"a;b$(c)`d`|e", "a;b$(c)`d`|e"},  // no shell: these stay as they are
      {"C:\\my site\\a.md", "\"C:\\my site\\a.md\""},
      {"tab\there", std::nullopt},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},              // backslash before a quote doubled
      {"C:\\my site\\", "\"C:\\my site\\\\\""},  // and at the end
      {"-o", std::nullopt},
      {"", std::nullopt},
      {"a\nb", std::nullopt},
      {"a\rb", std::nullopt},
      {"a\x7f", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(commandargument(c.text), c.arg) << c.text;
}

TEST(QuoteProgramWord, QuotesTheWholeProgramPathWhenTheFolderNeedsIt) {
  // A prefix without blanks needs no quotes, so the line is returned unchanged.
  EXPECT_EQ(quoteprogramword("C:\\qs\\pandoc\\pandoc.exe -t html", "C:\\qs\\"),
            "C:\\qs\\pandoc\\pandoc.exe -t html");
  EXPECT_EQ(quoteprogramword("C:\\my site\\pandoc\\pandoc.exe -t html", "C:\\my site\\"),
            "\"C:\\my site\\pandoc\\pandoc.exe\" -t html");
  EXPECT_EQ(quoteprogramword("C:\\my site\\tool", "C:\\my site\\"), "\"C:\\my site\\tool\"");
  // A line that does not begin with the folder is left alone.
  EXPECT_EQ(quoteprogramword("x C:\\my site\\tool", "C:\\my site\\"), "x C:\\my site\\tool");
}

TEST(ProgramWord, TheFirstWordWithoutItsQuotes) {
  EXPECT_EQ(programword("C:\\qs\\curl.exe --silent"), "C:\\qs\\curl.exe");
  EXPECT_EQ(programword("\"C:\\my site\\curl.exe\" --silent"), "C:\\my site\\curl.exe");
  EXPECT_EQ(programword("tool\targ"), "tool");
  // An unclosed quote gives the rest of the line after it.
  EXPECT_EQ(programword("\"unclosed"), "unclosed");
}

}  // namespace
}  // namespace qs
