/*
 * Tests the order in which fetchfromallvars tries its sources: frame bindings from the top down,
 * the first global of a name, built-in names, then environment variables, with "@" tag names
 * answered before globals. Globals go into the shared fact store, which the tag and project-path
 * lookups also read.
 */
#include "variables/resolve.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "files/paths.h"
#include "foundation/factstore.h"

namespace qs {
namespace {

void setenvironment(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value);
#else
  setenv(name, value, 1);
#endif
}

class ResolveTest : public ::testing::Test {
 protected:
  // pushfront makes each new frame the top, so the frame pushed last is searched first.
  void frame(BindingList bindings) { frames_.pushfront(Frame{"f.sd", std::move(bindings)}); }
  /// The value of name with the frames pushed so far.
  std::optional<std::string> value(std::string_view name) {
    return fetchfromallvars(frames_, name);
  }
  void global(const std::string& name, const std::string& value) {
    facts().project.g.append(Global{name, value});
  }

 private:
  Many<Frame> frames_;
};

TEST_F(ResolveTest, FirstBindingOfTheNameWins) {
  // Lookup is case-sensitive, and the earliest binding of a duplicated name wins.
  BindingList list{{"a", "1"}, {"b", "2"}, {"a", "3"}};
  EXPECT_EQ(fetchcorrectval(list, "a"), "1");
  EXPECT_EQ(fetchcorrectval(list, "b"), "2");
  EXPECT_EQ(fetchcorrectval(list, "A"), std::nullopt);
  EXPECT_EQ(fetchcorrectval({}, "a"), std::nullopt);
}

TEST_F(ResolveTest, FramesTopDownThenGlobalsThenBuiltins) {
  frame({{"page", "P"}, {"both", "page"}});
  frame({{"both", "inner"}, {"inc", "I"}});
  // The top frame's "both" shadows the page frame and the global; of two globals "glob" the first
  // appended wins, and a global "_y" hides the built-in date name.
  global("both", "global");
  global("glob", "G1");
  global("glob", "G2");
  global("_y", "1999");
  EXPECT_EQ(value("both"), "inner");
  EXPECT_EQ(value("page"), "P");
  EXPECT_EQ(value("inc"), "I");
  EXPECT_EQ(value("glob"), "G1");
  EXPECT_EQ(value("_y"), "1999");
  EXPECT_EQ(value("nothing-knows-this"), std::nullopt);
}

TEST_F(ResolveTest, TagNamesComeFirst) {
  // Upper-case "@ALL" and "@" with a number are tag names, so their globals are unreachable and
  // even out-of-range numbers give "[]"; other "@" names fall through to the globals.
  global("@ALL", "hidden");
  global("@3", "hidden");
  global("@all", "reachable");
  global("@x", "reachable");
  // The lookup discards the leftover ct text and restarts ctag, which stays 0 because there are no
  // clones to count.
  facts().ct.set("left over");
  facts().ctag.set(7);
  EXPECT_EQ(value("@ALL"), "[]");  // no clones
  EXPECT_EQ(facts().ctag.get(), 0);
  EXPECT_EQ(value("@3"), "[]");
  EXPECT_EQ(value("@-1"), "[]");
  EXPECT_EQ(value("@1000000"), "[]");
  EXPECT_EQ(value("@all"), "reachable");
  EXPECT_EQ(value("@x"), "reachable");
}

TEST_F(ResolveTest, WorkingFolderAndProjectPath) {
  EXPECT_EQ(value("_c"), workfolder());
  EXPECT_EQ(value("_p"), "");
  EXPECT_EQ(value("_pd"), "");
  EXPECT_EQ(value("_pf"), "");
  facts().currproj.set("C:\\sites\\mysite.txt");
  EXPECT_EQ(value("_p"), "C:\\sites\\mysite.txt");
  // The folder part keeps its trailing backslash, and built-in names are case-sensitive ("_P" is
  // unknown).
  EXPECT_EQ(value("_pd"), "C:\\sites\\");
  EXPECT_EQ(value("_pf"), "mysite.txt");
  EXPECT_EQ(value("_P"), std::nullopt);
}

TEST_F(ResolveTest, DateAndTimeAreUnpaddedNumbersInRange) {
  struct Case {
    const char* name;
    int low, high;
  };
  const Case cases[] = {{"_y", 2000, 9999}, {"_m", 1, 12},  {"_d", 1, 31},  {"_dw", 0, 6},
                        {"_hr", 0, 23},     {"_mi", 0, 59}, {"_sc", 0, 60}, {"_hd", 0, 99}};
  // Rejects leading zeros, so each value must be an unpadded decimal.
  const std::regex decimal("0|[1-9][0-9]*");
  for (const Case& c : cases) {
    std::optional<std::string> v = value(c.name);
    ASSERT_TRUE(v) << c.name;
    EXPECT_TRUE(std::regex_match(*v, decimal)) << c.name << " " << *v;
    int n = std::stoi(*v);
    EXPECT_GE(n, c.low) << c.name;
    EXPECT_LE(n, c.high) << c.name;
    EXPECT_EQ(getuniversaldvar(c.name).has_value(), true);
  }
  EXPECT_EQ(getuniversaldvar("_Y"), std::nullopt);
  EXPECT_EQ(getuniversaldvar("_c"), std::nullopt);
}

TEST_F(ResolveTest, EnvironmentComesLast) {
  setenvironment("QS_RESOLVE_SET", "from environment");
  setenvironment("QS_RESOLVE_EMPTY", "");
  // An empty environment value counts as unset, and a built-in name such as "_c" is answered
  // before the environment.
  setenvironment("_c", "never seen");
  setenvironment("~~", "tilde");
  EXPECT_EQ(value("QS_RESOLVE_SET"), "from environment");
  EXPECT_EQ(value("QS_RESOLVE_EMPTY"), std::nullopt);
  EXPECT_EQ(value("QS_RESOLVE_UNSET"), std::nullopt);
  EXPECT_EQ(value("_c"), workfolder());
  EXPECT_EQ(value("~~"), "tilde");
  EXPECT_EQ(value(""), std::nullopt);
  EXPECT_EQ(value(std::string(300, 'Q')), std::nullopt);
  // A global of the same name then hides the environment value.
  global("QS_RESOLVE_SET", "global");
  EXPECT_EQ(value("QS_RESOLVE_SET"), "global");
}

TEST_F(ResolveTest, FileListWithEmptySpecListsGlobalsNamedEmpty) {
  EXPECT_EQ(value("~<li>%</li>"), "");
}

}  // namespace
}  // namespace qs
