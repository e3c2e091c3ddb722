// Untrusted text, end to end: names, fetched fragments, project files and
// sources written as a hostile user would. Nothing they hold runs a program,
// writes outside the program's folders, reads secrets or brings the build
// down; ordinary input is untouched.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/e2e/httpsserver.h"
#include "tests/e2e/site.h"

namespace qs::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNotFound =
    "Either the file does not exist or I could not find the handler for:\n";

/// A text in the project and instruction syntax: quoted, backslashes doubled.
std::string q(std::string_view s) {
  std::string out = "\"";
  for (char c : s) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out + "\"";
}

bool contains(const std::string& out, std::string_view part) {
  return out.find(part) != std::string::npos;
}

/// A path as a child program receives it (see handlers_test.cc).
std::string argpath(const Site& s, std::string_view rel) {
  return emulated() ? s.win(rel) : s.host(rel);
}

bool realpandoc() {
  return hostprogram("/usr/bin/pandoc");
}

/// A project "mysite" with the given records after its root, run from the
/// folder "work" so that names resolve beside the executable. The
/// installation lies two folders deep in the temporary folder, so that a
/// path escaping it by one or two steps (should a fix ever fail) still lands
/// in that folder and never in a shared one.
class Hostile : public ::testing::Test {
 protected:
  void project(std::string_view records) const {
    s.write("work/site.txt", "root(\"mysite\")" + std::string(records));
  }
  RunResult build(std::string_view options = "") const {
    return s.run(std::string(options) + " site.txt", "", "work");
  }
  Site s{"a/b/inst"};
};

// 1. A name holding blanks and options reaches the real pandoc as one
// argument: no Lua filter is loaded, no file is overwritten.
TEST_F(Hostile, ANameCannotSmuggleOptionsIntoTheConverter) {
  if (!realpandoc()) GTEST_SKIP() << "needs /usr/bin/pandoc on the host";
  fs::create_symlink("/usr/bin/pandoc", s.host("pandoc/pandoc.exe"));
  std::string marker = s.host("PWNED");
  s.write("projs/mysite/evil.lua", "io.open(\"" + marker + "\", \"w\"):write(\"x\")\n");
  s.write("projs/mysite/in.txt", "innocent\n");
  project(",file(" + q("mysite\\index.sd") + "),file(" + q("mysite\\next.sd") + ")");
  s.write("projs/mysite/index.sd",
          "see [[i(" + q("mysite\\in.txt -L projs\\mysite\\evil.lua -M z.md") + ")]]");
  s.write("projs/mysite/next.sd", "next");
  RunResult r = build();
  EXPECT_EQ(r.status, 1);  // a page failed
  EXPECT_FALSE(s.exists("PWNED")) << r.out;
  EXPECT_EQ(s.read("projs/mysite/in.txt"), "innocent\n");
  // The echoed command line shows the name quoted as one argument.
  EXPECT_TRUE(contains(r.out, " -t html \"" + s.win("projs/mysite/in.txt") + " -L ")) << r.out;
  EXPECT_EQ(s.read("build/mysite/next.html"), "next");
}

// Keep: no shell stands between the program and its children; ";", "$()",
// backticks and "|" reach the child literally.
TEST_F(Hostile, ShellCharactersReachTheChildLiterally) {
  s.installhelper("pandoc/pandoc.exe");
  std::string name = "mysite\\a;b$(touch PWNED)`touch PWNED2`|c.md";
  project(",file(" + q("mysite\\index.sd") + ")");
  s.write("projs/mysite/index.sd", "[[i(" + q(name) + ")]]");
  build("-q");
  EXPECT_EQ(s.read("pandoc/pandoc.exe.log"),
            "-f markdown_strict-smart+raw_html -t html " + argpath(s, "projs/") + "mysite" +
                (emulated() ? "\\" : "/") + "a;b$(touch PWNED)`touch PWNED2`|c.md -o " +
                argpath(s, "cache/~projs_mysite_a;b$(touch PWNED)`touch PWNED2`_c.md.sd") + "\n");
  EXPECT_FALSE(s.exists("PWNED"));
  EXPECT_FALSE(s.exists("work/PWNED"));
  EXPECT_FALSE(s.exists("work/PWNED2"));
}

