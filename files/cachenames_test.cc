/*
 * Checks that a remote source's cache name is one plain file name inside the cache folder, and
 * that a converter's output name is built from the source path below the executable's folder.
 */
#include "files/cachenames.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "files/disk.h"
#include "files/paths.h"
#include "foundation/error.h"
#include "foundation/factstore.h"
#include "tests/support/tempfolder.h"

namespace qs {
namespace {

using testing::TempFolder;

TEST(CacheFileName, FlattensFoldersAndDropsInnerExtensions) {
  EXPECT_EQ(cachefilename("docs\\intro", ".sd"), "cache\\docs_intro.sd");
  // The given extension replaces the base's own: "a.b" with ".sd" gives "a.sd".
  EXPECT_EQ(cachefilename("a.b", ".sd"), "cache\\a.sd");
  EXPECT_EQ(cachefilename("x", ".txt"), "cache\\x.txt");
}

TEST(CacheFileName, IsOnePlainNameInsideTheCache) {
  struct Case {
    std::string_view base, ext;
    std::optional<std::string> name;
  } cases[] = {
      {"../../../../x/OUTSIDE", ".sd", "cache\\.._.._.._.._x_OUTSIDE.sd"},
      {"..\\..\\x", ".sd", "cache\\.._.._x.sd"},
      {"C:\\x\\y", ".sd", "cache\\C__x_y.sd"},
      {"a\nb\tc", ".sd", "cache\\a_b_c.sd"},
      {"<a>|\"?*", ".txt", "cache\\_a_____.txt"},
      {"~conv", ".sd", "cache\\_conv.sd"},  // "~" is the converters' own
      {"..", "", std::nullopt},
      {". .", "", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(cachefilename(c.base, c.ext), c.name) << c.base;
}

TEST(ConvertedFileName, APlainNameInTheCacheFromTheSourcesPath) {
  std::string exe = exefolder();
  EXPECT_EQ(convertedfilename(exe + "projs\\site\\about.md"),
            exe + "cache\\~projs_site_about.md.sd");
  // A source outside the executable's folder keeps its drive, made "C__", and its blank.
  EXPECT_EQ(convertedfilename("C:\\elsewhere\\a b.md"), exe + "cache\\~C__elsewhere_a b.md.sd");
}

}  // namespace
}  // namespace qs
