// Whole runs of the program in this process with a fault-injecting host in
// place: for each host call N of a run and for each of disk full, access
// denied and path not found, the run is repeated with call N failing. After
// every such run no source is changed or lost, every page holds its last
// good version as the page or its ".BAK", every "Saved:" line names a page
// written whole, a failure is reported with the path it happened on and a
// non-zero exit status, and a following run without faults leaves every page
// right.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/driver.h"
#include "files/buildlock.h"
#include "foundation/factstore.h"
#include "platform/faulthost.h"
#include "tests/support/tempfolder.h"

namespace qs {
namespace {

namespace fs = std::filesystem;
using platform::FaultHost;

/// Every file of the site that a run may read or change, by its path
/// relative to the site ("build/site/index.html"); nothing for a folder.
using Snapshot = std::map<std::string, std::string>;

constexpr const char* kTrees[] = {"projs", "build", "cache"};

/// The warning for a fragment that cannot be had.
constexpr std::string_view kUnavailable =
    "Either the file does not exist or I could not find the handler for:";

struct Outcome {
  int status;
  std::string out;
};

/// True when the run said that something did not work: a failure, or a
/// fragment it could not have.
bool reported(const Outcome& o) {
  return o.status != 0 || o.out.find(kUnavailable) != std::string::npos;
}

struct Fault {
  int winerror;
  const char* name;
};
constexpr Fault kFaults[] = {
    {platform::kDiskFull, "disk full"},
    {platform::kAccessDenied, "access denied"},
    {platform::kPathNotFound, "path not found"},
};

std::string readbytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool ispage(const std::string& rel) {
  return rel.starts_with("build/") && rel.ends_with(".html");
}

bool issource(const std::string& rel) {
  return rel.starts_with("projs/") || rel == "site.txt";
}

std::string bakof(const std::string& page) {
  return page.substr(0, page.size() - 5) + ".BAK";
}

std::optional<std::string> lookup(const Snapshot& s, const std::string& rel) {
  auto it = s.find(rel);
  if (it == s.end()) return std::nullopt;
  return it->second;
}

/// A site laid out as an installation in a temporary folder (the program's
/// executable taken to lie there), the working folder for its runs, and a
/// fault-injecting host in place for the test's scope.
class FaultWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(root_);
    host_.setexepath(win("quernstow.exe"));
  }
  void TearDown() override { fs::current_path(previous_); }

  /// rel inside the site as the program names it.
  std::string win(std::string_view rel = "") const { return folder_.win(rel); }
  void write(const std::string& rel, std::string_view text) const { folder_.write(rel, text); }
  void installhelper(const std::string& rel) const {
    fs::create_directories((root_ / rel).parent_path());
    fs::copy_file(QS_HELPER, root_ / rel, fs::copy_options::overwrite_existing);
  }

  Snapshot snapshot() const {
    Snapshot s;
    if (fs::exists(root_ / "site.txt")) s["site.txt"] = readbytes(root_ / "site.txt");
    for (const char* tree : kTrees) {
      if (!fs::exists(root_ / tree)) continue;
      for (const auto& e : fs::recursive_directory_iterator(root_ / tree))
        if (e.is_regular_file())
          s[fs::relative(e.path(), root_).generic_string()] = readbytes(e.path());
    }
    return s;
  }

  /// Puts the site back as the snapshot holds it: the pages older than
  /// their sources, and both in the past, so that a page written by a run
  /// is newer than its source (as the unlisted-file report judges).
  void restore(const Snapshot& s) const {
    std::error_code ec;
    for (const char* tree : kTrees) {
      fs::remove_all(root_ / tree, ec);
      fs::create_directories(root_ / tree);
    }
    auto now = fs::file_time_type::clock::now();
    for (const auto& [rel, bytes] : s) {
      write(rel, bytes);
      fs::last_write_time(root_ / rel, now - std::chrono::seconds(issource(rel) ? 100 : 200));
    }
  }

  /// One run of the program on the command line args.
  Outcome run(std::vector<std::string> args) {
    resetfacts();
    args.insert(args.begin(), "quernstow");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStdout();
    int status = runprogram(static_cast<int>(args.size()), argv.data());
    std::fflush(stdout);
    return {status, ::testing::internal::GetCapturedStdout()};
  }

