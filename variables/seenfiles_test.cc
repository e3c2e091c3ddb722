/*
 * Checks that the newest source with an exactly matching extension wins, compared case-sensitively
 * and on the file name only.
 */
#include "variables/seenfiles.h"

#include <gtest/gtest.h>

#include "foundation/factstore.h"

namespace qs {
namespace {

TEST(SeenFiles, NewestWithExactlyThatExtension) {
  IndexedTexts seen;
  EXPECT_EQ(getlastseenfilewithextension(seen, ".md"), std::nullopt);
  seen.pushfront("C:\\s\\old.md");
  seen.pushfront("C:\\s\\page.sd");
  seen.pushfront("C:\\s\\notes.md");
  seen.pushfront("C:\\s\\NOTES.MD");
  // The folder "s.md" gives no extension to the file "plain", so this entry matches only an empty
  // extension.
  seen.pushfront("C:\\s.md\\plain");
  std::optional<SeenFile> md = getlastseenfilewithextension(seen, ".md");
  ASSERT_TRUE(md);
  EXPECT_EQ(md->file, "C:\\s\\notes.md");
  EXPECT_EQ(md->base, "notes");
  EXPECT_EQ(getlastseenfilewithextension(seen, ".MD")->base, "NOTES");
  EXPECT_EQ(getlastseenfilewithextension(seen, "")->file, "C:\\s.md\\plain");
  EXPECT_EQ(getlastseenfilewithextension(seen, ".txt"), std::nullopt);
}

}  // namespace
}  // namespace qs