// 2. An installation folder holding a blank: the program paths of the
// converter and the HTTP client are quoted, and the right programs run.
TEST(HostileInstall, AFolderWithABlankRunsTheRightPrograms) {
  Site s("my site");
  s.installhelper("pandoc/pandoc.exe");
  s.installhelper("curl/curl.exe");
  s.write("my", "not a program");  // what a cut command line would name
  s.write("site.txt", "root(\"mysite\"),file(" + q("mysite\\index.sd") + ")");
  s.write("projs/mysite/index.sd",
          "[[i(" + q("mysite\\about.md") + ")]]|[[i(\"https://example.invalid/?file=r.sd\")]]");
  s.write("projs/mysite/about.md", "A");
  RunResult r = s.run("site.txt");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(contains(r.out, "\"" + s.win("pandoc/pandoc.exe") + "\" -f ")) << r.out;
  EXPECT_EQ(s.read("build/mysite/index.html"),
            "<div>A</div>\r\n|fetched https://example.invalid/?file=r.sd\r\n");
  EXPECT_EQ(s.read("curl/curl.exe.log"),
            "--silent https://example.invalid/?file=r.sd -o " + argpath(s, "cache/r.sd") + "\n");
}

// 3. The "file=" field of an address names one plain file in the cache.
TEST_F(Hostile, ARemoteNameStaysInsideTheCache) {
  s.installhelper("curl/curl.exe");
  project(",file(" + q("mysite\\index.sd") + ")");
  s.write("projs/mysite/index.sd",
          "[[i(\"https://example.invalid/?file=../x/OUTSIDE.sd\")]]|"
          "[[i(\"https://example.invalid/?file=..\\\\..\\\\y\\\\OUTSIDE.sd\")]]|"
          "[[i(\"https://example.invalid/?file=C:x.sd\")]]");
  RunResult r = build("-q");
  EXPECT_FALSE(s.exists("x/OUTSIDE.sd"));
  EXPECT_FALSE(s.exists("../y/OUTSIDE.sd"));  // still inside the temporary folder
  EXPECT_TRUE(s.exists("cache/.._x_OUTSIDE.sd"));
  EXPECT_TRUE(s.exists("cache/.._.._y_OUTSIDE.sd"));
  EXPECT_TRUE(s.exists("cache/C_x.sd"));
  EXPECT_EQ(s.read("build/mysite/index.html"),
            "fetched https://example.invalid/?file=../x/OUTSIDE.sd\r\n|"
            "fetched https://example.invalid/?file=..\\..\\y\\OUTSIDE.sd\r\n|"
            "fetched https://example.invalid/?file=C:x.sd\r\n");
}

// 4. A root leading out of the folders is refused before any verb or build.
// Only roots that stay inside the test's own temporary folder are tried
// here (the installation lies two folders deep); drives and leading
// separators are covered by the unit cases of isinnerfolder.
TEST_F(Hostile, ARootOutsideTheProjectFoldersIsRefused) {
  s.write("keep.html", "mine");
  s.write("keep.BAK", "mine");
  s.write("projs/keep.html", "mine");
  s.write("projs/keep.sd", "source");
  for (std::string_view root : {"..", "..\\..", "a\\..\\..", "a/../..", "..."}) {
    s.write("work/site.txt", "root(" + q(root) + ")");
    for (std::string_view verb : {"empty ", "clean ", ""}) {
      RunResult r = s.run(std::string(verb) + "site.txt", "", "work");
      EXPECT_TRUE(contains(r.out,
                           "Root folder of the project must be a folder inside the "
                           "project folders: " +
                               std::string(root) + "\n"))
          << verb << root << "\n"
          << r.out;
    }
  }
  EXPECT_EQ(s.read("keep.html"), "mine");
  EXPECT_EQ(s.read("keep.BAK"), "mine");
  EXPECT_EQ(s.read("projs/keep.html"), "mine");
  EXPECT_FALSE(s.exists("projs/keep.html.BAK"));
  EXPECT_FALSE(s.exists("keep.BAK.html"));
  EXPECT_FALSE(s.exists("projs/keep.BAK"));
}

