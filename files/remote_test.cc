/*
 * Checks the URL field helpers, the split of remote and local names, which files chkdeletefile
 * keeps, and the paths of getcurlstr that need no HTTP client.
 */
#include "files/remote.h"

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

struct FieldCase {
  std::string text, key, sep;
  std::optional<std::string> field;
};

TEST(ParseFieldFromUrl, TakesTheTextAfterTheFirstKeyUpToTheSeparator) {
  // The key is matched anywhere, even inside a longer key, case-sensitively, and the field is
  // taken without any decoding; with no separator the field runs to the end.
  const FieldCase cases[] = {
      {"https://h/x?file=a.sd&b=1", "file=", "&", "a.sd"},
      {"https://h/x?file=blog\\post.sd", "file=", "&", "blog\\post.sd"},  // no separator
      {"https://h/x?myfile=m.sd&file=f.sd", "file=", "&", "m.sd"},        // inside a longer key
      {"https://h/x?file=&a", "file=", "&", ""},
      {"https://h/x?file=a%20b+c.sd", "file=", "&", "a%20b+c.sd"},  // no decoding
      {"https://h/x?FILE=a.sd", "file=", "&", std::nullopt},        // case counts
      {"https://h/x", "file=", "&", std::nullopt},
      {"a;b;c", ";", ";", "b"},
  };
  for (const FieldCase& c : cases)
    EXPECT_EQ(parsefieldfromurl(c.text, c.key, c.sep), c.field) << c.text;
}

TEST(GetSearchString, GivesTheFrontOrTheWholeText) {
  EXPECT_EQ(getsearchstring("a.sd&b=1&c", "&"), "a.sd");
  EXPECT_EQ(getsearchstring("a.sd", "&"), "a.sd");
  // A separator at the very start gives an empty front.
  EXPECT_EQ(getsearchstring("&x", "&"), "");
}

TEST(FileNameExtFileOrUrl, RemoteNamesUseTheirFileField) {
  // Base and extension come from the text between "file=" and "&".
  FileOrUrl r = filenameext_file_or_url("https://h/get?file=docs\\intro.sd&v=2");
  EXPECT_TRUE(r.remote);
  EXPECT_EQ(r.base, "docs\\intro");
  EXPECT_EQ(r.ext, ".sd");

  // Without "file=" a remote name counts as a local path.
  FileOrUrl noField = filenameext_file_or_url("https://h/page.html");
  EXPECT_FALSE(noField.remote);
  EXPECT_EQ(noField.ext, ".html");

  FileOrUrl local = filenameext_file_or_url("C:\\qs\\projs\\site\\about.md");
  EXPECT_FALSE(local.remote);
  EXPECT_EQ(local.base, "C:\\qs\\projs\\site\\about");
  EXPECT_EQ(local.ext, ".md");

  // "http://" is not remote.
  EXPECT_FALSE(filenameext_file_or_url("http://h/x?file=a.sd").remote);
}

TEST(ChkDeleteFile, KeepsCacheFilesOnly) {
  TempFolder t;
  t.write("cache/a.sd", "x");
  t.write("Cache/b.sd", "x");
  t.write("tmp123", "x");
  chkdeletefile(t.win("cache/a.sd"));
  chkdeletefile(t.win("Cache/b.sd"));  // "\Cache\" does not count
  chkdeletefile(t.win("tmp123"));
  chkdeletefile(t.win("missing"));  // no error
  // Only the file under the lowercase cache folder survives.
  EXPECT_TRUE(t.exists("cache/a.sd"));
  EXPECT_FALSE(t.exists("Cache/b.sd"));
  EXPECT_FALSE(t.exists("tmp123"));
}

TEST(GetCurlStr, AnExistingTargetIsServedWithoutAClient) {
  FolderWalk walk;
  TempFolder t;
  t.write("cache/page.sd", "cached\r\ntext");
  t.write("cache/empty.sd", "");
  // An existing target is read as it is, line ends reduced to "\n", and an empty target gives
  // empty text rather than nothing, since the emptiness test applies only after a fetch.
  EXPECT_EQ(getcurlstr(walk, "https://h/?file=page.sd", t.win("cache/page.sd")), "cached\ntext");
  EXPECT_EQ(getcurlstr(walk, "https://h/?file=empty.sd", t.win("cache/empty.sd")), "");
}

TEST(GetCurlStr, FailsQuietlyWithoutHttpsOrWithoutTheClient) {
  FolderWalk walk;
  TempFolder t;
  // With a client beside the test program the https case would try a real fetch, so the test is
  // skipped.
  if (fileexists(exefolder() + "curl\\curl.exe"))
    GTEST_SKIP() << "an HTTP client lies beside the test program";
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(getcurlstr(walk, "https://h/?file=a.sd", t.win("cache/a.sd")), std::nullopt);
  EXPECT_EQ(getcurlstr(walk, "http://h/?file=a.sd", t.win("cache/a.sd")), std::nullopt);
  // Neither case prints anything or leaves a file behind.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(t.exists("cache/a.sd"));
}

}  // namespace
}  // namespace qs
