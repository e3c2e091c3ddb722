#include "foundation/substringset.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

struct Case {
  std::vector<std::string> texts;
  std::string_view s;
  bool found;
};

TEST(SubstringSet, AnyTextInside) {
  const Case cases[] = {
      {{}, "abc", false},
      {{""}, "abc", false},  // the empty text occurs nowhere
      {{"", "b"}, "abc", true},
      {{"abc"}, "abc", true},
      {{"abc"}, "ab", false},
      {{"bcd", "cx"}, "abcx", true},    // found through a fallback
      {{"abcd", "bce"}, "abce", true},  // a mismatch falls back to a shorter prefix
      {{"aab"}, "aaab", true},
      {{"he", "she", "his", "hers"}, "ushers", true},
      {{"he", "she", "his", "hers"}, "ahishe", true},
      {{"index.sd"}, "C:\\p\\blog\\oldindex.sd", true},
      {{"mysite\\index.sd"}, "C:\\p\\MYSITE\\index.sd", false},  // case counts
      {{"\xe9t\xe9"}, "\xc9T\xc9 \xe9t\xe9", true},              // bytes above 127
      {{"x"}, "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SubstringSet(c.texts).occursin(c.s), c.found)
        << ::testing::PrintToString(c.texts) << " in " << c.s;
}

}  // namespace
}  // namespace qs
