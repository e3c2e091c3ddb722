// Incremental builds end to end: a randomized sequence of edits, each run
// once with incremental() and once as a full build in a twin installation,
// and the pages of the two compared byte for byte after every step. The
// incremental run must also have saved exactly the pages that depend on the
// edit: those whose full-build output changed, every page after a change of
// the project or the settings, and the page that shows the date.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/digest.h"
#include "tests/e2e/site.h"

namespace qs::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kPages = 5;
constexpr int kFragments = 6;
constexpr int kDirect = 2;
/// Unlisted files, built by the unlisted-file walk: plain text, so that a
/// page of theirs depends on their own source alone (a walk builds them only
/// when the source is newer than the page, in either twin).
constexpr int kUnlisted = 3;

std::string unlistedname(unsigned k) {
  return k % 2 ? "s/sub/v" + std::to_string(k) + ".sd" : "s/u" + std::to_string(k) + ".sd";
}
/// The site's sources as the test keeps them; written to both twins.
struct Model {
  std::map<std::string, std::string> files;  // relative path -> content, under projs/
  std::string global = "one";
  bool markset = false;

  std::string project() const {
    // The variable that changes is not the first of its kind: each record
    // counts, not only the first of a list.
    std::string p =
        "root(\"s\"),directfiles([\".txt\"]),g(\"lead\",\"1\"),g(\"gk\",\"" + global + "\")";
    for (int k = 0; k < kPages; ++k) p += ",file(\"s\\\\p" + std::to_string(k) + ".sd\")";
    p += ",file(\"s\\\\clock.sd\"),clone(0,\"s\\\\c0.sd\",[g(\"gk\",\"cloned\")])";
    return p;
  }
  std::string settings(bool incremental) const {
    std::string s;
    if (markset) s += "mark(\"<%s>\",\"</>\")\n";
    if (incremental) s += "incremental()\n";
    if (s.empty()) return s;
    s.pop_back();  // no empty last line
    return s;
  }
};

/// The sequence's seed: fixed, so a failure repeats; QS_SEED tries others.
unsigned seed() {
  const char* text = std::getenv("QS_SEED");
  return text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : 16;
}

std::string pagetext(std::mt19937& rng, int k) {
  std::string text = "Page " + std::to_string(k) + " [[v(\"gk\")]] [[beg(\"x\")]]\n";
  int includes = static_cast<int>(rng() % 3) + 1;
  for (int n = 0; n < includes; ++n) {
    if (rng() % 4 == 0)
      text += "[[i(\"parts\\\\d" + std::to_string(rng() % kDirect) + ".txt\")]]\n";
    else
      text += "[[i(\"parts\\\\f" + std::to_string(rng() % kFragments) + ".sd\")]]\n";
  }
  return text + "[[end]] r" + std::to_string(rng() % 1000) + "\n";
}

std::string fragmenttext(std::mt19937& rng) {
  std::string text = "fragment " + std::to_string(rng() % 100000);
  // Some fragments include another one, so a change travels two levels.
  if (rng() % 3 == 0) text += " [[i(\"parts\\\\f" + std::to_string(rng() % kFragments) + ".sd\")]]";
  return text + "\n";
}

/// Every page in the build folder and its sub-folders (name -> bytes; the
/// names differ), .BAK files left out.
std::map<std::string, std::string> pages(const Site& s) {
  std::map<std::string, std::string> out;
  fs::path root = s.host("build/s");
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.path().extension() == ".html")
      out[e.path().filename().string()] =
          s.read("build/s/" + fs::relative(e.path(), root).generic_string());
  return out;
}

/// The page names of the lines of a run that start with prefix.
std::set<std::string> named(const std::string& out, const std::string& prefix) {
  std::set<std::string> names;
  size_t pos = 0;
  while ((pos = out.find(prefix, pos)) != std::string::npos) {
    size_t nl = out.find('\n', pos);
    std::string path = out.substr(pos + prefix.size(), nl - pos - prefix.size());
    names.insert(path.substr(path.rfind('\\') + 1));
    pos = nl;
  }
  return names;
}

/// The page names of the "Saved:" lines of a run.
std::set<std::string> saved(const std::string& out) {
  return named(out, "Saved: ");
}

/// The pages the unlisted-file walk of a run reported ("Unlisted: % ").
std::set<std::string> reported(const std::string& out) {
  std::set<std::string> names;
  for (std::string name : named(out, "Unlisted: ")) names.insert(name.substr(0, name.size() - 1));
  return names;
}

bool isunlisted(const std::string& page) {
  return page[0] == 'u' || page[0] == 'v';
}

