/*
 * Tests the file-list variable and its pieces against a store whose only root is site\, so every
 * page and clone name is resolved against that prefix. The fixture helpers append page, clone and
 * global records, and since lists keep stored order, the expected texts follow the order of those
 * calls. Table rows stream their input, so a failing row is named.
 */
#include "variables/filelists.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "foundation/error.h"
#include "foundation/factstore.h"

namespace qs {
namespace {

class FileListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetfacts();
    facts().project.root.append(Root{"site\\"});
  }
  void page(const std::string& name) { facts().project.file.append(File{name}); }
  void clone(int32_t index, const std::string& name, BindingList bindings = {}) {
    facts().project.clone.append(Clone{index, name, std::move(bindings)});
  }
  void global(const std::string& name, const std::string& value) {
    facts().project.g.append(Global{name, value});
  }
};

TEST_F(FileListsTest, PagesWithLinkAndPrompt) {
  page("site\\index.sd");
  page("site\\blog\\index.sd");
  page("site\\blog\\my_post.sd");
  // Two '%' on pages give (link, prompt): the root index gets Home, an index page in a folder
  // takes the folder's name, and my_post becomes My post.
  EXPECT_EQ(getfilelist("~~<li><a href=/%.html>%</a></li>"),
            "<li><a href=/index.html>Home</a></li><li><a href=/blog/index.html>Blog</a></li>"
            "<li><a href=/blog/my_post.html>My post</a></li>");
}

TEST_F(FileListsTest, ValuesWithTheirPosition) {
  global("colors", "red");
  global("other", "blue");
  global("colors", "green");
  // The global named other is skipped, and positions count only kept values, so green is 2, not 3.
  EXPECT_EQ(getfilelist("~colors<p>%: %</p>"), "<p>1: red</p><p>2: green</p>");
  EXPECT_EQ(getfilelist("~colors<li>%s %s</li>"), "<li>1s red</li><li>2s green</li>");
  EXPECT_EQ(getfilelist("~colors<li>%d. %s</li>"), "<li>1. red</li><li>2. green</li>");
  // %% counts as two '%' but holds no placeholder, so neither (position, value) nor (value, value)
  // fits, and the list fails.
  EXPECT_EQ(getfilelist("~colors<%%>"), std::nullopt);
  EXPECT_EQ(getfilelist("~colors<%s>"), "<red><green>");  // one "%": the value alone
}

TEST_F(FileListsTest, ItemFormatByNumberOfPercent) {
  page("site\\index.sd");
  page("site\\about_us.sd");
  struct Case {
    const char* name;
    std::optional<std::string> expected;
  };
  // With no '%', the format, even a bare '<', is dropped and the links are joined with nothing
  // between them.
  const Case cases[] = {
      {"~~<br>", "indexabout_us"},
      {"~~<a href=%>", "<a href=index><a href=about_us>"},
      {"~~<a href=%>%</a>", "<a href=index>Home</a><a href=about_us>About us</a>"},
      {"~~<a href=% id=%>%</a>",
       "<a href=index id=index>Home</a>"
       "<a href=about_us id=about_us>About us</a>"},
      {"~~<%|%|%|%>", "<index|index|index|Home><about_us|about_us|about_us|About us>"},
      {"~~<%|%|%|%|%>", std::nullopt},
      {"~~<li>50%% %</li>", std::nullopt},  // three "%", one placeholder
      {"~~<%%>", std::nullopt},             // two "%", no placeholder
      {"~~<%>%%", std::nullopt},            // three "%", one placeholder
      {"~~<", "indexabout_us"},
      {"~nothing<%%%%%%>", ""},
      {"~7<%|%|%|%|%>", ""},
      {"~##-x<%|%|%|%|%>", ""},
  };
  // An empty list gives empty text even with too many '%', because the count is only checked per
  // item.
  for (const Case& c : cases) EXPECT_EQ(getfilelist(c.name), c.expected) << c.name;
}

TEST_F(FileListsTest, NotAFileList) {
  page("site\\index.sd");
  // Each of these either lacks '<' or does not start with '~'.
  EXPECT_EQ(getfilelist("~~"), std::nullopt);
  EXPECT_EQ(getfilelist("x~<%>"), std::nullopt);
  EXPECT_EQ(getfilelist("<~~<%>"), std::nullopt);
  EXPECT_EQ(getfilelist("~<li>%</li>"), "");  // globals named ""
}

