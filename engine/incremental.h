#pragma once
// Incremental builds: a page (or clone) whose output exists and whose
// inputs are as they were when it was last built is kept as it is. The
// inputs are what the page build read through the host (see InputLog); the
// settings, the project's records, the folders that relative names resolve
// against and the program itself make one key for the whole record file, so
// a change to any of them builds every page again.
//
// The records live in one file in the project's build folder, versioned and
// closed by a digest of its text. A missing, damaged or older file, or one
// made under another key, counts as empty: every page is built.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/inputlog.h"

namespace qs {

/// The records of one build run; active (seen by the page build) while it
/// exists.
class IncrementalBuild {
 public:
  /// Loads the records from file; becomes the active build.
  explicit IncrementalBuild(std::string file);
  ~IncrementalBuild();
  IncrementalBuild(const IncrementalBuild&) = delete;
  IncrementalBuild& operator=(const IncrementalBuild&) = delete;

  /// The active build, if any.
  static IncrementalBuild* active();

  /// True when the page is up to date; its effect on the state that runs on
  /// from page to page is then replayed, and it counts as kept.
  bool uptodate(const std::string& pagename);
  /// Records a build of the page that just ran with log in place; ok: it was
  /// read, expanded and saved.
  void built(const std::string& pagename, const InputLog& log, bool ok);
  /// Writes the records (temporary file, then renamed into place); a
  /// failure leaves no record file, so the next run builds everything.
  void save();

  int rebuiltcount() const { return rebuilt_; }
  int keptcount() const { return kept_; }
  /// "Rebuilt: N, up to date: M" line of the end of a run.
  std::string summary() const;

 private:
  struct InputRecord {
    char kind;
    std::string path;
    std::string value;
    std::string stamp;  // size and last-write time when recorded ("" for E and L)
    bool settled;       // the stamp alone may vouch for the content
  };
  struct PageRecord {
    std::string output;
    std::string outstamp;
    std::string endct;
    int32_t endctag;
    std::vector<uint32_t> inputs;
  };

  void load();
  bool parse(std::string_view text);
  std::string serialise() const;
  /// The key of the page in the current carried state.
  std::string pagekey(const std::string& pagename) const;
  bool unchanged(uint32_t input);
  bool checkinput(InputRecord& r);
  uint32_t inputindex(const Input& in);

  std::string file_;
  std::string globalkey_;
  int64_t runstart_;
  std::vector<InputRecord> inputs_;
  std::unordered_map<std::string, uint32_t> inputbykey_;
  std::vector<int8_t> status_;  // per input this run: 0 unknown, 1 same, -1 changed
  std::unordered_map<std::string, PageRecord> pages_;
  std::unordered_set<std::string> outputsthisrun_;
  std::string pendingkey_;
  int32_t failuresbefore_ = 0;  // failures reported before the pending page
  bool dirty_ = true;           // the records differ from the file's (or it is missing)
  int rebuilt_ = 0;
  int kept_ = 0;
  IncrementalBuild* previous_;
};

/// The key of everything that is not a page's own input: settings, project
/// records, the folders relative names resolve against and the program.
std::string globalkey();
/// Size and last-write time of the entry at path ("" when absent).
std::string stampof(std::string_view path);

}  // namespace qs