/// The pages of a run whose build reported a failure (a missing fragment):
/// such a page is built on every run, so that its failure is reported again.
std::set<std::string> failedpages(const std::string& out) {
  std::set<std::string> names;
  size_t start = 0;
  for (size_t pos = out.find("Saved: "); pos != std::string::npos;
       pos = out.find("Saved: ", pos + 1)) {
    size_t nl = out.find('\n', pos);
    std::string path = out.substr(pos + 7, nl - pos - 7);
    if (out.substr(start, pos - start).find("Either the file does not exist") != std::string::npos)
      names.insert(path.substr(path.rfind('\\') + 1));
    start = nl;
  }
  return names;
}

class Twins {
 public:
  explicit Twins(const Model& m) : model_(m) { writeall(); }

  void writeall() {
    for (const Site* s : {&incremental_, &full_}) {
      s->write("site.txt", model_.project());
      for (const auto& [path, content] : model_.files) s->write("projs/" + path, content);
    }
    writesettings();
  }
  void writesettings() {
    incremental_.write("quernstow.cfg", model_.settings(true));
    std::string full = model_.settings(false);
    if (full.empty())
      full_.remove("quernstow.cfg");
    else
      full_.write("quernstow.cfg", full);
  }
  void write(const std::string& path, const std::string& content) {
    for (const Site* s : {&incremental_, &full_}) s->write("projs/" + path, content);
  }
  void remove(const std::string& path) {
    for (const Site* s : {&incremental_, &full_}) s->remove("projs/" + path);
  }
  void touch(const std::string& path, int seconds) {
    for (const Site* s : {&incremental_, &full_}) s->touch("projs/" + path, seconds);
  }
  /// Moves the last-write time of the folders the unlisted-file walk lists
  /// to a time none of them had before, long past: as though what changed
  /// in them had changed long ago, so that the next walk may take its
  /// outcome from the records.
  void agefolders() {
    ++aged_;
    auto when = start_ - std::chrono::hours(1) - std::chrono::seconds(10 * aged_);
    for (const Site* s : {&incremental_, &full_})
      for (const char* folder : {"projs/s", "projs/s/sub"})
        if (fs::exists(s->host(folder))) fs::last_write_time(s->host(folder), when);
  }
  void project() {
    for (const Site* s : {&incremental_, &full_}) s->write("site.txt", model_.project());
  }

  /// Builds both; checks equal pages and the incremental run's saved set.
  void step(const std::string& what, bool everything) {
    std::map<std::string, std::string> before = pages(full_);
    std::string recordsbefore = incremental_.exists("build/s/quernstow.records")
                                    ? incremental_.read("build/s/quernstow.records")
                                    : "";
    RunResult inc = incremental_.run("site.txt");
    RunResult full = full_.run("site.txt");
    // A page whose fragment is missing makes both runs fail alike.
    ASSERT_EQ(inc.status, full.status) << what << "\n" << inc.out;
    std::map<std::string, std::string> after = pages(full_);
    ASSERT_EQ(pages(incremental_), after) << what << "\n"
                                          << inc.out << recordsbefore << "\n"
                                          << full.out;
    // A page of an unlisted file is built only when the walk reports it;
    // the others are neither rebuilt nor up to date, and lose their records
    // when every page is built again.
    std::set<std::string> expected, walked = reported(inc.out);
    size_t built = 0;
    for (const auto& [name, bytes] : after) {
      if (isunlisted(name) && !walked.contains(name)) {
        if (everything) unrecorded_.insert(name);
        continue;
      }
      ++built;
      bool unrecorded = unrecorded_.erase(name) > 0;
      if (everything || unrecorded || before[name] != bytes || name == "clock.html")
        expected.insert(name);
    }
    for (const std::string& name : failedpages(full.out)) expected.insert(name);
    EXPECT_EQ(saved(inc.out), expected) << what << "\n" << inc.out;
    EXPECT_NE(inc.out.find("Rebuilt: " + std::to_string(expected.size()) +
                           ", up to date: " + std::to_string(built - expected.size()) + "\n"),
              std::string::npos)
        << what << "\n"
        << inc.out;
  }

 private:
  Model model_;
  Site incremental_;
  Site full_;
  const fs::file_time_type start_ = fs::file_time_type::clock::now();
  int aged_ = 0;
  std::set<std::string> unrecorded_;  // unlisted pages whose records went

 public:
  Model& model() { return model_; }
};

