/*
 * Tests how project files reach the fact store: the grammar through parseprojectstring, name
 * resolution and the currproj record through fetchorpullinproj and pullinproj, then checkroot and
 * removequiet. Every test runs with the working folder switched to a fresh temporary folder whose
 * construction empties the store, so relative names resolve there and no records leak between
 * tests.
 */
#include "cli/project.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cli/settings.h"
#include "foundation/error.h"
#include "foundation/factstore.h"
#include "tests/support/tempfolder.h"

namespace qs {
namespace {

using qs::testing::TempFolder;

class Project : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(t.host(""));
  }
  void TearDown() override { std::filesystem::current_path(saved_); }

  TempFolder t;  // resets the fact store
  std::filesystem::path saved_;
};

// Page names of the file records in store order.
std::vector<std::string> pages() {
  std::vector<std::string> p;
  for (const File& f : facts().project.file) p.push_back(f.page);
  return p;
}

TEST_F(Project, RecordsSpreadOverLinesWithCrLfLoad) {
  // The doubled backslash in the file text is an escape, so the stored page holds a single one:
  // mysite\index.sd.
  t.write("site.txt", "root(\"mysite\"),\r\nfile(\"mysite\\\\index.sd\")\r\n");
  EXPECT_TRUE(fetchorpullinproj("site.txt"));
  EXPECT_EQ(facts().currproj.get(), t.win("site.txt"));
  ASSERT_TRUE(facts().project.root.exists());
  EXPECT_EQ(facts().project.root.first()->folder, "mysite");
  EXPECT_EQ(pages(), std::vector<std::string>{"mysite\\index.sd"});
}

TEST_F(Project, TextsJoinAcrossLinesAndEscapesGiveLineBreaks) {
  // The real line break after first is dropped, while the escape \n before third becomes a line
  // break, giving firstsecond, a line break, then third.
  EXPECT_TRUE(parseprojectstring("notes(\"first\nsecond\\nthird\"),\ng(\"a\",\"1\")"));
  EXPECT_EQ(facts().project.notes.first()->text, "firstsecond\nthird");
  EXPECT_EQ(facts().project.g.first()->value, "1");
}

TEST_F(Project, AnEmptyFileIsAProjectWithoutRecords) {
  EXPECT_TRUE(parseprojectstring(""));
  EXPECT_TRUE(parseprojectstring("\n\n"));
  EXPECT_FALSE(facts().project.root.exists());
}

TEST_F(Project, AnUnreadableProjectStoresNothing) {
  const char* cases[] = {
      "root(\"a\"),file(\"x.sd\"),",           // comma after the last record
      "root(\"a\"),\n\tfile(\"x.sd\")",        // a tab for indentation
      "root(\"a\"),file(\"x.sd)",              // unterminated text
      "root(\"a\"),page(\"x.sd\")",            // no such record
      "root(\"a\"),clone(\"0\",\"c.sd\",[])",  // wrong field type
      "root(\"a\") file(\"x.sd\")",            // no comma
      "root (\"a\")",                          // blank before the parenthesis
  };
  for (const char* c : cases) {
    // The store is emptied per case, and each case has a root before its fault, so an empty store
    // shows that nothing read before the fault was kept.
    resetfacts();
    EXPECT_FALSE(parseprojectstring(c)) << c;
    EXPECT_FALSE(facts().project.root.exists()) << c;
    EXPECT_TRUE(facts().project.file.empty()) << c;
  }
}

TEST_F(Project, IntegerFieldsTakeSignsAndOtherBases) {
  // 0x10 reads as 16 and 0o7 as 7.
  EXPECT_TRUE(
      parseprojectstring("tags(-1,\"a\"),tags(0x10,\"b\"),clone(0o7,\"c.sd\",[g(\"k\",\"v\")])"));
  EXPECT_EQ(facts().project.tags.first()->index, -1);
  EXPECT_EQ((++facts().project.tags.begin())->index, 16);
  EXPECT_EQ(facts().project.clone.first()->index, 7);
  EXPECT_EQ(facts().project.clone.first()->bindings.at(0).value, "v");
}

