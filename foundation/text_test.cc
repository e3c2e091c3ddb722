/*
 * Checks the text primitives against tables of inputs and expected results, and each failure names
 * its input. The byte-class tests compare charclass with listed bytes and with the whole 256-byte
 * range. The upper-casing tests check that uppercase changes only lower-case letters, and only
 * into upper-case ones. The token, split, search, parse, replace and trim cases cover the limits
 * the functions draw: empty and blank input, prefixes without digits, values at and past 32 bits,
 * and whitespace other than spaces.
 */
#include "foundation/text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qs {
namespace {

// Pure text functions: no store is involved.
class TextTest : public ::testing::Test {};

TEST_F(TextTest, CharClassTable) {
  struct Case {
    int c;
    CharClass expected;
  };
  // The high bytes show that Windows-1252 letters count, while 0xD7, 0xF7, 0x80, 0xA0 and 0xBF
  // fall outside both letter ranges and are Other. '_' is a Sign even though firsttoken lets it
  // start a name. Control bytes 1 and 27 are Other, not whitespace.
  const Case cases[] = {
      {'0', CharClass::Digit},    {'9', CharClass::Digit},    {'a', CharClass::Lower},
      {'z', CharClass::Lower},    {'A', CharClass::Upper},    {'Z', CharClass::Upper},
      {0x83, CharClass::Lower},   {0x9A, CharClass::Lower},   {0x9C, CharClass::Lower},
      {0x9E, CharClass::Lower},   {0xB5, CharClass::Lower},   {0xDF, CharClass::Lower},
      {0xE0, CharClass::Lower},   {0xF6, CharClass::Lower},   {0xF8, CharClass::Lower},
      {0xFF, CharClass::Lower},   {0x8A, CharClass::Upper},   {0x8C, CharClass::Upper},
      {0x8E, CharClass::Upper},   {0x9F, CharClass::Upper},   {0xC0, CharClass::Upper},
      {0xD6, CharClass::Upper},   {0xD8, CharClass::Upper},   {0xDE, CharClass::Upper},
      {0xD7, CharClass::Other},   {0xF7, CharClass::Other},   {0x80, CharClass::Other},
      {0xA0, CharClass::Other},   {0xBF, CharClass::Other},   {127, CharClass::Other},
      {0, CharClass::End},        {9, CharClass::Blank},      {32, CharClass::Blank},
      {10, CharClass::LineBreak}, {11, CharClass::LineBreak}, {12, CharClass::LineBreak},
      {13, CharClass::LineBreak}, {26, CharClass::LineBreak}, {'_', CharClass::Sign},
      {'"', CharClass::Sign},     {'|', CharClass::Sign},     {'~', CharClass::Sign},
      {'[', CharClass::Sign},     {']', CharClass::Sign},     {'#', CharClass::Other},
      {'&', CharClass::Other},    {'?', CharClass::Other},    {'\\', CharClass::Other},
      {'^', CharClass::Other},    {'{', CharClass::Other},    {'}', CharClass::Other},
      {'@', CharClass::Other},    {'`', CharClass::Other},    {1, CharClass::Other},
      {27, CharClass::Other},
  };
  for (const Case& c : cases)
    EXPECT_EQ(charclass(static_cast<unsigned char>(c.c)), c.expected) << "byte " << c.c;
}

// Collecting in byte order matches kSigns only because that string lists its 23 bytes in ascending
// order with no repeats; reordering kSigns would fail this test without changing any class.
TEST_F(TextTest, SignClassHasExactlyTheTwentyThreeSigns) {
  std::string signs;
  for (int c = 0; c < 256; ++c)
    if (charclass(static_cast<unsigned char>(c)) == CharClass::Sign) signs += static_cast<char>(c);
  EXPECT_EQ(signs, "!\"$%'()*+,-./:;<=>[]_|~");
}

TEST_F(TextTest, UpperCaseTable) {
  // Lower letters lose 0x20 (0xE0 to 0xC0) or 0x10 (0x9A to 0x8A), and 0xFF goes to 0x9F. 0xDF,
  // 0x83 and 0xB5 are lower case with no upper form and stay. 0xF7 and 0xD7 are not letters and
  // stay.
  const std::pair<int, int> cases[] = {
      {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'1', '1'},   {'{', '{'},
      {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}, {0xFF, 0x9F}, {0xE0, 0xC0},
      {0xF6, 0xD6}, {0xF8, 0xD8}, {0xFE, 0xDE}, {0xF7, 0xF7}, {0xDF, 0xDF},
      {0x83, 0x83}, {0xB5, 0xB5}, {0xC0, 0xC0}, {0x8A, 0x8A}, {0xD7, 0xD7},
  };
  for (auto [from, to] : cases)
    EXPECT_EQ(uppercase(std::string(1, static_cast<char>(from))),
              std::string(1, static_cast<char>(to)))
        << "byte " << from;
}

// Over all bytes: upper-casing maps lower-case letters to upper-case letters
// (or leaves those without an upper form), and leaves everything else alone.
TEST_F(TextTest, UpperCaseKeepsClassesConsistent) {
  // A lower-case byte may stay, as 0xDF does, but if it changes it must become Upper; every other
  // byte must come back unchanged.
  for (int c = 0; c < 256; ++c) {
    unsigned char u =
        static_cast<unsigned char>(uppercase(std::string(1, static_cast<char>(c)))[0]);
    if (charclass(static_cast<unsigned char>(c)) == CharClass::Lower) {
      EXPECT_TRUE(u == c || charclass(u) == CharClass::Upper) << "byte " << c;
    } else {
      EXPECT_EQ(u, c) << "byte " << c;
    }
  }
  // 0xE9 lies in the 0xE0 to 0xFE range and becomes 0xC9, while the digit and the sign pass
  // through.
  EXPECT_EQ(uppercase("abc\x9a\xff\xdf\xe9-1"), "ABC\x8a\x9f\xdf\xc9-1");
}

// Prefix and size cases: "0x" and "0xg" have no base-16 digit after the prefix, so only the
// decimal "0" is taken, and "0O78" stops at 8, which is not octal. "4294967295." fits 32 bits and
// stops at the '.', while "4294967296x" saturates and is measured by realend.
TEST_F(TextTest, FirstToken) {
  struct Case {
    std::string input, token, rest;
  };
  // A '.' or 'e' extends a number only before a digit, or before '-' and a digit. So "12.x" gives
  // "12" and "1e+5" gives "1". "1.5e+5x" is read by realend, which accepts '+' and also an
  // exponent letter without digits, so "1.5ex" gives "1.5e".
  const Case cases[] = {
      {"  abc_1.txt", "abc_1", ".txt"},
      {"12.5e3x", "12.5e3", "x"},
      {"12.x", "12", ".x"},
      {"1e+5", "1", "e+5"},
      {"1.5e+5x", "1.5e+5", "x"},
      {"0x1F;", "0x1F", ";"},
      {"-5", "-", "5"},
      {"\"quoted\"", "\"", "quoted\""},
      {"1e5x", "1e5", "x"},
      {"1e-5 ", "1e-5", " "},
      {"1e-x", "1", "e-x"},
      {"1.5ex", "1.5e", "x"},
      {"1.5e-x", "1.5e-", "x"},
      {"1.5.3", "1.5", ".3"},
      {"0x", "0", "x"},
      {"0xg", "0", "xg"},
      {"0o17 x", "0o17", " x"},
      {"0O78", "0O7", "8"},
      {"4294967295.", "4294967295", "."},
      {"4294967296x", "4294967296", "x"},
      {"99999999999.5e2", "99999999999.5e2", ""},
      {"_a1 b", "_a1", " b"},
      {"\t\r\n\x0b\x0c\x1ax", "x", ""},
      {"\xe9t\xe9_2 x", "\xe9t\xe9_2", " x"},
      {"a\xd7"
       "b",
       "a",
       "\xd7"
       "b"},
      {"##", "#", "#"},
      {"x", "x", ""},
  };
  // 0xE9 is a Windows-1252 letter, so "\xe9t\xe9_2" is one name, while 0xD7 is Other and cuts
  // "a\xd7b" after the "a". Every case expects the exact rest, leading blanks included.
  for (const Case& c : cases) {
    std::optional<Split> r = firsttoken(c.input);
    ASSERT_TRUE(r) << c.input;
    EXPECT_EQ(r->first, c.token) << c.input;
    EXPECT_EQ(r->rest, c.rest) << c.input;
  }
  // Empty text, and text of blank or line-break bytes alone, give no token.
  for (std::string blank : {"", "   ", "\t\r\n\x1a"}) EXPECT_FALSE(firsttoken(blank)) << blank;
}

TEST_F(TextTest, FirstCharsAndFirstChar) {
  struct Case {
    int64_t n;
    std::string s;
    std::optional<std::pair<std::string, std::string>> expected;
  };
  // n equal to the length is accepted with an empty rest, and 0 on the empty text gives two empty
  // strings; 4 on "abc" and -1 fail.
  const Case cases[] = {
      {0, "abc", std::pair{"", "abc"}}, {2, "abc", std::pair{"ab", "c"}},
      {3, "abc", std::pair{"abc", ""}}, {4, "abc", std::nullopt},
      {-1, "abc", std::nullopt},        {0, "", std::pair{"", ""}},
  };
  for (const Case& c : cases) {
    std::optional<Split> r = firstchars(c.n, c.s);
    ASSERT_EQ(r.has_value(), c.expected.has_value()) << c.n << " " << c.s;
    if (r) {
      EXPECT_EQ(std::pair(r->first, r->rest), *c.expected);
    }
  }
  std::optional<Split> one = firstchar("abc");
  ASSERT_TRUE(one);
  EXPECT_EQ(one->first, "a");
  EXPECT_EQ(one->rest, "bc");
  // firstchar on empty text fails through firstchars(-1).
  EXPECT_FALSE(firstchar(""));
  EXPECT_EQ(firstchar("abc", 'a'), "bc");
  EXPECT_FALSE(firstchar("abc", 'b'));
  EXPECT_FALSE(firstchar("", 'a'));
}

TEST_F(TextTest, SubstrPos) {
  struct Case {
    std::string s, sub;
    std::optional<size_t> expected;
  };
  // Positions are 1-based ("b" in "banana" is 1). Matching is case-sensitive ("aBc" has no "b").
  // An empty sub fails even inside an empty text.
  const Case cases[] = {
      {"banana", "a", 2}, {"banana", "nan", 3}, {"banana", "b", 1},  {"abc", "abc", 1},
      {"", "a", {}},      {"ab", "abc", {}},    {"banana", "x", {}}, {"banana", "", {}},
      {"", "", {}},       {"aBc", "b", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(substrpos(c.s, c.sub), c.expected) << c.s << "/" << c.sub;
}

TEST_F(TextTest, PrefixSuffixJoinLength) {
  // An empty prefix or suffix matches and returns the whole text; comparison is byte for byte, so
  // "A" is not a prefix of "abc".
  EXPECT_EQ(afterprefix("", "abc"), "abc");
  EXPECT_EQ(afterprefix("ab", "abc"), "c");
  EXPECT_EQ(afterprefix("abc", "abc"), "");
  EXPECT_FALSE(afterprefix("b", "abc"));
  EXPECT_FALSE(afterprefix("abcd", "abc"));
  EXPECT_FALSE(afterprefix("A", "abc"));
  EXPECT_EQ(beforesuffix("c", "abc"), "ab");
  EXPECT_EQ(beforesuffix("", "abc"), "abc");
  EXPECT_FALSE(beforesuffix("b", "abc"));
  EXPECT_FALSE(beforesuffix("xabc", "abc"));
}

TEST_F(TextTest, ParseInteger) {
  struct Case {
    std::string s;
    std::optional<int32_t> expected;
  };
  // Values from 2^31 to 2^32 - 1 keep their bit pattern, so "4294967295" and "0xFFFFFFFF" give -1
  // and "2147483648" gives INT32_MIN. A negative magnitude is capped at 2147483647, so
  // "-2147483648" fails. Values past 32 bits saturate and fail, and only spaces, not tabs, may
  // surround the number.
  const Case cases[] = {
      {" 42 ", 42},
      {"0x10", 16},
      {"0X1f", 31},
      {"0o17", 15},
      {"0O17", 15},
      {"007", 7},
      {"0x0", 0},
      {"-5", -5},
      {"  -0x10  ", -16},
      {"2147483647", 2147483647},
      {"-2147483647", -2147483647},
      {"4294967295", -1},
      {"0xFFFFFFFF", -1},
      {"2147483648", INT32_MIN},
      {"-2147483648", std::nullopt},
      {"4294967296", std::nullopt},
      {"0x100000000", std::nullopt},
      {"4x", std::nullopt},
      {"+1", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-", std::nullopt},
      {"- 1", std::nullopt},
      {"0x", std::nullopt},
      {"0xg", std::nullopt},
      {"0o8", std::nullopt},
      {"\t1", std::nullopt},
      {"1\t", std::nullopt},
      {"1 2", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseinteger(c.s), c.expected) << "[" << c.s << "]";
}

TEST_F(TextTest, StrReplace) {
  struct Case {
    std::string in, search, replace, expected;
  };
  // Inserted text is not searched again, so "aa" with "a" replaced by "aa" gives "aaaa".
  // Backslashes are plain bytes, and matching is case-sensitive, leaving "AB" in "ABab".
  const Case cases[] = {
      {"aaa", "aa", "b", "ba"},
      {"aa", "a", "aa", "aaaa"},
      {"aaaa", "aa", "a", "aa"},
      {"abc", "x", "y", "abc"},
      {"", "a", "b", ""},
      {"abc", "", "z", "abc"},
      {"xaxbx", "x", "", "ab"},
      {"a\\b\\c", "\\", "\\\\", "a\\\\b\\\\c"},
      {"build\\site\\", "build\\", "out\\", "out\\site\\"},
      {"ABab", "ab", "-", "AB-"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(str_replace(c.in, c.search, c.replace), c.expected) << c.in << "/" << c.search;
}

// Many replacements in a long text: a result built by repeated whole-text
// copies would take minutes here.
TEST_F(TextTest, StrReplaceOnLongText) {
  // 400000 copies of three bytes make 1200000 bytes; removing each of the 400000 '\r' bytes leaves
  // 800000.
  std::string in;
  for (int i = 0; i < 400000; ++i) in += "a\r\n";
  std::string out = str_replace(in, "\r", "");
  EXPECT_EQ(out.size(), 800000u);
  EXPECT_EQ(out.substr(0, 4), "a\na\n");
}

TEST_F(TextTest, Trim) {
  struct Case {
    std::string in;
    std::optional<std::string> expected;
  };
  // Leading removal takes every blank and line-break byte, but the right trim removes spaces only.
  // So "x\t" is unchanged, and the fifth case keeps "x y \t". " ~x  " starts with '~' once its
  // space is gone, so it keeps its trailing spaces.
  const Case cases[] = {
      {"  x y  ", "x y"},
      {"\tx ", "x"},
      {" ~x  ", "~x  "},
      {"x\t", "x\t"},
      {"\r\n\x0b\x1ax y \t ", "x y \t"},
      {"~", "~"},
      {"x", "x"},
      {"", std::nullopt},
      {" \t\r\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(trim(c.in), c.expected) << "[" << c.in << "]";
}

TEST_F(TextTest, TrimrAndTrimr2) {
  const std::pair<std::string, std::string> trimrcases[] = {
      {"a  ", "a"}, {"  ", ""}, {"a\t", "a\t"}, {" a", " a"}, {"a \t ", "a \t"}, {"", ""},
  };
  for (const auto& [in, out] : trimrcases) EXPECT_EQ(trimr(in), out) << "[" << in << "]";
  EXPECT_EQ(trimr2("~a  "), "~a  ");
  // Because of the leading space the text does not begin with '~', so its trailing space is
  // removed.
  EXPECT_EQ(trimr2(" ~a "), " ~a");
  EXPECT_EQ(trimr2("a  "), "a");
}

TEST_F(TextTest, CountPerc) {
  // Three percent signs are added to 0; with none, the start value comes back unchanged.
  EXPECT_EQ(countperc("%d%%", 0), 3);
  EXPECT_EQ(countperc("abc", 5), 5);
  EXPECT_EQ(countperc("%", 2), 3);
  EXPECT_EQ(countperc("", 0), 0);
}

TEST_F(TextTest, IntToText) {
  EXPECT_EQ(inttotext(0), "0");
  EXPECT_EQ(inttotext(-5), "-5");
  EXPECT_EQ(inttotext(2147483647), "2147483647");
  // INT32_MIN widens to int64_t, so its text is exact.
  EXPECT_EQ(inttotext(INT32_MIN), "-2147483648");
}

}  // namespace
}  // namespace qs