// 4. Pages and placeholders stay inside the project's own folders.
TEST_F(Hostile, PagesAndPlaceholdersStayInTheirFolders) {
  s.write("out.sd", "outside source");
  project(",file(" + q("mysite\\index.sd") + "),file(" + q("mysite\\..\\..\\out.sd") +
          "),file(\"https://example.invalid/?file=..\\\\..\\\\remote.sd\")");
  s.write("projs/mysite/index.sd",
          "[[i(" + q("..\\a\\PLACED.sd") + ")]][[i(" + q("mysite\\inc\\ok.sd") + ")]]");
  RunResult r = build("-r");
  EXPECT_EQ(r.status, 1);  // a page failed
  EXPECT_FALSE(s.exists("a/PLACED.sd"));
  EXPECT_FALSE(s.exists("out.html"));
  EXPECT_TRUE(contains(r.out, "Not saved: " + s.win("build/mysite/../../out.html") +
                                  " lies outside the build folder of the project\n"))
      << r.out;
  EXPECT_TRUE(s.exists("projs/mysite/inc/ok.sd"));  // a placeholder inside is made
  EXPECT_TRUE(s.exists("build/mysite/index.html"));
}

// 5. A converter writes into the cache: a hand-written ".sd" beside the
// source stays, and the unlisted-file walk never meets the output.
TEST_F(Hostile, AConverterNeverReplacesAHandWrittenSource) {
  bool real = realpandoc();
  if (real)
    fs::create_symlink("/usr/bin/pandoc", s.host("pandoc/pandoc.exe"));
  else
    s.installhelper("pandoc/pandoc.exe");
  project(",file(" + q("mysite\\index.sd") + "),file(" + q("mysite\\markdown.md") + ")");
  s.write("projs/mysite/index.sd", "[[i(" + q("mysite\\about.md") + ")]]");
  s.write("projs/mysite/about.md", "About\n");
  s.write("projs/mysite/about.sd", "hand-written");
  s.write("projs/mysite/markdown.md", "M\n");
  RunResult r = build();
  EXPECT_EQ(s.read("projs/mysite/about.sd"), "hand-written");
  EXPECT_FALSE(s.exists("projs/mysite/markdown.sd"));
  EXPECT_TRUE(contains(r.out, s.win("projs/mysite/about.md") + " -o " +
                                  s.win("cache/~projs_mysite_about.md.sd") + "\n"))
      << r.out;
  EXPECT_FALSE(contains(r.out, "markdown.html \n")) << r.out;  // no "Unlisted:" for it
  EXPECT_EQ(s.read("build/mysite/index.html"),
            real ? "<p>About</p>\r\n" : "<div>About\r\n</div>\r\n");
}

// 6. Fetched text sees no environment and no file outside the fragment
// folder; a local page keeps both.
TEST_F(Hostile, FetchedTextReadsNoSecrets) {
  setenv("QS_E2E_SECRET", "s3cret", 1);
  s.installhelper("curl/curl.exe");
  s.write("secret.txt", "local file");
  s.write("projs/mysite/shared.txt", "shared");
  s.write("curl/curl.exe.reply", "[[v(\"QS_E2E_SECRET\")]]|[[i(" + q(s.win("secret.txt")) +
                                     ")]]|[[i(" + q("..\\secret.txt") + ")]]|[[i(" +
                                     q("mysite\\shared.txt") + ")]]");
  project(",file(" + q("mysite\\index.sd") + ")");
  s.write("projs/mysite/index.sd",
          "[[v(\"QS_E2E_SECRET\")]]:[[i(\"https://example.invalid/?file=f.sd\")]]");
  RunResult r = build();
  unsetenv("QS_E2E_SECRET");
  std::string page = s.read("build/mysite/index.html");
  EXPECT_TRUE(page.starts_with("s3cret:")) << page;
  EXPECT_EQ(page.find("s3cret", 1), std::string::npos) << page;
  EXPECT_FALSE(contains(page, "local file")) << page;
  EXPECT_TRUE(contains(page, "shared")) << page;
  EXPECT_TRUE(contains(r.out, std::string(kNotFound) + s.win("secret.txt") + "\n\n")) << r.out;
}