TEST(Incremental, RandomEditsGiveTheFullBuildsPagesAndRebuildOnlyTheirDependents) {
  std::mt19937 rng(seed());
  Model m;
  for (int k = 0; k < kPages; ++k) m.files["s/p" + std::to_string(k) + ".sd"] = pagetext(rng, k);
  for (int k = 0; k < kFragments - 1; ++k)  // the last fragment starts missing
    m.files["parts/f" + std::to_string(k) + ".sd"] = fragmenttext(rng);
  for (int k = 0; k < kDirect; ++k) m.files["parts/d" + std::to_string(k) + ".txt"] = "direct\n";
  m.files["s/clock.sd"] = "[[v(\"_y\")]]\n";
  m.files[unlistedname(0)] = "unlisted\n";
  m.files[unlistedname(1)] = "unlisted\n";
  Twins t(m);
  t.step("first build", true);
  t.step("no change", false);

  const int steps = emulated() ? 12 : 60;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (int n = 0; n < steps && std::chrono::steady_clock::now() < deadline; ++n) {
    Model& model = t.model();
    std::string what;
    bool everything = false;
    switch (rng() % 11) {
      case 0: {  // change or add a fragment
        std::string f = "parts/f" + std::to_string(rng() % kFragments) + ".sd";
        model.files[f] = fragmenttext(rng);
        t.write(f, model.files[f]);
        what = "change " + f;
        break;
      }
      case 1: {  // delete a fragment
        std::string f = "parts/f" + std::to_string(rng() % kFragments) + ".sd";
        model.files.erase(f);
        t.remove(f);
        what = "delete " + f;
        break;
      }
      case 2: {  // change a page source
        int k = static_cast<int>(rng() % kPages);
        std::string p = "s/p" + std::to_string(k) + ".sd";
        model.files[p] = pagetext(rng, k);
        t.write(p, model.files[p]);
        what = "change " + p;
        break;
      }
      case 3: {  // change a direct file
        std::string d = "parts/d" + std::to_string(rng() % kDirect) + ".txt";
        model.files[d] = "direct " + std::to_string(rng() % 1000) + "\n";
        t.write(d, model.files[d]);
        what = "change " + d;
        break;
      }
      case 4: {  // touch without change (also back in time)
        auto it = model.files.begin();
        std::advance(it, rng() % model.files.size());
        t.touch(it->first, static_cast<int>(rng() % 7) - 3);
        what = "touch " + it->first;
        break;
      }
      case 5: {  // write the same bytes again
        auto it = model.files.begin();
        std::advance(it, rng() % model.files.size());
        t.write(it->first, it->second);
        what = "rewrite " + it->first;
        break;
      }
      case 8: {  // add or change an unlisted file
        std::string u = unlistedname(rng() % kUnlisted);
        model.files[u] = "unlisted " + std::to_string(rng() % 1000) + "\n";
        t.write(u, model.files[u]);
        what = "write " + u;
        if (rng() % 2) {  // as though long ago: only its stamp tells the walk
          t.agefolders();
          what += ", aged";
        }
        break;
      }
      case 9: {  // delete an unlisted file (its page stays)
        std::string u = unlistedname(rng() % kUnlisted);
        model.files.erase(u);
        t.remove(u);
        what = "delete " + u;
        if (rng() % 2) {
          t.agefolders();
          what += ", aged";
        }
        break;
      }
      case 10:
        t.agefolders();
        what = "age the folders";
        break;
      case 6:  // a project record
        model.global = model.global == "one" ? "two" : "one";
        t.project();
        what = "project global";
        everything = true;
        break;
      default:  // a setting
        model.markset = !model.markset;
        t.writesettings();
        what = "mark setting";
        everything = true;
        break;
    }
    SCOPED_TRACE("step " + std::to_string(n));
    t.step(what, everything);
    if (HasFatalFailure() || HasFailure()) return;
  }
}

/// Makes s build project incrementally.
void incremental(const Site& s, std::string_view project) {
  s.write("quernstow.cfg", "incremental()");
  s.write("site.txt", project);
}

/// The count line that ends an incremental run of site.txt ("Rebuilt: R,
/// up to date: K"), or the whole output when it has none.
std::string counts(const Site& s) {
  std::string out = s.run("site.txt").out;
  size_t at = out.rfind("Rebuilt: ");
  if (at == std::string::npos) return out;
  return out.substr(at, out.find('\n', at) - at);
}