  /// The site relative path of a path the program printed; empty when it
  /// lies elsewhere.
  std::string relative(std::string_view printed) const {
    std::string site = win();
    if (!printed.starts_with(site)) return "";
    std::string rel(printed.substr(site.size()));
    for (char& c : rel)
      if (c == '\\') c = '/';
    return rel;
  }

  /// The pages named by the "Saved:" lines of out.
  std::vector<std::string> savedpages(const std::string& out) const {
    std::vector<std::string> pages;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
      if (line.starts_with("Saved: ")) pages.push_back(relative(line.substr(7)));
    return pages;
  }

  /// Checks one run that had a fault against the site before it and the
  /// site a run without faults makes (good). pagesonly: a build, whose
  /// pages may be in their backup for a while; otherwise a verb, after
  /// which every file is as it was or as the verb makes it.
  void checkfaulty(const Snapshot& before, const Snapshot& good, const Outcome& o, bool pagesonly,
                   const std::string& what) {
    Snapshot after = snapshot();
    for (const auto& [rel, bytes] : before)
      if (issource(rel)) {
        EXPECT_EQ(lookup(after, rel), bytes) << what << ": source " << rel;
      }
    for (const auto& [rel, bytes] : after) {
      EXPECT_FALSE(rel.ends_with(".~qs")) << what << ": temporary file left: " << rel;
      if (issource(rel)) {
        // A converter's output beside its source is made by every run.
        EXPECT_TRUE(before.count(rel) || good.count(rel)) << what << ": new source " << rel;
      }
    }
    std::set<std::string> files;
    for (const Snapshot* s : {&before, &good, static_cast<const Snapshot*>(&after)})
      for (const auto& [rel, bytes] : *s) files.insert(rel);
    for (const std::string& rel : files) {
      if (issource(rel) || rel.starts_with("cache/")) continue;
      std::optional<std::string> now = lookup(after, rel), old = lookup(before, rel),
                                 made = lookup(good, rel);
      if (!pagesonly) {
        EXPECT_TRUE(now == old || now == made)
            << what << ": " << rel << " is neither before nor after";
        continue;
      }
      if (!ispage(rel)) continue;
      bool lastgood = now == made || (old && now == old) ||
                      (old && !now && lookup(after, bakof(rel)) == old) || (!old && !now);
      // A page whose fragment could not be read is still written, with the
      // instruction's text in its place; the run reports it and the old
      // page is its backup.
      bool degraded =
          reported(o) && now && !touches(rel) && (!old || lookup(after, bakof(rel)) == old);
      EXPECT_TRUE(lastgood || degraded) << what << ": " << rel << " lost its last good version";
    }
    for (const std::string& page : savedpages(o.out)) {
      if (reported(o) && !touches(page)) continue;  // written whole, maybe degraded
      // A later save of the same page that failed keeps this one as the
      // backup.
      bool whole = lookup(after, page) == lookup(good, page) ||
                   (touches(page) && !lookup(after, page) &&
                    lookup(after, bakof(page)) == lookup(good, page));
      EXPECT_TRUE(whole) << what << ": saved " << page;
    }
    // A look-up that found nothing or a child that did not start can make a
    // fragment unavailable, which the run reports as a warning only.
    unsigned kind = host_.failedkind();
    bool unavailable = (kind == platform::kFaultChild || kind == platform::kFaultStat) &&
                       o.out.find(kUnavailable) != std::string::npos;
    if (o.status == 0 && !unavailable) {
      // The fault changed nothing that mattered: the run did all it should.
      for (const auto& [rel, bytes] : good)
        if (ispage(rel)) {
          EXPECT_EQ(lookup(after, rel), bytes)
              << what << ": exit 0 but " << rel << " (failed: " << host_.failedpath() << ")\n"
              << o.out;
        }
      return;
    }
    // A fault the program saw is reported with its path. A look-up that
    // found nothing and a child that did not start are no system errors
    // of their own; what failed because of them is reported instead.
    if (kind == platform::kFaultChild || kind == platform::kFaultStat) return;
    EXPECT_NE(o.out.find(host_.failedpath()), std::string::npos)
        << what << ": the report does not name " << host_.failedpath() << "\n"
        << o.out;
  }

