/*
 * Tests dodefaults and insertdefaults: settings read from quernstow.cfg in the working folder,
 * completed by the compiled-in defaults and the two compiled-in handlers. Each test switches to a
 * fresh temporary working folder, so the settings file is only there when a test writes it.
 * expectdefaults checks every default at once, with the output extension as the one setting a
 * test's file changes.
 */
#include "cli/settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/factstore.h"
#include "tests/support/tempfolder.h"

namespace qs {
namespace {

using qs::testing::TempFolder;

/// Runs in a fresh working folder. The cache beside the test program is
/// created and emptied like the program's own.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(t.host(""));
  }
  void TearDown() override { std::filesystem::current_path(saved_); }

  TempFolder t;
  std::filesystem::path saved_;
};

void expectdefaults(const std::string& output) {
  const FactStore& f = facts();
  EXPECT_EQ(f.settings.fragmentfolder.first()->folder, "projs\\");
  EXPECT_EQ(f.settings.buildfolder.first()->folder, "build\\");
  EXPECT_EQ(f.settings.delimiters.first()->open, "[[");
  EXPECT_EQ(f.settings.delimiters.first()->close, "]]");
  EXPECT_EQ(f.settings.mark.first()->begin, "{{range %s }}");
  EXPECT_EQ(f.settings.mark.first()->end, "{{end}}");
  EXPECT_EQ(f.settings.output.first()->extension, output);
  ASSERT_EQ(f.project.handler.size(), 2u);
  EXPECT_EQ(f.project.handler.first()->extension, ".md");
  EXPECT_EQ((++f.project.handler.begin())->extension, ".crl");
  EXPECT_EQ((++f.project.handler.begin())->command, "%curl\\curl.exe -K %s -o %s");
}

TEST_F(Settings, WithoutAFileEverySettingTakesItsDefault) {
  facts().settings.quiet.append({});  // settings of an earlier load are replaced
  EXPECT_TRUE(dodefaults());
  expectdefaults(".html");
  EXPECT_FALSE(facts().settings.quiet.exists());
  EXPECT_FALSE(facts().settings.create.exists());
}

TEST_F(Settings, AFileGivesSomeSettingsAndTheDefaultsTheRest) {
  // A line may end in CR LF, start with blanks and carry text after its record; output .htm
  // replaces the default and quiet is added.
  t.write("quernstow.cfg", "output(\".htm\")\r\n  quiet() trailing text is ignored\n");
  EXPECT_TRUE(dodefaults());
  expectdefaults(".htm");
  EXPECT_TRUE(facts().settings.quiet.exists());
}

TEST_F(Settings, AnUnreadableFileKeepsTheEarlierLinesAndAddsNoDefault) {
  const char* cases[] = {
      "quiet\n\nfragmentfolder(\"p\\\\\")",     // an empty line
      "quiet\noutput(\".a\")\noutput(\".b\")",  // a second output
      "quiet\nnosuchsetting(\"x\")",
      "quiet\n\n",  // an empty last line
  };
  for (const char* c : cases) {
    // Each case begins with quiet, which stays stored though the file fails, while neither the
    // fragment folder default nor any handler is added. Two trailing line breaks make an empty
    // last line, unlike the single one in the test above.
    resetfacts();
    t.write("quernstow.cfg", c);
    EXPECT_FALSE(dodefaults()) << c;
    EXPECT_TRUE(facts().settings.quiet.exists()) << c;
    EXPECT_FALSE(facts().settings.fragmentfolder.exists()) << c;
    EXPECT_TRUE(facts().project.handler.empty()) << c;
  }
}

TEST_F(Settings, GhandlersAreKeptBesideTheCompiledInHandlers) {
  // ghandler records stay in the settings, and the project keeps only the two compiled-in
  // handlers.
  t.write("quernstow.cfg", "ghandler(\".md\",\"other %s %s\")\nghandler(\".rst\",\"r %s %s\")\n");
  EXPECT_TRUE(dodefaults());
  EXPECT_EQ(facts().settings.ghandler.size(), 2u);
  EXPECT_EQ(facts().project.handler.size(), 2u);
}

}  // namespace
}  // namespace qs
