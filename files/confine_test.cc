#include "files/confine.h"

#include <gtest/gtest.h>

#include <string>

#include "files/paths.h"

namespace qs {
namespace {

TEST(IsInnerFolder, OnlyRelativePathsThatStayBelow) {
  for (std::string_view ok : {"site", "site\\", "my site\\sub", ".\\", "a\\.\\b", "a..b", ".x"})
    EXPECT_TRUE(isinnerfolder(ok)) << ok;
  for (std::string_view bad : {"", "..", "..\\", "a\\..\\..", "a/../..", "...", ". .", "C:\\",
                               "C:site", "\\abs", "/abs", "\\\\server\\share", "a:b"})
    EXPECT_FALSE(isinnerfolder(bad)) << bad;
}

TEST(LiesInside, ResolvesDotsBothSeparatorsAndLetterCase) {
  std::string base = "C:\\qs\\build\\site\\";
  struct Case {
    std::string_view path;
    bool inside;
  } cases[] = {
      {"C:\\qs\\build\\site\\index.html", true},
      {"C:\\qs\\build\\site", true},
      {"c:\\QS\\Build\\SITE\\sub\\a.html", true},
      {"C:\\qs\\build\\site\\sub\\..\\a.html", true},
      {"C:\\qs\\build\\site/sub/a.html", true},
      {"C:\\qs\\build\\site\\..\\other\\a.html", false},
      {"C:\\qs\\build\\site/../../x.html", false},
      {"C:\\qs\\build\\site2\\a.html", false},
      {"C:\\qs\\build\\a.html", false},
      {"D:\\qs\\build\\site\\a.html", false},
      {"C:qs\\build\\site\\a.html", false},
      {"\\\\server\\share\\a.html", false},
      {"C:\\qs\\build\\site\\...\\a.html", false},
      {"C:\\qs\\build\\SITE\\x\\..", true},
      {"C:\\qs\\build\\site\\a\\..\\..\\site\\b.html", true},
      {"C:\\qs\\.\\build\\.\\site\\b.html", true},
      {"C:\\..\\qs\\build\\site\\a.html", false},
      {"C:\\qs\\build\\sit", false},
      {"C:\\qs\\build\\site.html", false},
      {"C:\\qs\\build\\sitea\\b.html", false},
      {"C:\\qs\\build", false},
  };
  for (const Case& c : cases) EXPECT_EQ(liesinside(c.path, base), c.inside) << c.path;
  // Relative paths count from the working folder.
  EXPECT_TRUE(liesinside("build\\site\\a.html", workfolder() + "\\build\\site\\"));
  EXPECT_FALSE(liesinside("build\\..\\..\\a.html", workfolder() + "\\build\\"));
  // The folder too may be given with dots, either separator and any case;
  // one that climbs above its drive is nowhere, and so is all inside it.
  EXPECT_TRUE(liesinside("C:\\qs\\build\\site\\a.html", "c:/QS/x/../build/./"));
  EXPECT_FALSE(liesinside("C:\\qs\\a.html", "C:\\..\\"));
  // Letters above 127 compare without regard to case too.
  EXPECT_TRUE(liesinside("C:\\caf\xc9\\a.html", "C:\\caf\xe9\\"));
  EXPECT_FALSE(liesinside("C:\\caf\xc9\\a.html", "C:\\cafe\\"));
}

}  // namespace
}  // namespace qs