// 7. The byte 0 in a project file, a settings file or a source.
TEST_F(Hostile, AZeroByteIsRefusedNamingTheFile) {
  s.write("work/site.txt", std::string("root(\"my\0site\"),file(\"x.sd\")", 29));
  RunResult r = build();
  EXPECT_TRUE(contains(r.out, "The project file holds a zero byte and cannot be read: " +
                                  s.win("work/site.txt") + "\n"))
      << r.out;
  EXPECT_FALSE(s.exists("build/my"));

  project(",file(" + q("mysite\\index.sd") + "),file(" + q("mysite\\next.sd") + ")");
  s.write("projs/mysite/index.sd", std::string("a\0b", 3));
  s.write("projs/mysite/next.sd", "next");
  r = build();
  EXPECT_TRUE(contains(r.out, "Error: The file holds a zero byte, which no text may hold"))
      << r.out;
  EXPECT_TRUE(contains(r.out, "Could not process: mysite\\index.sd\n")) << r.out;
  EXPECT_FALSE(s.exists("build/mysite/index.html"));
  EXPECT_EQ(s.read("build/mysite/next.html"), "next");

  s.write("work/quernstow.cfg", std::string("output(\".h\0tml\")", 16));
  r = build();
  EXPECT_TRUE(contains(r.out,
                       "The settings file holds a zero byte and cannot be read: "
                       "quernstow.cfg\n"))
      << r.out;
}

// 8. A chain of 20,000 nested includes gets one report; the run goes on.
TEST_F(Hostile, DeepNestingIsReportedAndTheRunGoesOn) {
  // Outputs newer than the chain keep the unlisted-file walk from building
  // every link of it as a page of its own.
  constexpr int kChain = 20000;
  for (int i = 0; i <= kChain; ++i) {
    std::string link = "c" + std::to_string(i);
    s.write("projs/mysite/" + link + ".sd",
            i < kChain ? "<[[i(\"mysite\\\\c" + std::to_string(i + 1) + ".sd\")]]" : "end");
    s.touch("projs/mysite/" + link + ".sd", -100);
    s.write("build/mysite/" + link + ".html", "old");
  }
  project(",file(" + q("mysite\\c0.sd") + "),file(" + q("mysite\\next.sd") + ")");
  s.write("projs/mysite/next.sd", "next");
  RunResult r = build();
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(contains(r.out,
                       "Nesting too deep: mysite\\c201.sd would be included more than "
                       "200 levels deep\n"))
      << r.out.substr(0, 2000);
  EXPECT_TRUE(s.read("build/mysite/c0.html").starts_with("<<<"));
  EXPECT_EQ(s.read("build/mysite/next.html"), "next");
}

// 9. A small page asking for gigabytes fails alone, with a report.
TEST_F(Hostile, APageOverItsSizeLimitFailsAlone) {
  std::string page;
  for (int i = 0; i < 200; ++i) page += "[[v(\"~x<%16000000s>\")]]";
  project(",g(\"x\",\"a\"),file(" + q("mysite\\big.sd") + "),file(" + q("mysite\\next.sd") + ")");
  s.write("projs/mysite/big.sd", page);
  s.write("projs/mysite/next.sd", "next");
  RunResult r = build();
  EXPECT_EQ(r.status, 1);  // a page failed
  EXPECT_TRUE(contains(r.out, "Error: The page text is longer than its limit of 32 MiB")) << r.out;
  EXPECT_TRUE(contains(r.out, "Could not process: mysite\\big.sd\n")) << r.out;
  EXPECT_FALSE(s.exists("build/mysite/big.html"));
  EXPECT_EQ(s.read("build/mysite/next.html"), "next");
}