TEST_F(Project, ASecondRootRaisesAfterTheRecordsBeforeIt) {
  // Unlike the unreadable cases, a second root throws while records are being appended: root a and
  // x.sd before it stay, and y.sd after it is never stored.
  try {
    parseprojectstring("root(\"a\"),file(\"x.sd\"),root(\"b\"),file(\"y.sd\")");
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), err::kSecondRecord);
  }
  EXPECT_EQ(facts().project.root.first()->folder, "a");
  EXPECT_EQ(pages(), std::vector<std::string>{"x.sd"});
  EXPECT_THROW(parseprojectstring("notes(\"1\"),notes(\"2\")"), RuntimeError);
}

TEST_F(Project, ProjectHandlersFollowTheCompiledInOnes) {
  // Project handlers are appended after the compiled-in .md and .crl, so .md appears twice and the
  // first record keeps the compiled-in command.
  insertdefaults();
  EXPECT_TRUE(parseprojectstring("handler(\".md\",\"mine %s %s\"),handler(\".rst\",\"r %s %s\")"));
  std::vector<std::string> order;
  for (const Handler& h : facts().project.handler) order.push_back(h.extension);
  EXPECT_EQ(order, (std::vector<std::string>{".md", ".crl", ".md", ".rst"}));
  EXPECT_EQ(facts().project.handler.first()->command,
            "%spandoc\\pandoc.exe -f markdown_strict-smart+raw_html -t html %s -o %s");
}

TEST_F(Project, AMissingFileLeavesCurrprojAlone) {
  facts().currproj.set("before");
  // A name that finds no file leaves currproj unchanged.
  EXPECT_FALSE(fetchorpullinproj("missing.txt"));
  EXPECT_FALSE(fetchorpullinproj(""));  // the working folder itself is no project
  EXPECT_EQ(facts().currproj.get(), "before");
}

TEST_F(Project, AFoundButUnreadableFileKeepsItsPath) {
  t.write("bad.txt", "root(\"a\"),");
  // currproj is set once the file is found, before its text fails to parse.
  EXPECT_FALSE(fetchorpullinproj("bad.txt"));
  EXPECT_EQ(facts().currproj.get(), t.win("bad.txt"));
}

TEST_F(Project, AnAbsoluteNameStandsForItself) {
  t.write("sub/p.txt", "root(\"a\")");
  EXPECT_TRUE(fetchorpullinproj(t.win("sub/p.txt")));
  EXPECT_EQ(facts().currproj.get(), t.win("sub/p.txt"));
}

TEST_F(Project, PullinprojDropsQuotes) {
  t.write("q.txt", "root(\"a\")");
  EXPECT_TRUE(pullinproj("\"" + t.win("q.txt") + "\""));
  EXPECT_TRUE(facts().project.root.exists());
}

TEST_F(Project, ARemoteProjectFailsQuietlyWithoutTheClient) {
  facts().settings.quiet.append({});
  ::testing::internal::CaptureStdout();
  // With quiet set, the failed fetch prints nothing.
  EXPECT_FALSE(fetchorpullinproj("https://example.invalid/p.txt"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(facts().settings.quiet.exists());  // quiet goes only after a load
}

TEST_F(Project, CheckrootCompletesTheRoot) {
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(checkroot());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Root folder of the project was not specified in the project file!\n");
  facts().project.root.append({"mysite"});
  EXPECT_TRUE(checkroot());
  EXPECT_EQ(facts().project.root.first()->folder, "mysite\\");
  EXPECT_TRUE(checkroot());
  EXPECT_EQ(facts().project.root.first()->folder, "mysite\\");
}

TEST_F(Project, TheRootMessageIgnoresQuiet) {
  facts().settings.quiet.append({});
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(checkroot());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Root folder of the project was not specified in the project file!\n");
}

TEST_F(Project, RemovequietSucceedsEitherWay) {
  // Without a quiet record this must do nothing and not fail.
  removequiet();
  facts().settings.quiet.append({});
  removequiet();
  EXPECT_FALSE(facts().settings.quiet.exists());
}

}  // namespace
}  // namespace qs