TEST(Incremental, MissingOrDamagedRecordsBuildEverythingAndEmptyRemovesThem) {
  Site s;
  incremental(s, "root(\"s\"),file(\"s\\\\a.sd\"),file(\"s\\\\b.sd\")");
  s.write("projs/s/a.sd", "a");
  s.write("projs/s/b.sd", "b");
  EXPECT_EQ(counts(s), "Rebuilt: 2, up to date: 0");
  EXPECT_EQ(counts(s), "Rebuilt: 0, up to date: 2");
  std::string records = s.read("build/s/quernstow.records");
  std::string older = records;
  older.replace(older.find(" 4\n"), 3, " 3\n");
  std::string flipped = records;
  flipped[flipped.size() / 2] ^= 1;
  const std::string damaged[] = {
      "",    "quernstow records 0\n", records.substr(0, records.size() / 2),
      older, records + "P\tx\n",      flipped};
  for (const std::string& text : damaged) {
    s.write("build/s/quernstow.records", text);
    EXPECT_EQ(counts(s), "Rebuilt: 2, up to date: 0") << text;
  }
  s.remove("build/s/a.html");
  EXPECT_EQ(counts(s), "Rebuilt: 1, up to date: 1");
  s.run("empty site.txt");
  EXPECT_FALSE(s.exists("build/s/quernstow.records"));
  // Without the setting nothing is recorded and no count is printed.
  s.remove("quernstow.cfg");
  RunResult r = s.run("site.txt");
  EXPECT_EQ(r.out.find("Rebuilt:"), std::string::npos);
  EXPECT_FALSE(s.exists("build/s/quernstow.records"));
}

// A record file can hold its digest and still not hold together: a count,
// an offset or a number made wrong before the digest was taken. Such a file
// is read no further than its end, and the pages come out right.
TEST(Incremental, RecordsWhoseDigestHoldsButNotTheirShapeStillGiveTheRightPages) {
  Site s;
  incremental(s, "root(\"s\"),file(\"s\\\\a.sd\"),file(\"s\\\\b.sd\")");
  s.write("projs/s/a.sd", "a [[i(\"parts\\\\p.sd\")]]");
  s.write("projs/parts/p.sd", "p");
  s.write("projs/s/b.sd", "b");
  EXPECT_EQ(counts(s), "Rebuilt: 2, up to date: 0");
  const std::string records = s.read("build/s/quernstow.records");
  const size_t header = std::string_view("quernstow records 4\n").size();
  ASSERT_GT(records.size(), header + 32);
  const std::string body = records.substr(0, records.size() - 32);
  std::mt19937 random(11);
  for (int k = 0; k < 24; ++k) {
    std::string bad = body;
    size_t at = header + random() % (bad.size() - header);
    bad[at] = static_cast<char>(bad[at] ^ (1 + random() % 255));
    s.write("build/s/quernstow.records", bad + digest(bad));
    EXPECT_EQ(counts(s).substr(0, 9), "Rebuilt: ") << "byte " << at;
    EXPECT_EQ(s.read("build/s/a.html"), "a p") << "byte " << at;
    EXPECT_EQ(s.read("build/s/b.html"), "b") << "byte " << at;
  }
}

TEST(Incremental, ASourceThatAppearsWhereItIsLookedForFirstIsSeen) {
  // A page's name is looked for in the working folder before the fragment
  // folder: its folder missing there, then present, then holding the page.
  Site s;
  incremental(s, "root(\"s\"),file(\"s\\\\a.sd\")");
  s.write("projs/s/a.sd", "fragment folder");
  EXPECT_EQ(counts(s), "Rebuilt: 1, up to date: 0");
  s.write("s/other.txt", "beside");
  EXPECT_EQ(counts(s), "Rebuilt: 0, up to date: 1");
  s.write("s/a.sd", "working folder");
  EXPECT_EQ(counts(s), "Rebuilt: 1, up to date: 0");
  EXPECT_EQ(s.read("build/s/a.html"), "working folder");
}

TEST(Incremental, APageEditedByHandIsKeptUntilItsInputsChange) {
  // The page is looked for in its folder's listing, not read.
  Site s;
  incremental(s, "root(\"s\"),file(\"s\\\\a.sd\")");
  s.write("projs/s/a.sd", "source");
  EXPECT_EQ(counts(s), "Rebuilt: 1, up to date: 0");
  s.write("build/s/a.html", "by hand");
  EXPECT_EQ(counts(s), "Rebuilt: 0, up to date: 1");
  EXPECT_EQ(s.read("build/s/a.html"), "by hand");
  s.write("projs/s/a.sd", "source, again");
  EXPECT_EQ(counts(s), "Rebuilt: 1, up to date: 0");
  EXPECT_EQ(s.read("build/s/a.html"), "source, again");
}