// 10. Only regular files are read as sources.
TEST_F(Hostile, SpecialFilesAreNotRead) {
  if (emulated()) GTEST_SKIP() << "FIFOs and devices are POSIX files";
  fs::create_directories(s.host("projs/mysite"));
  ASSERT_EQ(mkfifo(s.host("projs/mysite/fifo.sd").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", s.host("projs/mysite/zero.sd"));
  project(",file(" + q("mysite\\fifo.sd") + "),file(" + q("mysite\\zero.sd") + "),file(" +
          q("mysite\\next.sd") + ")");
  s.write("projs/mysite/next.sd", "next");
  RunResult r = s.run("site.txt", "", "work", 20);
  EXPECT_EQ(r.status, 1);  // a page failed
  EXPECT_TRUE(contains(r.out, "Error: Access is denied (reading ")) << r.out;
  EXPECT_TRUE(contains(r.out, "Could not process: mysite\\fifo.sd\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "Could not process: mysite\\zero.sd\n")) << r.out;
  EXPECT_EQ(s.read("build/mysite/next.html"), "next");
}

// 11. An unlisted source never replaces a page this run wrote.
TEST_F(Hostile, TwoSourcesForOnePageAreReported) {
  project(",file(" + q("mysite\\index.sd") + ")");
  s.write("projs/mysite/index.sd", "listed");
  s.write("projs/mysite/index.txt", "unlisted");
  // Newer than the page the run writes, whichever second the run ends in:
  // the walk reports it only when the page is not newer than it.
  s.touch("projs/mysite/index.txt", 60);
  RunResult r = build();
  EXPECT_EQ(s.read("build/mysite/index.html"), "listed");
  EXPECT_FALSE(s.exists("build/mysite/index.BAK"));
  EXPECT_TRUE(contains(
      r.out,
      "Not saved: " + s.win("build/mysite/index.html") +
          " from mysite\\index.txt would replace the page built from mysite\\index.sd in this "
          "run\n"))
      << r.out;
}

// 12. A name too long to resolve is missing; the build goes on.
TEST_F(Hostile, ANameTooLongIsMissing) {
  std::string longname = "mysite\\" + std::string(300, 'n') + ".sd";
  project(",file(" + q("mysite\\index.sd") + "),file(" + q("mysite\\next.sd") + "),file(" +
          q(longname) + ")");
  s.write("projs/mysite/index.sd", "a[[i(" + q(longname) + ")]]b");
  s.write("projs/mysite/next.sd", "next");
  RunResult r = build();
  EXPECT_EQ(r.status, 1);  // a page failed
  EXPECT_FALSE(contains(r.out, "PROGRAM ERROR")) << r.out;
  EXPECT_TRUE(contains(r.out, std::string(kNotFound) + longname + "\n\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "Could not process: " + longname + "\n")) << r.out;
  EXPECT_TRUE(s.exists("build/mysite/index.html"));
  EXPECT_EQ(s.read("build/mysite/next.html"), "next");
}

// 13. A name no Windows file can have is simply not found, on both hosts.
TEST_F(Hostile, ForbiddenCharactersMeanNotFound) {
  s.write("projs/mysite/real.sd", "R");
  for (std::string_view bad :
       {"a<b.sd", "a>b.sd", "a|b.sd", "a\"b.sd", "a?b.sd", "*.sd", "a:b.sd", "a\nb.sd"}) {
    std::string name = "mysite\\" + std::string(bad);
    project(",file(" + q("mysite\\index.sd") + ")");
    std::string quoted = q(name);
    for (size_t p = 0; (p = quoted.find('\n', p)) != std::string::npos;)
      quoted.replace(p, 1, "\\n");
    for (size_t p = 1; (p = quoted.find('"', p)) != quoted.size() - 1;)
      quoted.replace(p, 1, "\\\""), p += 2;
    s.write("projs/mysite/index.sd", "[[i(" + quoted + ")]]");
    RunResult r = build();
    EXPECT_TRUE(contains(r.out, "Error: The system cannot find the file specified")) << r.out;
    EXPECT_TRUE(contains(r.out, std::string(kNotFound) + s.win("projs/") + name + "\n\n")) << r.out;
    EXPECT_FALSE(contains(r.out, "Error 7")) << r.out;
  }
}

}  // namespace
}  // namespace qs::e2e
