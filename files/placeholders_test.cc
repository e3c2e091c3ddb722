/*
 * Checks the placeholder report's exact output, including with the quiet setting on, and that
 * nothing is printed when there is nothing to report.
 */
#include "files/placeholders.h"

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

TEST(WritePlaceholderInfo, ReportAndNotesEvenWhenQuiet) {
  resetfacts();
  FactStore& f = facts();
  // Quiet is set to show that the banner, paths and note still print.
  f.settings.quiet.append({});
  f.placeholderfile.append("C:\\qs\\projs\\site\\a.sd");
  // A "%s" in a path and a "%" in the note must come out unchanged.
  f.placeholderfile.append("C:\\qs\\projs\\site\\b%s.sd");
  f.project.notes.append({"Remember 100%"});
  ::testing::internal::CaptureStdout();
  writeplaceholderinfo();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "\n*********\nIMPORTANT\n*********\nThe following files were created with "
            "placeholder content.\nPlease modify them as per your requirements and build "
            "again!\n\nC:\\qs\\projs\\site\\a.sd\nC:\\qs\\projs\\site\\b%s.sd\n\nRemember 100%");
  // The report empties the list of placeholder files.
  EXPECT_FALSE(oneplaceholderfile());
}

TEST(WritePlaceholderInfo, NothingWithoutPlaceholdersOrNotes) {
  resetfacts();
  ::testing::internal::CaptureStdout();
  writeplaceholderinfo();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace qs