TEST(Incremental, AnOutputFolderThatHasNotChangedIsNotListedAgain) {
  // A folder whose listing, with its time settled, found every page file of
  // the records is written down with its time; while the time holds, its
  // pages count as there without a listing. The folder of the record file,
  // which every save changes, is listed each time and costs no save.
  Site s;
  incremental(s,
              "root(\"s\"),file(\"s\\\\sub\\\\a.sd\"),file(\"s\\\\sub\\\\b.sd\"),"
              "file(\"s\\\\c.sd\")");
  s.write("projs/s/sub/a.sd", "a");
  s.write("projs/s/sub/b.sd", "b");
  s.write("projs/s/c.sd", "c");
  EXPECT_EQ(counts(s), "Rebuilt: 3, up to date: 0");
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  auto age = [&](std::string_view folder) { fs::last_write_time(s.host(folder), old); };
  age("build/s");
  age("build/s/sub");
  std::string records = s.read("build/s/quernstow.records");
  EXPECT_EQ(counts(s), "Rebuilt: 0, up to date: 3");
  EXPECT_NE(s.read("build/s/quernstow.records"), records);  // the folder's time went in
  age("build/s");
  records = s.read("build/s/quernstow.records");
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(counts(s), "Rebuilt: 0, up to date: 3") << run;
    EXPECT_EQ(s.read("build/s/quernstow.records"), records) << run;
  }
  // The time is what vouches: a page file taken away with the folder's
  // time set back is not looked for,
  s.remove("build/s/sub/b.html");
  age("build/s/sub");
  EXPECT_EQ(counts(s), "Rebuilt: 0, up to date: 3");
  EXPECT_FALSE(s.exists("build/s/sub/b.html"));
  // and once the time shows the change, as it does when a file goes, the
  // page is made again.
  s.touch("build/s/sub", 0);
  EXPECT_EQ(counts(s), "Rebuilt: 1, up to date: 2");
  EXPECT_EQ(s.read("build/s/sub/b.html"), "b");
}

TEST(Incremental, APageSavedOverByAnotherIsNotKeptAsItsOwn) {
  // Two pages save under one name, the later one last. Once that one is
  // gone, the first is the page a full build leaves there.
  Site s;
  incremental(s, "root(\"s\"),file(\"s\\\\a.sd\"),file(\"s\\\\a.txt\")");
  s.write("projs/s/a.sd", "first");
  s.write("projs/s/a.txt", "second");
  for (int run = 0; run < 2; ++run) {
    s.run("site.txt");
    EXPECT_EQ(s.read("build/s/a.html"), "second") << run;
  }
  s.remove("projs/s/a.txt");
  s.run("site.txt");
  EXPECT_EQ(s.read("build/s/a.html"), "first");
}

TEST(Incremental, AKeptPageIsNotReplacedByAnUnlistedFile) {
  // An unlisted file newer than the page a listed source saves under the
  // same name: as in a full build, the clash is reported and the page stays
  // the listed source's, kept or built.
  Site s;
  incremental(s, "root(\"s\"),file(\"s\\\\a.sd\")");
  s.write("projs/s/a.sd", "listed");
  s.write("projs/s/a.txt", "unlisted");
  s.touch("projs/s/a.txt", -3600);
  EXPECT_EQ(counts(s), "Rebuilt: 1, up to date: 0");
  EXPECT_EQ(s.read("build/s/a.html"), "listed");
  s.touch("projs/s/a.txt", 3600);
  RunResult r = s.run("site.txt");
  EXPECT_NE(r.out.find("Not saved: " + s.win("build/s/a.html") +
                       " from s\\a.txt would replace the page built from s\\a.sd in this run\n"
                       "Rebuilt: 1, up to date: 1\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(s.read("build/s/a.html"), "listed");
}

TEST(Incremental, NamesThatLookLikeTheRecordsOwnEscapesAreKeptAsTheyAre) {
  // "%41" is how the record file would write a byte it escapes: a name that
  // holds it must still be found, so the second run keeps the page.
  Site s;
  incremental(s, "root(\"s\"),file(\"s\\\\50%off.sd\")");
  s.write("projs/s/50%off.sd", "[[i(\"parts\\\\a%41%25.sd\")]]");
  s.write("projs/parts/a%41%25.sd", "part");
  EXPECT_EQ(counts(s), "Rebuilt: 1, up to date: 0");
  EXPECT_EQ(counts(s), "Rebuilt: 0, up to date: 1");
  s.write("projs/parts/a%41%25.sd", "part two");
  EXPECT_EQ(counts(s), "Rebuilt: 1, up to date: 0");
  EXPECT_EQ(s.read("build/s/50%off.html"), "part two");
}

}  // namespace
}  // namespace qs::e2e
