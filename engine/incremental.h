#pragma once
// Incremental builds: a page (or clone) whose output exists and whose
// inputs are as they were when it was last built is kept as it is. Until a
// page is built in the run, whether an output exists is taken from one
// listing of its folder and its content is not looked at: an output edited
// by hand is kept until an input changes, as make would keep it. A folder
// whose time, settled, is as a run that listed it recorded (see
// FolderStamp) is not listed again: no entry has come or gone since. The
// inputs are what the page build read through the host (see InputLog); the
// settings, every one of the project's records, the folders that relative
// names resolve against and the program itself make one key for the whole
// record file, so a change to any of them builds every page again.
//
// The records live in one binary file in the project's build folder,
// versioned and closed by a digest of all before it (its layout is set out
// in incremental.cc). A missing, damaged or older file, or one made under
// another key, counts as empty: every page is built.
//
// The file holds each path once, each distinct input once (its kind, path,
// value and, for a file's content, the size and time it had), per page the
// numbers of its inputs, and what the last unlisted-file walk rested on. A
// run checks each input at most once between two page builds, and answers a
// look-up and a content input of the same path with one look at the file.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/unlisted.h"
#include "foundation/inputlog.h"
#include "platform/lookahead.h"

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
  /// Adds the pages kept since the last call to written (upper-cased saved
  /// name -> page name), as a build of each would have added itself: the
  /// unlisted pass must not replace a kept page either.
  void addkept(std::unordered_map<std::string, std::string>& written);
  /// The unlisted-file walk of sourceroot (see walkunknowns): replayed from
  /// the records when the recorded walk listed the same roots and every
  /// folder it listed is as it was then and had already settled, so that
  /// no file can have come or gone unseen; else walked and recorded.
  void walkunlisted(const Slist& listed, const std::string& fragmentroot,
                    const std::string& sourceroot);
  /// Writes the records (temporary file, then renamed into place). A build
  /// folder gone meanwhile leaves no record file, so the next run builds
  /// everything; any other failure raises.
  void save();

  int rebuiltcount() const { return rebuilt_; }
  int keptcount() const { return kept_; }
  /// "Rebuilt: N, up to date: M" line of the end of a run.
  std::string summary() const;

  /// Size and last-write time of a file (whole seconds, local time).
  struct Stamp {
    int64_t time = 0;
    uint32_t size = 0;
    bool operator==(const Stamp&) const = default;
  };

 private:
  // Texts (paths, values, carried state) are kept in the file's escaped
  // form, as views into the loaded file or into texts_.
  struct InputRecord {
    std::string_view value;
    Stamp stamp;  // R: when recorded
    uint32_t path;
    char kind;     // 'R', 'E' or 'L' (see Input)
    bool settled;  // R: the stamp alone may vouch for the content
  };
  struct PageRecord {
    std::string_view key;
    uint32_t output;
    Stamp outstamp;
    std::string_view endct;
    int32_t endctag;
    uint32_t first;  // its inputs: pageinput(first) to pageinput(first + count - 1)
    uint32_t count;
  };
  /// The tables of the loaded record file, used where they lie in its
  /// bytes (see incremental.cc for their rows): a run that keeps every page
  /// decodes none of them into records of its own. Records added in the
  /// run are numbered after them.
  struct Rows {
    std::string_view text;
    const char* paths = nullptr;
    const char* inputs = nullptr;
    const char* pages = nullptr;
    const char* pageinputs = nullptr;
    uint32_t pathcount = 0, inputcount = 0, pagecount = 0, pageinputcount = 0;
  };
  /// Record numbers found by a hash of what they stand for (open
  /// addressing, a few bytes a record); the caller tells the candidates
  /// apart.
  class Index {
   public:
    /// The first number stored under hash for which same(number) holds.
    template <class Same>
    std::optional<uint32_t> find(uint32_t hash, Same same) const {
      if (slots_.empty()) return std::nullopt;
      const size_t mask = slots_.size() - 1;
      for (size_t i = hash & mask; slots_[i].number != kEmpty; i = (i + 1) & mask)
        if (slots_[i].hash == hash && same(slots_[i].number)) return slots_[i].number;
      return std::nullopt;
    }
    void insert(uint32_t hash, uint32_t number);
    void reserve(size_t count);

   private:
    static constexpr uint32_t kEmpty = UINT32_MAX;
    struct Slot {
      uint32_t hash;
      uint32_t number;
    };
    void place(Slot s);
    std::vector<Slot> slots_;
    size_t count_ = 0;
  };

  /// A folder the recorded walk listed, as it was just before.
  struct WalkFolder {
    std::string path;
    Stamp stamp;
    bool settled;  // the stamp alone may vouch that no entry came or went
    bool operator==(const WalkFolder&) const = default;
  };
  /// The recorded walk (see WalkTrace), plain texts.
  struct WalkRecord {
    std::string fragmentroot, sourceroot;
    std::vector<WalkFolder> folders;
    std::vector<std::string> candidates;
    bool operator==(const WalkRecord&) const = default;
  };

  /// The last look at a path, for the look-up and content of one file.
  struct Look {
    uint32_t path = UINT32_MAX;
    uint32_t epoch = 0;
    std::optional<platform::Entry> entry;
    std::string failure;  // the failure value when the look raised
  };

  void load();
  /// Forgets whatever a load read.
  void unload();
  bool parse(std::string_view text);
  /// The records, loaded or added, by number.
  std::string_view path(uint32_t k) const;
  uint32_t pathcount() const { return rows_.pathcount + static_cast<uint32_t>(paths_.size()); }
  InputRecord input(uint32_t k) const;
  uint32_t inputcount() const { return rows_.inputcount + static_cast<uint32_t>(inputs_.size()); }
  /// Gives input k the stamp it has now, whose content is as recorded.
  void restamp(uint32_t k, Stamp stamp, bool settled);
  PageRecord page(uint32_t k) const;
  std::string_view pagekey(uint32_t k) const;
  uint32_t pagecount() const { return rows_.pagecount + static_cast<uint32_t>(pages_.size()); }
  uint32_t pageinput(uint32_t k) const;
  uint32_t pageinputcount() const {
    return rows_.pageinputcount + static_cast<uint32_t>(pageinputs_.size());
  }
  bool parsewalk(std::string_view text);
  bool parsewalkline(char tag, std::string_view* f, size_t n);
  /// Adds a page record (see indexpage).
  void addpage(const PageRecord& p);
  /// Indexes page record number (live), whose key and output are given; an
  /// earlier live one of the same key, or that wrote the same output, no
  /// longer holds.
  void indexpage(uint32_t number, std::string_view key, uint32_t output);
  /// True when the recorded walk of these roots would list the same now.
  bool walkholds(const std::string& fragmentroot, const std::string& sourceroot) const;
  std::optional<WalkRecord> walkrecord(const WalkTrace& trace, const std::string& fragmentroot,
                                       const std::string& sourceroot) const;
  void serialisewalk(std::string& out) const;
  std::string serialise() const;
  /// Makes pendingkey_ the key of the page in the current carried state.
  void setpendingkey(const std::string& pagename);
  bool unchanged(uint32_t input);
  bool checkinput(uint32_t k);
  bool checkcontent(uint32_t k, const InputRecord& r);
  const Look& look(uint32_t path);
  /// Starts looking at every path the recorded inputs found (see look) and
  /// listing the outputs' folders (see listedfile).
  void lookahead();
  /// True when the input found something there, so that its path is worth
  /// looking at ahead.
  static bool aheadworthy(const InputRecord& r);
  /// Everything is looked at afresh from here on.
  void newepoch();
  /// True when the page's output is there: before anything is written in
  /// this run, as the listing of its folder shows; after, as a look at it
  /// shows, with the stamp it had when written.
  bool outputthere(const PageRecord& p);
  /// True when the listing of path's folder, taken once, holds its name as
  /// a file.
  bool listedfile(std::string_view path);
  /// Notes that the page record (kNone: none) wrote path last; the record
  /// that wrote it before, if another, no longer holds.
  void writtenby(uint32_t path, uint32_t page);
  bool knownabsent(std::string_view path);
  std::string_view keep(std::string_view text);
  std::optional<uint32_t> findpage(std::string_view key) const;
  /// The same, trying first the record after the one found last: pages
  /// come in the order they were recorded.
  std::optional<uint32_t> findnextpage(std::string_view key);
  void makeindex();
  uint32_t pathid(std::string_view fileform);
  uint32_t inputindex(const Input& in);
  std::optional<Stamp> stampnow(std::string_view path);

  std::string file_;
  std::string globalkey_;
  int64_t runstart_;
  std::unique_ptr<platform::FileView> loaded_;  // the record file, which views point into
  Rows rows_;
  std::vector<uint32_t> rowfirst_;  // per loaded page, its first page input
  std::deque<std::string> texts_;   // texts added in this run, in blocks that never grow
  // The records added in this run. Deques: they grow without copying what
  // they hold and without room to spare, so that the peak memory stays
  // near what the records take.
  std::deque<std::string_view> paths_;
  std::deque<InputRecord> inputs_;
  std::deque<uint32_t> pageinputs_;
  std::deque<PageRecord> pages_;
  std::vector<char> live_;  // per page: its record still holds
  // Loaded inputs whose file has a new stamp and the same content.
  std::unordered_map<uint32_t, std::pair<Stamp, bool>> restamped_;
  std::optional<WalkRecord> walk_;
  Index pagebykey_;  // a page's earlier records stay in it, no longer live
  // Made on the first page built: what recording needs, and a run that
  // keeps every page never does.
  bool indexed_ = false;
  Index pathbytext_;
  Index inputbykey_;
  // What this run saw: per input the epoch of its check and the outcome; a
  // page built starts a new epoch, in which everything is looked at afresh.
  uint32_t epoch_ = 1;
  std::vector<uint32_t> checked_;
  std::vector<char> same_;
  Look look_;
  static constexpr uint32_t kNone = UINT32_MAX;
  // The look-ahead, whose answers serve the first epoch only, before any
  // page is built or written: paths [aheadfirst_, aheadfirst_ + aheadcount_)
  // are looked at ahead, and the folders of the outputs before them listed.
  uint32_t aheadfirst_ = 0;
  uint32_t aheadcount_ = 0;
  std::deque<std::string> aheadplain_;  // the paths written with escapes, decoded
  std::unique_ptr<platform::LookAhead> ahead_;
  // The names of files in the output folders, as listed in the first epoch
  // (nothing where the listing failed).
  struct FolderFiles {
    uint32_t aheadslot = kNone;  // its number among the folders listed ahead
    bool filled = false;         // names and byname hold what is known
    bool listed = false;         // false: the listing failed
    // Unchanged since a run listed it and found there the output of every
    // record in it (see FolderStamp): not listed.
    bool trusted = false;
    std::optional<Stamp> before;  // its stamp, looked at before it was listed
    std::vector<std::string> names;
    Index byname;
  };
  /// Lists folder into f, from the look-ahead if it listed it.
  void fill(std::string_view folder, FolderFiles& f);
  /// Looks at folder's stamp, before it is listed, into f.
  void lookbefore(std::string_view folder, FolderFiles& f);
  /// An output folder as a run that listed it recorded it: its stamp before
  /// the listing, and whether that stamp had settled. Every record in it
  /// then had its output there; a folder with the same settled stamp has
  /// had no entry come or go since, so that they still have.
  struct FolderStamp {
    Stamp stamp;
    bool settled;
  };
  std::map<std::string, FolderStamp, std::less<>> recordedfolders_;  // from the file
  /// Before the records are written: what is known of each output folder,
  /// and records not used in this run whose output a listing did not show
  /// dropped (they stand for no page file).
  void settlefolders();
  /// The folder of the record file, whose every save changes it: it is
  /// listed each time.
  std::string_view recordsfolder() const;
  /// True when f's listing holds name as a file.
  static bool holds(const FolderFiles& f, std::string_view name);
  /// True when a stamp of this time can no longer change within its second
  /// unseen: it is older than the run's start by the settling time.
  bool settledat(int64_t time) const;
  std::map<std::string, FolderStamp, std::less<>> outputfolders_;  // to the file
  std::map<std::string, FolderFiles, std::less<>> filesin_;
  const std::pair<const std::string, FolderFiles>* lastfolder_ = nullptr;
  // Per path: the live page record that last wrote it, if any. A page that
  // writes an output another record wrote ends that record, since the page
  // there is no longer the one it describes.
  std::vector<uint32_t> writer_;
  // Per folder looked at as a missing name's: the epoch of the look and
  // whether it was missing.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  using AbsentFolders =
      std::unordered_map<std::string, std::pair<uint32_t, bool>, TextHash, std::equal_to<>>;
  AbsentFolders absentfolders_;
  const AbsentFolders::value_type* lastabsent_ = nullptr;
  std::vector<char> outputused_;  // per path: a page of this run has it as its output
  std::string pendingkey_;
  std::string keyscratch_;      // the text pendingkey_ is the digest of
  uint32_t nextpage_ = 0;       // the record after the page found last
  int32_t failuresbefore_ = 0;  // failures reported before the pending page
  bool dirty_ = true;           // the records differ from the file's (or it is missing)
  int rebuilt_ = 0;
  int kept_ = 0;
  // Per kept page, its output's path and its name; those up to keptadded_
  // are in the run's written pages already.
  std::vector<std::pair<uint32_t, std::string_view>> keptpages_;
  size_t keptadded_ = 0;
  IncrementalBuild* previous_;
};

}  // namespace qs