TEST_F(FileListsTest, LinksAndPrompts) {
  struct Case {
    ListKind kind;
    const char* name;
    const char* link;
    const char* prompt;
  };
  // Clones never take an index page's folder, and Index.sd is no index page. The name _draft keeps
  // its leading space, since only the first character is upper-cased, and b-c stays whole because
  // folder prompts are not cut into tokens.
  const Case cases[] = {
      {ListKind::Pages, "site\\index.sd", "index", "Home"},
      {ListKind::Pages, "site\\blog\\index.sd", "blog/index", "Blog"},
      {ListKind::Pages, "site\\my_blog\\index.html", "my_blog/index.html", "My blog"},
      {ListKind::Pages, "site\\a\\b-c\\index.sd", "a/b-c/index", "B-c"},
      {ListKind::Pages, "site\\Index.sd", "Index", "Index"},
      {ListKind::Clones, "site\\shop\\index.sd", "shop/index", "Index"},
      {ListKind::Clones, "site\\index.sd", "index", "Index"},
      {ListKind::Pages, "site\\_draft.sd", "_draft", " draft"},
      {ListKind::Pages, "site\\about-us.sd", "about-us", "About"},
      {ListKind::Pages, "site\\docs\\my.sdk\\x.sd", "docs/myk/x", "X"},
      {ListKind::Pages, "site\\12.5e3x.sd", "12.5e3x", "12.5e3"},
      {ListKind::Pages, "site\\\xe9t\xe9_ici.sd", "\xe9t\xe9_ici", "\xc9t\xe9 ici"},
      {ListKind::Pages, "site\\\xff.sd", "\xff", "\x9f"},
      {ListKind::Values, "a\\b.sd", "a\\b.sd", "a\\b.sd"},
      {ListKind::Values, "", "", ""},
      {ListKind::Pages, "https://h/get?file=site\\news.sd&x=1", "news", "News"},
      {ListKind::Pages, "https://h/get?myfile=site\\n\\index.sd", "n/index", "N"},
  };
  for (const Case& c : cases) {
    std::optional<LinkPrompt> item = striptojustfilename(c.kind, c.name);
    ASSERT_TRUE(item) << c.name;
    EXPECT_EQ(item->link, c.link) << c.name;
    EXPECT_EQ(item->prompt, c.prompt) << c.name;
  }
}

TEST_F(FileListsTest, NamesOutsideTheRootOrWithoutPromptFail) {
  // SITE differs from the root in case, and site lacks the separator. Neither address yields a
  // name under the root, through its file= field or as a whole.
  const char* names[] = {
      "other\\x.sd", "SITE\\x.sd",       "site", "https://h/x.sd", "https://h/?file=other\\x.sd",
      "site\\ ",     "site\\\\index.sd",
  };
  for (const char* name : names)
    EXPECT_EQ(striptojustfilename(ListKind::Pages, name), std::nullopt) << name;
  page("site\\index.sd");
  page("other\\index.sd");
  // site\index.sd formats on its own, yet other\index.sd still turns the result into nothing.
  EXPECT_EQ(getfilelist("~~<%>"), std::nullopt);  // no partial list
}

TEST_F(FileListsTest, PromptPieces) {
  EXPECT_EQ(getlnkprompt(""), "Home");
  EXPECT_EQ(getlnkprompt("a\\b_c\\"), "b c");
  EXPECT_EQ(getlnkprompt("a\\my_page.sd"), "my page");
  EXPECT_EQ(getlnkprompt("  x y"), "x");
  EXPECT_EQ(getlnkprompt(" "), std::nullopt);
  EXPECT_EQ(capitalize(""), std::nullopt);
  EXPECT_EQ(capitalize("\xe0la"), "\xc0la");
  EXPECT_EQ(asperfilenamepath(ListKind::Pages, "index.sd"), "");
  EXPECT_EQ(asperfilenamepath(ListKind::Pages, "a\\b\\index.x"), "a\\b\\");
  EXPECT_EQ(asperfilenamepath(ListKind::Pages, "a\\indexx.sd"), "indexx.sd");
  EXPECT_EQ(asperfilenamepath(ListKind::Clones, "a\\index.sd"), "index.sd");
}

