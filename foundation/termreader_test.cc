/*
 * Tests the term reader on whole values of every project and instruction kind, text escapes,
 * integer forms and the error raised for each kind of bad input. It also checks readlistitems
 * against the same list in brackets, and alternatives without fields. LoadSettingsTest writes
 * settings files into a temporary folder and checks what loadsettingsrecords leaves in the shared
 * fact store, including what stays when a line fails. errorof gives the error number a call
 * raises, or 0 for none.
 */
#include "foundation/termreader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "foundation/error.h"
#include "foundation/factstore.h"
#include "tests/support/errorof.h"
#include "tests/support/tempfolder.h"

namespace qs {
namespace {

// The error number raised by f, or 0 when it raises none.
using testing::errorof;

class TermReaderTest : public ::testing::Test {};

TEST_F(TermReaderTest, ProjectFactListWithEveryKind) {
  // Spaces around fields and separators are allowed, and readvalue skips the trailing carriage
  // return and line feed as whitespace. -0x1 reads as -1 and 0o17 as 15.
  ProjectFactList list = readvalue<ProjectFactList>(
      "[root(\"site\"), g(\"title\",\"Home\"),directfiles([\"a.txt\", \"b.txt\"]),"
      "file(\"site\\\\index.sd\"), clone( -0x1 , \"copy.sd\" , [ g(\"x\",\"1\") , g(\"y\",\"\") ] "
      "),"
      "tags(0o17,\"t1 t2\"),handler(\".md\",\"cmd %\"),notes(\"line\\nnext\")]\r\n");
  ASSERT_EQ(list.size(), 8u);
  EXPECT_EQ(std::get<Root>(list[0]).folder, "site");
  EXPECT_EQ(std::get<Global>(list[1]), (Global{"title", "Home"}));
  EXPECT_EQ(std::get<DirectFiles>(list[2]).files, (Slist{"a.txt", "b.txt"}));
  // The doubled backslash in the term text is one escape, so the page holds a single backslash.
  EXPECT_EQ(std::get<File>(list[3]).page, "site\\index.sd");
  const Clone& clone = std::get<Clone>(list[4]);
  EXPECT_EQ(clone.index, -1);
  EXPECT_EQ(clone.page, "copy.sd");
  EXPECT_EQ(clone.bindings, (BindingList{{"x", "1"}, {"y", ""}}));
  EXPECT_EQ(std::get<Tags>(list[5]).index, 15);
  EXPECT_EQ(std::get<Tags>(list[5]).tags, "t1 t2");
  EXPECT_EQ(std::get<Handler>(list[6]).command, "cmd %");
  EXPECT_EQ(std::get<Notes>(list[7]).text, "line\nnext");
  EXPECT_TRUE(readvalue<ProjectFactList>(" [ ] ").empty());
}

TEST_F(TermReaderTest, InstructionListWithEveryAlternative) {
  InstructionList list = readvalue<InstructionList>(
      "[in(\"f.sd\",[g(\"a\",\"b\")]),p(\"n\",\"v\"),a(\"n\",\"w\"),i(\"x.sd\"),v(\"name\"),"
      "beg(\"t\"),end,end(),end( )]");
  ASSERT_EQ(list.size(), 9u);
  EXPECT_EQ(std::get<ins::In>(list[0]).file, "f.sd");
  EXPECT_EQ(std::get<ins::In>(list[0]).bindings, (BindingList{{"a", "b"}}));
  EXPECT_EQ(std::get<ins::P>(list[1]).value, "v");
  EXPECT_EQ(std::get<ins::A>(list[2]).value, "w");
  EXPECT_EQ(std::get<ins::I>(list[3]).file, "x.sd");
  EXPECT_EQ(std::get<ins::V>(list[4]).name, "name");
  EXPECT_EQ(std::get<ins::Beg>(list[5]).text, "t");
  for (size_t k = 6; k < 9; ++k) EXPECT_TRUE(std::holds_alternative<ins::End>(list[k])) << k;
}

TEST_F(TermReaderTest, BindingListAndSlist) {
  EXPECT_EQ(readvalue<BindingList>("[g(\"a\",\"1\"), g(\"b\",\"2\")]"),
            (BindingList{{"a", "1"}, {"b", "2"}}));
  EXPECT_EQ(readvalue<Slist>("[\"a\",\"\", \"c\" ]\t\n"), (Slist{"a", "", "c"}));
  // A BindingList holds plain Bindings, whose only name is g, so p fails as an unknown name.
  EXPECT_EQ(errorof([] { readvalue<BindingList>("[p(\"a\",\"1\")]"); }), err::kUnknownName);
}

// A text that does not read is "no value" for the callers that try: each
// kind of reading error, while a value that reads is given whole.
TEST_F(TermReaderTest, TryReadValueGivesNothingForAReadingError) {
  EXPECT_EQ(tryreadvalue<Slist>("[\"a\"]"), (Slist{"a"}));
  // Left-over text, a missing bracket, a bad separator and an unknown name each give no value.
  for (std::string_view text : {"[\"a\"] x", "\"a\"", "[\"a\";]", "[p(\"a\")]"})
    EXPECT_EQ(tryreadvalue<Slist>(text), std::nullopt) << text;
  EXPECT_EQ(tryreadvalue<BindingList>("[p(\"a\",\"1\")]"), std::nullopt);
}

TEST_F(TermReaderTest, TextEscapes) {
  // Only n, r, backslash and quote are escapes, so a backslash before t, x or a line break stays
  // in the value. In the last case, an escaped backslash followed by backslash-x gives one
  // backslash, then a backslash and x.
  const std::pair<std::string, std::string> cases[] = {
      {"\"a\\nb\"", "a\nb"},      {"\"a\\rb\"", "a\rb"},
      {"\"a\\\\b\"", "a\\b"},     {"\"say \\\"hi\\\"\"", "say \"hi\""},
      {"\"a\\tb\"", "a\\tb"},     {"\"a\tb\"", "a\tb"},
      {"\"ends\\\\\"", "ends\\"}, {"\"\\x\\\"\"", "\\x\""},
      {"\"\\\\n\"", "\\n"},       {"\"\"", ""},
      {"  \"\xe9\"", "\xe9"},     {"\"a\\\nb\"", "a\\\nb"},
      {"\"\\\\\\x\"", "\\\\x"},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(readvalue<std::string>(text), value) << text;
  // A long text, escapes all along it.
  std::string text = "\"", value;
  // Each piece is seven bytes of term text and five of value, which checks that both passes of
  // readtext agree over 300 escapes.
  for (int k = 0; k < 300; ++k) {
    text += "ab\\\\c\\n";
    value += "ab\\c\n";
  }
  EXPECT_EQ(readvalue<std::string>(text + "\""), value);
}

TEST_F(TermReaderTest, Integers) {
  // A leading 0x or 0o in either case gives hex or octal, while 007 stays decimal.
  const std::pair<std::string, int32_t> cases[] = {
      {"5", 5},
      {"  -5", -5},
      {"0x1F", 31},
      {"0X1f", 31},
      {"0o17", 15},
      {"-0O17", -15},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483647", -2147483647},
      {"0x7FFFFFFF", 2147483647},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(readvalue<int32_t>(text), value) << text;
}

TEST_F(TermReaderTest, ReadingErrors) {
  struct Case {
    std::string text;
    int code;
  };
  // -2147483648 fits an int32_t yet fails, because the digits are checked before the sign. "0x"
  // with no digits fails only at the field separator, after the integer has been read.
  const Case cases[] = {
      // integers
      {"[tags(-2147483648,\"x\")]", err::kIntegerRange},
      {"[tags(2147483648,\"x\")]", err::kIntegerRange},
      {"[tags(0xFFFFFFFF,\"x\")]", err::kIntegerRange},
      {"[tags(99999999999,\"x\")]", err::kIntegerRange},
      {"[tags(+1,\"x\")]", err::kNoInteger},
      {"[tags(\"1\",\"x\")]", err::kNoInteger},
      {"[tags(-,\"x\")]", err::kNoInteger},
      {"[tags(0x,\"x\")]", err::kBadFieldSep},
      {"[tags(1 \"x\")]", err::kBadFieldSep},
      // texts
      {"[root(a)]", err::kNoQuote},
      {"[root(\"a)]", err::kUnterminatedText},
      {"[root(\"a\\\")]", err::kUnterminatedText},
      {"[root(\"a\\", err::kUnterminatedText},
      // lists
      {"root(\"a\")", err::kNoBracket},
      {"", err::kNoBracket},
      {"\t[]", err::kNoBracket},
      {"[clone(0,\"p\",g(\"a\",\"b\"))]", err::kNoBracket},
      {"[root(\"a\") file(\"b\")]", err::kBadListSep},
      {"[root(\"a\")\t]", err::kBadListSep},
      {"[root(\"a\")", err::kBadListSep},
      // names
      {"[root(\"a\"),]", err::kUnknownName},
      {"[ , ]", err::kUnknownName},
      {"[root (\"a\")]", err::kUnknownName},
      {"[\troot(\"a\")]", err::kUnknownName},
      {"[root(\"a\"),\tfile(\"b\")]", err::kUnknownName},
      {"[root(\"a\"),\nfile(\"b\")]", err::kUnknownName},
      {"[Root(\"a\")]", err::kUnknownName},
      {"[quiet]", err::kUnknownName},
      // parentheses
      {"[root]", err::kNoParen},
      {"[root,file(\"b\")]", err::kNoParen},
      {"[root(\"a\"]", err::kBadFieldSep},
      {"[root(\"a\",\"b\")]", err::kBadFieldSep},
      {"[g(\"a\")]", err::kBadFieldSep},
      // left-over text
      {"[root(\"a\")] x", err::kTextLeftOver},
      {"[]]", err::kTextLeftOver},
  };
  // A tab after "[" or after a comma becomes part of the name, because only spaces are skipped. A
  // tab before the opening bracket is not skipped either, so that list has no bracket.
  for (const Case& c : cases)
    EXPECT_EQ(errorof([&] { readvalue<ProjectFactList>(c.text); }), c.code) << c.text;
}

// The items of a list without its brackets read as the bracketed list
// does: the same records, or the same error.
TEST_F(TermReaderTest, ListItemsReadAsTheBracketedList) {
  // A bracket or parenthesis inside a quoted text does not end an item, and a stray closing
  // bracket counts as left-over text in both forms.
  const char* texts[] = {
      "",
      "   ",
      "root(\"a\")",
      " root(\"a\") , file(\"b\") ",
      "root(\"a\"),",
      ",",
      "]",
      " ] ",
      "root(\"a\")]",
      "root(\"a\")] x",
      "root(\"a\")\t",
      "\t",
      "root(\"a\") x",
      "root(\"a]\"),file(\"(b\")",
      "root(\"a\"",
      "end ",
  };
  for (const char* text : texts) {
    std::string bracketed = "[" + std::string(text) + "]";
    // Room for 1 item here and for 0 items below, since the reserved room does not change what is
    // read.
    EXPECT_EQ(errorof([&] { readlistitems<ProjectRecord>(text, 1); }),
              errorof([&] { readvalue<ProjectFactList>(bracketed); }))
        << text;
    if (errorof([&] { readvalue<ProjectFactList>(bracketed); }) != 0) continue;
    ProjectFactList items = readlistitems<ProjectRecord>(text, 0);
    ProjectFactList list = readvalue<ProjectFactList>(bracketed);
    ASSERT_EQ(items.size(), list.size()) << text;
    // Only the alternative of each item is compared, not its fields.
    for (size_t k = 0; k < items.size(); ++k) EXPECT_EQ(items[k].index(), list[k].index()) << text;
  }
}

TEST_F(TermReaderTest, FieldlessAlternatives) {
  struct Case {
    std::string text;
    int code;
  };
  // "end " with a trailing space is a name no kind has. "end)" reads end without fields and leaves
  // a parenthesis where the list wants a comma or its closing bracket.
  const Case cases[] = {
      {"[end]", 0},
      {"[end()]", 0},
      {"[end(  ), end]", 0},
      {"[end ]", err::kUnknownName},
      {"[end ,end]", err::kUnknownName},
      {"[end(]", err::kBadFieldSep},
      {"[end(x)]", err::kBadFieldSep},
      {"[end)]", err::kBadListSep},
      {"[end() ]\n", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(errorof([&] { readvalue<InstructionList>(c.text); }), c.code) << c.text;
}

// Each test gets its own folder for settings files; paths are handed to the
// reader in the program's internal form (drive C: is the host's root).
class LoadSettingsTest : public TermReaderTest {
 protected:
  // Writes the file and gives its internal path.
  std::string write(const std::string& content) {
    // Every call uses the same file name, so each call replaces the previous content.
    folder_.write("quernstow.cfg", content);
    return folder_.win("quernstow.cfg");
  }

  int load(const std::string& content) {
    std::string name = write(content);
    return errorof([&] { loadsettingsrecords(name); });
  }

  testing::TempFolder folder_{"qs-termreader-"};
};

TEST_F(LoadSettingsTest, EveryKindAndALastLineWithoutLineFeed) {
  // Lines end with both CRLF and LF, and the last line has no line feed yet is still read.
  ASSERT_EQ(load("quiet\r\ncreate()\r\nfragmentfolder(\"projs\\\\\")\nbuildfolder(\"build\\\\\")\n"
                 "delimiters(\"[[\",\"]]\")\nmark(\"<!--%-->\",\"<!--end-->\")\n"
                 "ghandler(\".md\",\"a\")\nghandler(\".rst\",\"b\")\noutput(\".html\")"),
            0);
  FactStore& f = facts();
  EXPECT_TRUE(f.settings.quiet.exists());
  EXPECT_TRUE(f.settings.create.exists());
  EXPECT_EQ(f.settings.fragmentfolder.first()->folder, "projs\\");
  EXPECT_EQ(f.settings.buildfolder.first()->folder, "build\\");
  EXPECT_EQ(f.settings.delimiters.first()->close, "]]");
  EXPECT_EQ(f.settings.mark.first()->begin, "<!--%-->");
  ASSERT_EQ(f.settings.ghandler.size(), 2u);
  EXPECT_EQ(f.settings.ghandler.begin()->extension, ".md");
  EXPECT_EQ(std::next(f.settings.ghandler.begin())->command, "b");
  EXPECT_EQ(f.settings.output.first()->extension, ".html");
}

TEST_F(LoadSettingsTest, CarriageReturnsAreDroppedEverywhere) {
  // The carriage return inside the quoted text is dropped as well, leaving ".htm".
  ASSERT_EQ(load("output(\".h\rtm\")\r\n"), 0);
  EXPECT_EQ(facts().settings.output.first()->extension, ".htm");
}

TEST_F(LoadSettingsTest, TextAfterTheRecordIsIgnored) {
  ASSERT_EQ(load("quiet() and more\noutput(\".htm\") # note\n"), 0);
  EXPECT_TRUE(facts().settings.quiet.exists());
  EXPECT_EQ(facts().settings.output.first()->extension, ".htm");
}

TEST_F(LoadSettingsTest, FailingLineKeepsEarlierRecords) {
  struct Case {
    std::string content;
    int code;
  };
  // The first line's record is stored before the second line fails. The failing second lines are
  // an empty or blank line, a name with trailing spaces or a leading tab, a capital letter, a
  // missing parenthesis, an open text, and a second create.
  const Case cases[] = {
      {"create\n\n", err::kUnknownName},
      {"create\n   \n", err::kUnknownName},
      {"create\nquiet  \n", err::kUnknownName},
      {"create\n\tquiet\n", err::kUnknownName},
      {"create\nQuiet\n", err::kUnknownName},
      {"create\noutput\n", err::kNoParen},
      {"create\noutput(\".htm)\n", err::kUnterminatedText},
      {"create\ncreate\n", err::kSecondRecord},
  };
  for (const Case& c : cases) {
    // The fact store is shared by every test, so it is emptied before each case.
    resetfacts();
    EXPECT_EQ(load(c.content), c.code) << c.content;
    EXPECT_TRUE(facts().settings.create.exists()) << c.content;
  }
}

TEST_F(LoadSettingsTest, SecondAtMostOneRecordKeepsTheFirst) {
  // Loading stops at the second output, so quiet on the third line is never read.
  EXPECT_EQ(load("output(\".htm\")\noutput(\".php\")\nquiet\n"), err::kSecondRecord);
  EXPECT_EQ(facts().settings.output.first()->extension, ".htm");
  EXPECT_FALSE(facts().settings.quiet.exists());
}

TEST_F(LoadSettingsTest, EmptyFileStoresNothing) {
  // No line is read from an empty file.
  EXPECT_EQ(load(""), 0);
  EXPECT_FALSE(facts().settings.quiet.exists());
  EXPECT_TRUE(facts().settings.ghandler.empty());
}

TEST_F(LoadSettingsTest, MissingFileRaisesASystemError) {
  std::string name = write("");
  // The same file is removed through its host path, so reading it fails with a system error number
  // above kSystemBase.
  std::filesystem::remove(folder_.host("quernstow.cfg"));
  EXPECT_GT(errorof([&] { loadsettingsrecords(name); }), err::kSystemBase);
}

}  // namespace
}  // namespace qs