  /// True when the failed call was on one of the files of page: the page,
  /// its backup or its temporary file.
  bool touches(const std::string& page) const {
    std::string base = win(page.substr(0, page.size() - 5));
    return host_.failures() > 0 && host_.failedpath().starts_with(base);
  }

  /// Lines the child-program doubles have logged: one for each child that
  /// ran.
  size_t childlog() const {
    size_t lines = 0;
    for (const char* log : {"curl/curl.exe.log", "pandoc/pandoc.exe.log"}) {
      std::string text = fs::exists(root_ / log) ? readbytes(root_ / log) : "";
      lines += std::count(text.begin(), text.end(), '\n');
    }
    return lines;
  }

  /// Sets the host up with arm, then runs args. Under Wine a loaded
  /// machine now and then fails to start a child process: the fragment it
  /// was to give is unavailable for a reason the run had no part in, so a
  /// run in which a child that the host was asked to start never ran is
  /// made again (as arm sets it up), at most twice.
  template <class Arm>
  Outcome runwhole(const std::vector<std::string>& args, Arm arm) {
    for (int attempt = 0;; ++attempt) {
      arm();
      size_t logged = childlog();
      Outcome o = run(args);
      if (childlog() - logged == host_.childrenpassed() || attempt == 2) return o;
      std::cerr << "a child program did not run; the run is made again\n" << o.out;
    }
  }

  /// Walks N over every host call of the run of args on the site
  /// before, for each fault; after each faulty run, a run without faults
  /// must leave the site as a run without faults makes it.
  void walk(const Snapshot& before, const std::vector<std::string>& args, bool pagesonly) {
    platform::ScopedHost scope(host_);
    Outcome reference = runwhole(args, [&] {
      restore(before);
      host_.countonly();
    });
    ASSERT_EQ(reference.status, 0) << reference.out;
    uint64_t calls = host_.calls();
    Snapshot good = snapshot();
    ASSERT_GT(calls, 10u);
    for (const Fault& f : kFaults) {
      for (uint64_t n = 1; n <= calls; ++n) {
        std::string what = std::string(f.name) + " at call " + std::to_string(n);
        Outcome faulty = runwhole(args, [&] {
          restore(before);
          host_.failat(n, platform::kFaultAny, f.winerror);
        });
        ASSERT_EQ(host_.failures(), 1u) << what;
        checkfaulty(before, good, faulty, pagesonly, what);
        Outcome again = runwhole(args, [&] { host_.countonly(); });
        EXPECT_EQ(again.status, 0) << what << "\n" << again.out;
        Snapshot after = snapshot();
        for (const auto& [rel, bytes] : good) {
          if ((ispage(rel) || !pagesonly) && !rel.starts_with("cache/")) {
            EXPECT_EQ(lookup(after, rel), bytes)
                << what << ": after a run without faults, " << rel << "\n"
                << faulty.out << "--- then, without faults:\n"
                << again.out;
          }
        }
        if (::testing::Test::HasFailure()) return;  // one case at a time is enough to read
      }
    }
  }

  /// The plain site: three listed pages (one in a sub-folder, one that
  /// includes a fragment) and one unlisted page. version changes every
  /// page's text.
  void plainsite(const std::string& version) const {
    write("site.txt",
          "root(\"site\"),file(\"site\\\\index.sd\"),file(\"site\\\\about.sd\"),"
          "file(\"site\\\\sub\\\\deep.sd\"),notes(\"Build with care.\")");
    write("projs/site/index.sd", "<h1>index " + version + "</h1>\n[[i(\"site\\\\nav.sd\")]]\n");
    write("projs/site/nav.sd", "<nav>" + version + "</nav>");
    write("projs/site/about.sd", "about " + version + "\n" + std::string(3000, 'a') + "\n");
    write("projs/site/sub/deep.sd", "deep " + version);
    write("projs/site/img/logo.png", "png " + version);
  }

  /// Turns the current site into a built one: built twice, so that every
  /// page has its ".BAK".
  Snapshot built() {
    platform::ScopedHost scope(host_);
    host_.countonly();
    restore(snapshot());
    EXPECT_EQ(run({"site.txt"}).status, 0);
    EXPECT_EQ(run({"site.txt"}).status, 0);
    return snapshot();
  }