TEST_F(FileListsTest, FormatPerCount) {
  // The count is taken as given, not recounted: count 0 ignores the '%', and count 1 fails when
  // there is no placeholder.
  EXPECT_EQ(formataspercount(1, ListKind::Pages, 0, "l", "P", "ignored %"), "l");
  EXPECT_EQ(formataspercount(1, ListKind::Pages, 1, "l", "P", "[%]"), "[l]");
  EXPECT_EQ(formataspercount(3, ListKind::Pages, 2, "l", "P", "%:%"), "l:P");
  EXPECT_EQ(formataspercount(3, ListKind::Values, 2, "l", "l", "%:%"), "3:l");
  EXPECT_EQ(formataspercount(1, ListKind::Pages, 3, "l", "P", "%|%|%"), "l|l|P");
  EXPECT_EQ(formataspercount(1, ListKind::Pages, 4, "l", "P", "%|%|%|%"), "l|l|l|P");
  EXPECT_EQ(formataspercount(1, ListKind::Pages, 5, "l", "P", "%%%%%"), std::nullopt);
  EXPECT_EQ(formataspercount(1, ListKind::Pages, 1, "l", "P", "no placeholder"), std::nullopt);
  EXPECT_EQ(formattype(ListKind::Clones, "%s-%s", "l", "P", 9), "l-P");
  EXPECT_EQ(formattype(ListKind::Values, "%s-%s", "v", "v", 9), "9s-v");
  // %c fails with (65, v) and again with (v, v), so the entry fails after both tries.
  EXPECT_EQ(formattype(ListKind::Values, "%c", "v", "v", 65), std::nullopt);
}

TEST_F(FileListsTest, ClonesOfOnePageAndByTag) {
  page("site\\index.sd");
  page("site\\news.sd");
  clone(1, "site\\n\\one.sd", {{"tags", "news,"}});
  clone(0, "site\\home2.sd", {{"tags", "news,"}});
  clone(1, "site\\n\\two-b.sd", {{"tags", "sport,"}});
  clone(1, "site\\n\\index.sd", {{"tags", "a-b,"}});
  struct Case {
    const char* name;
    const char* expected;
  };
  // ~1 lists the index-1 clones in stored order, with two-b cut to the token Two. After '#', a
  // second # takes every clone and a number takes one index. The tag matches regardless of case
  // and starts after the first dash; an empty tag takes every clone.
  const Case cases[] = {
      {"~1<%:%>", "<n/one:One><n/two-b:Two><n/index:Index>"},
      {"~0<%>", "<home2>"},
      {"~2<%>", ""},
      {"~##-news<%>", "<n/one><home2>"},
      {"~#1-NEWS<%>", "<n/one>"},
      {"~##-a-b<%>", "<n/index>"},
      {"~##-<%>", "<n/one><home2><n/two-b><n/index>"},
      {"~#x-news<%>", ""},
      {"~#news<%>", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(getfilelist(c.name), c.expected) << c.name;
  // #x-news and #news are no tag lists, so they read globals of those exact names.
  global("#news", "v");
  global("#x-news", "w");
  EXPECT_EQ(getfilelist("~#news<%>"), "<v>");
  EXPECT_EQ(getfilelist("~#x-news<%>"), "<w>");
}

TEST_F(FileListsTest, FindAllKinds) {
  page("site\\a.sd");
  clone(0, "site\\c.sd", {{"tags", "t,"}});
  // This global is never listed, because ~ always selects the pages.
  global("~", "not used");
  global("k", "1");
  struct Case {
    std::string selector;
    ListKind kind;
    Slist items;
  };
  const Case cases[] = {
      {"~", ListKind::Pages, {"site\\a.sd"}},
      {"0", ListKind::Clones, {"site\\c.sd"}},
      {"5", ListKind::Clones, {}},
      {"##-T", ListKind::Clones, {"site\\c.sd"}},
      {"##-none", ListKind::Clones, {}},
      {"k", ListKind::Values, {"1"}},
      {"missing", ListKind::Values, {}},
  };
  for (const Case& c : cases) {
    Slist items;
    ListKind kind = eachf(c.selector, [&items](ListKind, const std::string& item) {
      items.push_back(item);
      return true;
    });
    EXPECT_EQ(kind, c.kind) << c.selector;
    EXPECT_EQ(items, c.items) << c.selector;
  }
  global("v", "x");
  global("v", "y");
  EXPECT_EQ(getfilelist("~v<(%,%)>"), "<(1,x)><(2,y)>");
  EXPECT_EQ(getfilelist("~missing<%%%%%>"), "");
}

TEST_F(FileListsTest, ValueListShowsTheClonesBindingsFirst) {
  global("c", "project");
  // pushfront puts the clone's binding ahead of the project's, and the list keeps that order.
  facts().project.g.pushfront(Global{"c", "clone"});
  EXPECT_EQ(getfilelist("~c<%>"), "<clone><project>");
}

TEST_F(FileListsTest, PathErrorsAreNotSwallowed) {
  page("site\\" + std::string(300, 'a') + "\\b.sd");
  try {
    // The overlong folder raises kPathTooLong. It is not a formatting error, so it leaves
    // getfilelist as an exception instead of an empty result.
    getfilelist("~~<%>");
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), err::kPathTooLong);
  }
}

}  // namespace
}  // namespace qs
