#include "files/handlers.h"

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

TEST(FormatHandler, TemplatesWithAndWithoutTheExecutableFolder) {
  EXPECT_EQ(
      formathandler("%spandoc\\pandoc.exe -f markdown_strict-smart+raw_html -t html %s -o %s",
                    "C:\\qs\\", "C:\\qs\\projs\\site\\about.md", "C:\\qs\\projs\\site\\about.sd"),
      "C:\\qs\\pandoc\\pandoc.exe -f markdown_strict-smart+raw_html -t html "
      "C:\\qs\\projs\\site\\about.md -o C:\\qs\\projs\\site\\about.sd");
  // "%c" takes no text value: the "c" stays and the folder goes before it.
  EXPECT_EQ(formathandler("%curl\\curl.exe -K %s -o %s", "C:\\qs\\", "S.crl", "S.sd"),
            "C:\\qs\\curl\\curl.exe -K S.crl -o S.sd");
  EXPECT_EQ(formathandler("mytool %s %s", "C:\\qs\\", "in.x", "in.sd"), "mytool in.x in.sd");
  // Too few placeholders for the source and the output: the handler fails.
  EXPECT_EQ(formathandler("mytool %s", "C:\\qs\\", "in.x", "in.sd"), std::nullopt);
  EXPECT_EQ(formathandler("mytool", "C:\\qs\\", "in.x", "in.sd"), std::nullopt);
  // Too many placeholders is no error: the rest of the template is dropped.
  EXPECT_EQ(formathandler("t %s %s %s end", "C:\\qs\\", "a", "b"), "t a b ");
}

TEST(FormatHandler, EveryPathIsOneArgumentAndTheProgramPathToo) {
  // A name with blanks cannot smuggle options in; a folder with a blank
  // keeps the program path whole.
  EXPECT_EQ(formathandler("mytool %s %s", "C:\\qs\\", "C:\\s\\in.txt -L evil.lua -M z.md", "o.sd"),
            "mytool \"C:\\s\\in.txt -L evil.lua -M z.md\" o.sd");
  EXPECT_EQ(formathandler("%spandoc\\pandoc.exe -t html %s -o %s", "C:\\my site\\",
                          "C:\\my site\\projs\\a.md", "C:\\my site\\cache\\~a.sd"),
            "\"C:\\my site\\pandoc\\pandoc.exe\" -t html \"C:\\my site\\projs\\a.md\" -o "
            "\"C:\\my site\\cache\\~a.sd\"");
  EXPECT_EQ(formathandler("%curl\\curl.exe -K %s -o %s", "C:\\my site\\", "S.crl", "S.sd"),
            "\"C:\\my site\\curl\\curl.exe\" -K S.crl -o S.sd");
  // What no quoting makes safe is refused.
  EXPECT_EQ(formathandler("mytool %s %s", "C:\\qs\\", "-Lx.md", "o.sd"), std::nullopt);
  EXPECT_EQ(formathandler("mytool %s %s", "C:\\qs\\", "a\nb.md", "o.sd"), std::nullopt);
}

TEST(FormatHandler, ExecutableFolderTemplateErrorsAreNotCaught) {
  try {
    formathandler("%stool", "C:\\qs\\", "in.x", "in.sd");
    FAIL() << "no error raised";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), err::kFormatSurplus);
  }
}

TEST(GetHandler, ProjectRecordsFirstThenSettingsExactExtension) {
  resetfacts();
  FactStore& f = facts();
  f.project.handler.append({".md", "first"});
  f.project.handler.append({".md", "second"});
  f.project.handler.append({".rst", "project rst"});
  f.settings.ghandler.append({".md", "setting md"});
  f.settings.ghandler.append({".rst", "setting rst"});
  f.settings.ghandler.append({".adoc", "setting adoc"});
  EXPECT_EQ(gethandler(".md"), "first");
  EXPECT_EQ(gethandler(".rst"), "project rst");
  EXPECT_EQ(gethandler(".adoc"), "setting adoc");
  EXPECT_EQ(gethandler(".MD"), std::nullopt);
  EXPECT_EQ(gethandler(".tex"), std::nullopt);
}

TEST(IsNonHandlerExtension, ExactlyThePlainKinds) {
  for (const char* e : {".SD", ".TXT", ".HTML"}) EXPECT_TRUE(isnonhandlerextension(e)) << e;
  for (const char* e : {".sd", ".HTM", ".MD", "", "SD", ".SDX"})
    EXPECT_FALSE(isnonhandlerextension(e)) << e;
}

}  // namespace
}  // namespace qs