  qs::testing::TempFolder folder_{"qs-faults-"};
  const fs::path root_ = folder_.path();
  fs::path previous_;
  FaultHost host_;
};

TEST_F(FaultWalk, AFreshBuild) {
  plainsite("v1");
  walk(snapshot(), {"site.txt"}, true);
}

TEST_F(FaultWalk, ARebuildWithBackupsPresent) {
  plainsite("v1");
  built();
  plainsite("v2");
  Snapshot before = snapshot();
  ASSERT_TRUE(before.count("build/site/index.BAK"));
  walk(before, {"site.txt"}, true);
}

TEST_F(FaultWalk, EachVerb) {
  plainsite("v1");
  Snapshot before = built();
  ASSERT_TRUE(before.count("build/site/sub/deep.BAK"));
  for (const char* verb : {"clean", "empty", "copy"}) {
    SCOPED_TRACE(verb);
    walk(before, {verb, "site.txt"}, false);
    if (HasFailure()) return;
  }
}

TEST_F(FaultWalk, ABuildWithAConvertedPageAndAFetchedFragment) {
  installhelper("pandoc/pandoc.exe");
  installhelper("curl/curl.exe");
  // The converter writes into the cache, so the unlisted-file walk never
  // meets its output.
  write("site.txt", "root(\"site\"),file(\"site\\\\index.sd\"),file(\"site\\\\notes.md\")");
  write("projs/site/index.sd", "top [[i(\"https://h.invalid/get?file=part.sd\")]] end");
  write("projs/site/notes.md", "Some notes\n");
  walk(snapshot(), {"site.txt"}, true);
}

/// The fault host itself: which call fails, once or from then on, and what
/// a failed write leaves.
TEST_F(FaultWalk, TheFaultHostFailsTheChosenCallsAsTheSystemWould) {
  platform::ScopedHost scope(host_);
  host_.failat(2, platform::kFaultWrite, platform::kDiskFull);
  platform::writefile(win("a.txt"), "whole");
  try {
    platform::writefile(win("b.txt"), "halfhalf");
    ADD_FAILURE() << "the second write did not fail";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), 7112);
    EXPECT_EQ(e.context(), "writing " + win("b.txt"));
  }
  EXPECT_EQ(readbytes(root_ / "b.txt"), "half");
  platform::writefile(win("c.txt"), "once only");
  EXPECT_EQ(host_.calls(), 3u);
  EXPECT_EQ(host_.failedpath(), win("b.txt"));

  host_.failat(2, platform::kFaultRead | platform::kFaultRemove, platform::kAccessDenied, false);
  EXPECT_EQ(platform::readfile(win("a.txt")), "whole");
  for (int i = 0; i < 2; ++i)
    EXPECT_THROW(platform::removefile(win("a.txt")), RuntimeError);  // from then on
  EXPECT_TRUE(fs::exists(root_ / "a.txt"));
  platform::writefile(win("d.txt"), "not counted");
  EXPECT_EQ(host_.calls(), 3u);
  EXPECT_EQ(host_.failures(), 2u);

  // A look-up told "not found" finds nothing; a child that fails is not
  // started and gives 0.
  host_.failat(1, platform::kFaultStat | platform::kFaultChild, platform::kPathNotFound, false);
  EXPECT_FALSE(platform::stat(win("a.txt")));
  EXPECT_EQ(platform::runchild(win("none.exe"), true), 0);
}

/// A second run of the same project waits for the first one's lock, then
/// refuses with a clear message and exit status 1, touching nothing.
TEST_F(FaultWalk, ASecondRunRefusesWhileTheBuildFolderIsLocked) {
  platform::ScopedHost scope(host_);
  plainsite("v1");
  fs::create_directories(root_ / "build/site");
  BuildLock first(win("build/site/"), 0);
  ASSERT_TRUE(first.held());
  Outcome o = run({"-q", "site.txt"});  // waits the whole bounded time first
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "Another run is still using the build folder " + win("build/site/") +
                       "\nNothing was done; run again when it has finished.\n");
  EXPECT_FALSE(fs::exists(root_ / "build/site/index.html"));
}

}  // namespace
}  // namespace qs
