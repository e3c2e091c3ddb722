#include "engine/incremental.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "files/outputname.h"
#include "files/paths.h"
#include "files/sources.h"
#include "foundation/digest.h"
#include "foundation/error.h"
#include "foundation/factstore.h"
#include "foundation/formatter.h"
#include "foundation/text.h"
#include "platform/platform.h"

namespace qs {

namespace {

constexpr std::string_view kHeader = "quernstow records 3\n";
/// A stamp within this many seconds of the run's start may still change in
/// the same second without its stamp showing it.
constexpr int64_t kSettleSeconds = 2;

IncrementalBuild*& activebuild() {
  static IncrementalBuild* build = nullptr;
  return build;
}

// ---- the global key: every stored setting and project record as text ----

void appendnumber(std::string& out, int64_t v) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v);
  out.append(digits, end);
}

void keyfield(std::string& out, const std::string& s) {
  appendnumber(out, static_cast<int64_t>(s.size()));
  (out += ':') += s;
}
void keyfield(std::string& out, int32_t v) {
  appendnumber(out, v);
  out += ';';
}
void keyfield(std::string& out, const Slist& l) {
  out += '[';
  for (const std::string& s : l) keyfield(out, s);
  out += ']';
}
void keyfield(std::string& out, const BindingList& l) {
  out += '[';
  for (const Binding& b : l) {
    keyfield(out, b.name);
    keyfield(out, b.value);
  }
  out += ']';
}

template <class T>
void keyrecord(std::string& out, const T& record) {
  out += Kind<T>::name;
  out += '(';
  std::apply([&](auto... member) { (keyfield(out, record.*member), ...); }, Kind<T>::fields);
  out += ')';
}

template <class Store>
void keyrecords(std::string& out, const Store& store) {
  if constexpr (requires { store.first(); }) {
    if (const auto* r = store.first()) keyrecord(out, *r);
  } else {
    for (const auto& r : store) keyrecord(out, r);
  }
}

// ---- the record file's text: tab-separated fields, one record a line ----
//
//   quernstow records 2
//   G  <the global key>
//   F  <path>                                      one per path, numbered from 0
//   I  R <path> <value> <size> <time> <settled>    one per input, numbered from 0
//   I  E|L <path> <value>
//   P  <key> <output path> <size> <time> <ctag> <ct> <input>,<input>,...,
//   W  <fragment root> <source root>               the unlisted-file walk, at most once
//   D  <folder> <size> <time> <settled>            each folder it listed
//   C  <path>                                      each file it age-tested, in order
//   E  <digest of all the lines before>
//
// Texts are written with "%" and the bytes that end fields and lines as
// "%" and two hexadecimal digits, so that a text without them is its own
// file form.

bool needsescape(char c) {
  return c == '%' || c == '\t' || c == '\n' || c == '\r';
}

std::string fileform(std::string_view s) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (!needsescape(c)) {
      out += c;
      continue;
    }
    auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

int hexdigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string plainform(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    int hi = i + 2 < s.size() && s[i] == '%' ? hexdigit(s[i + 1]) : -1;
    int lo = hi >= 0 ? hexdigit(s[i + 2]) : -1;
    if (lo < 0) {
      out += s[i];
      continue;
    }
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

/// The plain text of a file-form text: the text itself when it holds no
/// escape, else its decoded copy in scratch.
std::string_view plainview(std::string_view s, std::string& scratch) {
  if (s.find('%') == std::string_view::npos) return s;
  scratch = plainform(s);
  return scratch;
}

/// True when the file-form text stands for plain.
bool sametext(std::string_view fileformtext, std::string_view plain) {
  if (fileformtext.find('%') == std::string_view::npos) return fileformtext == plain;
  return plainform(fileformtext) == plain;
}

template <class T>
bool number(std::string_view s, T& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

/// The numbers of a list written with a comma after each, each below limit.
bool numberlist(std::string_view s, size_t limit, std::deque<uint32_t>& out) {
  const char* at = s.data();
  const char* end = at + s.size();
  while (at != end) {
    uint32_t v;
    auto [next, ec] = std::from_chars(at, end, v);
    if (ec != std::errc() || next == end || *next != ',' || v >= limit) return false;
    out.push_back(v);
    at = next + 1;
  }
  return true;
}

/// The position of the first tab or line end in text from at on; text ends
/// with a line end. Eight bytes at a time: the record file is megabytes.
size_t nextstop(std::string_view text, size_t at) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    for (; at + 8 <= text.size(); at += 8) {
      uint64_t w;
      std::memcpy(&w, text.data() + at, 8);
      uint64_t tabs = w ^ (kOnes * '\t'), ends = w ^ (kOnes * '\n');
      // A byte of zero in either marks a stop; the lowest marked one is
      // always a true stop.
      uint64_t zero = (((tabs - kOnes) & ~tabs) | ((ends - kOnes) & ~ends)) & kHighs;
      if (zero) return at + static_cast<size_t>(std::countr_zero(zero) / 8);
    }
  }
  while (text[at] != '\t' && text[at] != '\n') ++at;
  return at;
}

/// Splits the line that starts at pos in text (which ends with a line end)
/// at its tabs into at most max fields, and moves pos past it; 0 when the
/// line has more.
size_t splitline(std::string_view text, size_t& pos, std::string_view* f, size_t max) {
  size_t n = 0;
  size_t start = pos;
  for (size_t at = pos;; ++at) {
    at = nextstop(text, at);
    char c = text[at];
    if (n < max) f[n] = text.substr(start, at - start);
    ++n;
    start = at + 1;
    if (c == '\n') {
      pos = start;
      return n > max ? 0 : n;
    }
  }
}

int64_t seconds(const platform::Entry& e) {
  return platform::secondsof(e.written);
}

IncrementalBuild::Stamp stampof(const platform::Entry& e) {
  return {seconds(e), e.size};
}

/// The entry at path, nothing when it cannot be looked at: the page then
/// counts as changed, and its build meets the same failure and reports it.
std::optional<platform::Entry> statquietly(std::string_view path) {
  try {
    return platform::stat(path);
  } catch (const RuntimeError&) {
    return std::nullopt;
  }
}

/// True when an entry at path can lie only inside its folder as written:
/// a relative path of plain steps, where no drive, share or "." or ".."
/// step can lead elsewhere.
bool plainrelative(std::string_view path) {
  if (path.empty() || path.find(':') != std::string_view::npos ||
      path.find('/') != std::string_view::npos)
    return false;
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('\\', start);
    std::string_view step =
        path.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (step.empty() || step == "." || step == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

uint32_t texthash(std::string_view text) {
  uint64_t h = std::hash<std::string_view>()(text);
  return static_cast<uint32_t>(h ^ (h >> 32));
}

/// The hash that finds an input by what it is.
uint32_t inputhash(char kind, uint32_t path, std::string_view value) {
  return texthash(value) ^ (path * 0x9e3779b9u) ^ static_cast<unsigned char>(kind);
}

std::string globalkey() {
  const FactStore& f = facts();
  std::string key;
  // Every setting and project record counts, but for two settings that
  // never change a page: quiet (what a run prints) and incremental (whether
  // records are kept).
  std::apply(
      [&](const auto&... member) {
        (
            [&] {
              using T = kindof<decltype(member)>;
              if constexpr (!std::is_same_v<T, Quiet> && !std::is_same_v<T, Incremental>)
                keyrecords(key, member);
            }(),
            ...);
      },
      f.settings.members());
  std::apply([&](const auto&... member) { (keyrecords(key, member), ...); }, f.project.members());
  std::string exe = platform::exepath();
  key += "|exe:" + exe + "|";
  if (std::optional<platform::Entry> e = platform::stat(exe)) {
    IncrementalBuild::Stamp s = stampof(*e);
    key += std::to_string(s.size) + ":" + std::to_string(s.time);
  }
  return digest(key += "|work:" + platform::workfolder());
}

}  // namespace

IncrementalBuild::IncrementalBuild(std::string file)
    : file_(std::move(file)), globalkey_(globalkey()), previous_(activebuild()) {
  runstart_ = platform::secondsof(platform::now().stamp());
  load();
  activebuild() = this;
}

IncrementalBuild::~IncrementalBuild() {
  activebuild() = previous_;
}

IncrementalBuild* IncrementalBuild::active() {
  return activebuild();
}

void IncrementalBuild::load() {
  try {
    if (!platform::stat(file_)) return;
    loaded_ = platform::readfile(file_);
  } catch (const RuntimeError& e) {
    // A file gone since the look counts as none: every page is built. Any
    // other failure to read it reaches the run's report.
    if (!isabsent(e)) throw;
    return;
  }
  if (!parse(loaded_)) {
    // The look-ahead goes first: it holds views of the paths.
    ahead_.reset();
    aheadslot_.clear();
    aheadplain_.clear();
    paths_.clear();
    inputs_.clear();
    pageinputs_.clear();
    pages_.clear();
    pagebykey_ = Index();
    writer_.clear();
    walk_.reset();
    loaded_.clear();
    return;
  }
  dirty_ = false;
  checked_.assign(inputs_.size(), 0);
  same_.assign(inputs_.size(), 0);
  outputused_.assign(paths_.size(), 0);
}

bool IncrementalBuild::parse(std::string_view text) {
  if (!text.starts_with(kHeader)) return false;
  size_t close = text.rfind("\nE\t");
  if (close == std::string_view::npos) return false;
  std::string_view body = text.substr(0, close + 1);
  if (text.substr(close + 3) != digest(body) + "\n") return false;
  // Room for the pages at once (a page's line is longer than this).
  pagebykey_.reserve(body.size() / 256);
  size_t pos = kHeader.size();
  bool keyseen = false;
  std::string_view f[9];
  while (pos < body.size()) {
    size_t n = splitline(body, pos, f, std::size(f));
    if (n == 0 || f[0].size() != 1) return false;
    if (!keyseen) {
      // The key comes first: records made under another one are not read.
      if (f[0] != "G" || n != 2 || f[1] != globalkey_) return false;
      keyseen = true;
    } else {
      // The paths and inputs come before the pages: their looks start while
      // the pages are read.
      if (f[0][0] == 'P' && !lookedahead_) lookahead();
      if (!parseline(f[0][0], f, n)) return false;
    }
  }
  return keyseen;
}

bool IncrementalBuild::parseline(char tag, std::string_view* f, size_t n) {
  if (tag == 'W' || tag == 'D' || tag == 'C') return parsewalkline(tag, f, n);
  if (tag == 'F' && n == 2 && !f[1].empty()) {
    paths_.push_back(f[1]);
    return true;
  }
  uint32_t path;
  if (tag == 'I' && n >= 4 && f[1].size() == 1 && number(f[2], path) && path < paths_.size()) {
    InputRecord r{f[3], {}, path, f[1][0], false};
    if (r.kind == 'R') {
      if (n != 7 || !number(f[4], r.stamp.size) || !number(f[5], r.stamp.time)) return false;
      r.settled = f[6] == "1";
    } else if (n != 4 || (r.kind != 'E' && r.kind != 'L')) {
      return false;
    }
    inputs_.push_back(r);
    return true;
  }
  PageRecord p{f[1], 0, {}, {}, 0, static_cast<uint32_t>(pageinputs_.size()), 0, true};
  if (tag != 'P' || n != 8 || !number(f[2], p.output) || p.output >= paths_.size() ||
      !number(f[3], p.outstamp.size) || !number(f[4], p.outstamp.time) ||
      !number(f[5], p.endctag) || !numberlist(f[7], inputs_.size(), pageinputs_))
    return false;
  p.endct = f[6];
  p.count = static_cast<uint32_t>(pageinputs_.size()) - p.first;
  uint32_t hash = texthash(p.key);
  if (std::optional<uint32_t> earlier = pagebykey_.find(
          hash, [&](uint32_t k) { return pages_[k].live && pages_[k].key == p.key; }))
    pages_[*earlier].live = false;
  auto number = static_cast<uint32_t>(pages_.size());
  pagebykey_.insert(hash, number);
  pages_.push_back(p);
  writtenby(p.output, number);
  return true;
}

bool IncrementalBuild::parsewalkline(char tag, std::string_view* f, size_t n) {
  if (tag == 'W') {
    if (walk_ || n != 3) return false;
    walk_ = WalkRecord{plainform(f[1]), plainform(f[2]), {}, {}};
    return true;
  }
  if (!walk_) return false;
  if (tag == 'C' && n == 2) {
    walk_->candidates.push_back(plainform(f[1]));
    return true;
  }
  WalkFolder d{plainform(f[1]), {}, f[4] == "1"};
  if (tag != 'D' || n != 5 || !number(f[2], d.stamp.size) || !number(f[3], d.stamp.time))
    return false;
  walk_->folders.push_back(std::move(d));
  return true;
}

std::string IncrementalBuild::pagekey(const std::string& pagename) const {
  const FactStore& f = facts();
  const ClonedFrom& c = f.isclonedfrom.get();
  std::string key;
  keyfield(key, pagename);
  keyfield(key, c.clone);
  keyfield(key, c.page);
  keyfield(key, f.ct.get());
  keyfield(key, f.ctag.get());
  return digest(key);
}

void IncrementalBuild::writtenby(uint32_t path, uint32_t page) {
  if (writer_.size() <= path) writer_.resize(paths_.size(), kNone);
  uint32_t& writer = writer_[path];
  if (writer != kNone && writer != page) pages_[writer].live = false;
  writer = page;
}

void IncrementalBuild::lookahead() {
  lookedahead_ = true;
  // Only while nothing has been written: the answers stand for this epoch.
  if (epoch_ != 1) return;
  aheadslot_.assign(paths_.size(), kNone);
  std::vector<std::string_view> paths;
  // The inputs are numbered in the order the pages first use them.
  for (const InputRecord& r : inputs_) {
    // What was found, as a file's content or a look-up; paths that were
    // missing are answered by their folder (see knownabsent).
    bool found =
        r.kind == 'R' ? !r.value.starts_with('!') : r.kind == 'E' && r.value.starts_with('+');
    if (!found || aheadslot_[r.path] != kNone) continue;
    aheadslot_[r.path] = static_cast<uint32_t>(paths.size());
    std::string_view path = paths_[r.path];
    if (path.find('%') != std::string_view::npos) path = aheadplain_.emplace_back(plainform(path));
    paths.push_back(path);
  }
  ahead_ = std::make_unique<platform::LookAhead>(std::move(paths));
}

void IncrementalBuild::newepoch() {
  ++epoch_;
  ahead_.reset();
}

const IncrementalBuild::Look& IncrementalBuild::look(uint32_t path) {
  if (look_.path == path && look_.epoch == epoch_) return look_;
  look_.path = path;
  look_.epoch = epoch_;
  look_.entry.reset();
  look_.failure.clear();
  if (ahead_ && path < aheadslot_.size() && aheadslot_[path] != kNone) {
    if (const std::optional<platform::Entry>& e = ahead_->answer(aheadslot_[path])) {
      look_.entry = e;
      return look_;
    }
  }
  std::string scratch;
  try {
    look_.entry = platform::stat(plainview(paths_[path], scratch));
  } catch (const RuntimeError& e) {
    look_.failure = failurevalue(e);
  }
  return look_;
}

bool IncrementalBuild::knownabsent(std::string_view path) {
  if (!plainrelative(path)) return false;
  size_t slash = path.rfind('\\');
  if (slash == std::string_view::npos) return false;
  // Many pages look for a name in the same missing folder (a name tried
  // against the working folder first): one look at the folder answers all.
  auto& [epoch, absent] = absentfolders_[std::string(path.substr(0, slash))];
  if (epoch != epoch_) {
    epoch = epoch_;
    try {
      absent = !platform::stat(path.substr(0, slash));
    } catch (const RuntimeError&) {
      // Not known to be absent: the look at the name itself follows and
      // records whatever failure it meets as the input's value.
      absent = false;
    }
  }
  return absent;
}

bool IncrementalBuild::checkcontent(InputRecord& r) {
  std::string scratch;
  std::string_view path = plainview(paths_[r.path], scratch);
  if (r.value.starts_with('!')) return sametext(r.value, inputvalue('R', path));
  const Look& l = look(r.path);
  if (!l.entry || (l.entry->attributes & platform::kFolder)) return false;
  Stamp stamp = stampof(*l.entry);
  bool settled = seconds(*l.entry) < runstart_ - kSettleSeconds;
  if (stamp == r.stamp && r.settled) return true;
  if (!sametext(r.value, inputvalue('R', path))) return false;
  // Same content under a new stamp (touched, or written back unchanged).
  dirty_ = true;
  r.stamp = stamp;
  r.settled = settled;
  return true;
}

bool IncrementalBuild::checkinput(InputRecord& r) {
  if (r.kind == 'R') return checkcontent(r);
  std::string scratch;
  std::string_view path = plainview(paths_[r.path], scratch);
  if (r.kind == 'L') return sametext(r.value, inputvalue('L', path));
  if (r.value == "-" && knownabsent(path)) return true;
  const Look& l = look(r.path);
  return sametext(r.value, l.failure.empty() ? entryvalue(l.entry) : l.failure);
}

bool IncrementalBuild::unchanged(uint32_t input) {
  if (checked_[input] != epoch_) {
    same_[input] = checkinput(inputs_[input]);
    checked_[input] = epoch_;
  }
  return same_[input];
}

std::optional<IncrementalBuild::Stamp> IncrementalBuild::stampnow(std::string_view path) {
  std::optional<platform::Entry> e = statquietly(path);
  if (!e || (e->attributes & platform::kFolder)) return std::nullopt;
  return stampof(*e);
}

bool IncrementalBuild::listedfile(std::string_view path) {
  size_t slash = path.rfind('\\');
  if (slash == std::string_view::npos) return false;
  std::string_view folder = path.substr(0, slash);
  // Pages of one folder come one after another: the folder of the last one
  // is tried first.
  if (!lastfolder_ || lastfolder_->first != folder) {
    auto it = filesin_.find(folder);
    if (it == filesin_.end()) {
      it = filesin_.emplace(std::string(folder), FolderFiles()).first;
      FolderFiles& f = it->second;
      try {
        f.names = platform::listfiles(folder);
        f.listed = true;
      } catch (const RuntimeError&) {
        // Not known to be there: the look at the output itself follows.
      }
      f.byname.reserve(f.names.size());
      for (uint32_t k = 0; k < f.names.size(); ++k) f.byname.insert(texthash(f.names[k]), k);
    }
    lastfolder_ = &*it;
  }
  const FolderFiles& f = lastfolder_->second;
  std::string_view name = path.substr(slash + 1);
  return f.listed && f.byname.find(texthash(name), [&](uint32_t k) { return f.names[k] == name; });
}

bool IncrementalBuild::outputthere(const PageRecord& p) {
  std::string scratch;
  std::string_view path = plainview(paths_[p.output], scratch);
  // Before any page is built its output can only be as the last run left
  // it, but for an edit by hand in the build folder, which is not looked
  // for: one listing of the folder answers for all its pages.
  if (epoch_ == 1 && listedfile(path)) return true;
  // After, a page built in this run (or a program it ran) may have written
  // over it.
  std::optional<Stamp> out = stampnow(path);
  return out && *out == p.outstamp;
}

bool IncrementalBuild::uptodate(const std::string& pagename) {
  pendingkey_ = pagekey(pagename);
  failuresbefore_ = facts().failures.get();
  std::optional<uint32_t> found = findnextpage(pendingkey_);
  if (!found) return false;
  const PageRecord& p = pages_[*found];
  if (outputused_[p.output]) return false;
  if (!lookedahead_) lookahead();
  if (!outputthere(p)) return false;
  std::string scratch;
  for (uint32_t k = p.first; k < p.first + p.count; ++k)
    if (!unchanged(pageinputs_[k])) return false;
  outputused_[p.output] = 1;
  keptpages_.emplace_back(p.output, pagename);
  facts().ct.set(std::string(plainview(p.endct, scratch)));
  facts().ctag.set(p.endctag);
  ++kept_;
  return true;
}

void IncrementalBuild::Index::place(Slot s) {
  const size_t mask = slots_.size() - 1;
  size_t i = s.hash & mask;
  while (slots_[i].number != kEmpty) i = (i + 1) & mask;
  slots_[i] = s;
}

void IncrementalBuild::Index::reserve(size_t count) {
  size_t size = 64;
  while (size < 2 * count) size *= 2;
  if (size <= slots_.size()) return;
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(size, Slot{0, kEmpty}));
  for (const Slot& s : old)
    if (s.number != kEmpty) place(s);
}

void IncrementalBuild::Index::insert(uint32_t hash, uint32_t number) {
  reserve(count_ + 1);
  place(Slot{hash, number});
  ++count_;
}

std::optional<uint32_t> IncrementalBuild::findnextpage(std::string_view key) {
  std::optional<uint32_t> found;
  if (nextpage_ < pages_.size() && pages_[nextpage_].live && pages_[nextpage_].key == key)
    found = nextpage_;
  else
    found = findpage(key);
  if (found) nextpage_ = *found + 1;
  return found;
}

std::optional<uint32_t> IncrementalBuild::findpage(std::string_view key) const {
  return pagebykey_.find(texthash(key),
                         [&](uint32_t k) { return pages_[k].live && pages_[k].key == key; });
}

std::string_view IncrementalBuild::keep(std::string_view text) {
  constexpr size_t kBlock = 256 * 1024;
  if (texts_.empty() || texts_.back().capacity() - texts_.back().size() < text.size()) {
    texts_.emplace_back().reserve(std::max(kBlock, text.size()));
  }
  std::string& block = texts_.back();
  size_t at = block.size();
  block.append(text);  // within the capacity: the block's texts stay where they are
  return std::string_view(block).substr(at);
}

void IncrementalBuild::makeindex() {
  if (indexed_) return;
  indexed_ = true;
  pathbytext_.reserve(paths_.size());
  for (uint32_t k = 0; k < paths_.size(); ++k) pathbytext_.insert(texthash(paths_[k]), k);
  inputbykey_.reserve(inputs_.size());
  for (uint32_t k = 0; k < inputs_.size(); ++k) {
    const InputRecord& r = inputs_[k];
    inputbykey_.insert(inputhash(r.kind, r.path, r.value), k);
  }
}

uint32_t IncrementalBuild::pathid(std::string_view text) {
  uint32_t hash = texthash(text);
  if (std::optional<uint32_t> found =
          pathbytext_.find(hash, [&](uint32_t k) { return paths_[k] == text; }))
    return *found;
  auto id = static_cast<uint32_t>(paths_.size());
  paths_.push_back(keep(text));
  outputused_.push_back(0);
  pathbytext_.insert(hash, id);
  return id;
}

uint32_t IncrementalBuild::inputindex(const Input& in) {
  // The value is part of the key: a page recorded earlier may still refer to
  // the same path with what it read then, and must keep comparing to that.
  uint32_t path = pathid(fileform(in.path));
  std::string value = fileform(in.value);
  uint32_t hash = inputhash(in.kind, path, value);
  std::optional<uint32_t> found = inputbykey_.find(hash, [&](uint32_t k) {
    const InputRecord& r = inputs_[k];
    return r.kind == in.kind && r.path == path && r.value == value;
  });
  uint32_t i;
  if (found) {
    i = *found;
  } else {
    i = static_cast<uint32_t>(inputs_.size());
    inputbykey_.insert(hash, i);
    inputs_.push_back(InputRecord{keep(value), {}, path, in.kind, false});
    checked_.push_back(0);
    same_.push_back(0);
  }
  InputRecord& r = inputs_[i];
  if (r.kind == 'R') {
    // The stamp the build saw before it read the file, else one looked at
    // now: a file written in between is newer than its stamp, which the
    // next run then sees as changed or not settled.
    std::optional<platform::Entry> e = in.before;
    if (!e) e = look(path).entry;
    bool file = e && !(e->attributes & platform::kFolder);
    r.stamp = file ? stampof(*e) : Stamp{};
    r.settled = file && seconds(*e) < runstart_ - kSettleSeconds;
  }
  checked_[i] = epoch_;
  same_[i] = 1;
  return i;
}

void IncrementalBuild::built(const std::string& pagename, const InputLog& log, bool ok) {
  ++rebuilt_;
  dirty_ = true;
  // A page written now may be what a later page reads: every input is
  // looked at afresh from here on.
  newepoch();
  makeindex();
  std::string output = savedname(getproperfnorurl(pagename));
  uint32_t out = pathid(fileform(output));
  outputused_[out] = 1;
  if (std::optional<uint32_t> found = findpage(pendingkey_)) pages_[*found].live = false;
  // Whatever page the output held, it is not the one recorded for it.
  writtenby(out, kNone);
  // A build that reported a failure is built again next time, so that the
  // failure is reported (and the run fails) as a full build would.
  if (!ok || log.isvolatile() || facts().failures.get() != failuresbefore_) return;
  std::optional<Stamp> outstamp = stampnow(output);
  if (!outstamp) return;
  PageRecord p{keep(pendingkey_),
               out,
               *outstamp,
               keep(fileform(facts().ct.get())),
               facts().ctag.get(),
               static_cast<uint32_t>(pageinputs_.size()),
               0,
               true};
  for (const Input& in : log.inputs()) pageinputs_.push_back(inputindex(in));
  p.count = static_cast<uint32_t>(pageinputs_.size()) - p.first;
  auto number = static_cast<uint32_t>(pages_.size());
  pagebykey_.insert(texthash(p.key), number);
  pages_.push_back(p);
  writtenby(out, number);
}

void IncrementalBuild::addkept(std::unordered_map<std::string, std::string>& written) {
  for (; keptadded_ < keptpages_.size(); ++keptadded_) {
    auto& [output, pagename] = keptpages_[keptadded_];
    written.emplace(qs::uppercase(plainform(paths_[output])), std::move(pagename));
  }
}

bool IncrementalBuild::walkholds(const std::string& fragmentroot,
                                 const std::string& sourceroot) const {
  if (!walk_ || walk_->fragmentroot != fragmentroot || walk_->sourceroot != sourceroot)
    return false;
  for (const WalkFolder& d : walk_->folders) {
    if (!d.settled) return false;
    std::optional<platform::Entry> e = statquietly(d.path);
    if (!e || !(e->attributes & platform::kFolder) || stampof(*e) != d.stamp) return false;
  }
  return true;
}

std::optional<IncrementalBuild::WalkRecord> IncrementalBuild::walkrecord(
    const WalkTrace& trace, const std::string& fragmentroot, const std::string& sourceroot) const {
  // A walk that could not list a folder is walked again, and reports
  // again, next time.
  if (!trace.complete) return std::nullopt;
  WalkRecord w{fragmentroot, sourceroot, {}, trace.candidates};
  for (const WalkTrace::Folder& d : trace.folders) {
    if (!d.entry || !(d.entry->attributes & platform::kFolder)) return std::nullopt;
    w.folders.push_back(
        {d.path, stampof(*d.entry), seconds(*d.entry) < runstart_ - kSettleSeconds});
  }
  return w;
}

void IncrementalBuild::walkunlisted(const Slist& listed, const std::string& fragmentroot,
                                    const std::string& sourceroot) {
  // The unlisted pass may have made its source folder first: what follows
  // is looked at afresh.
  newepoch();
  if (walkholds(fragmentroot, sourceroot) && replayunknowns(fragmentroot, walk_->candidates))
    return;
  WalkTrace trace;
  walkunknowns(listed, fragmentroot, sourceroot, &trace);
  std::optional<WalkRecord> w = walkrecord(trace, fragmentroot, sourceroot);
  if (w == walk_) return;
  walk_ = std::move(w);
  dirty_ = true;
}

void IncrementalBuild::serialisewalk(std::string& out) const {
  if (!walk_) return;
  ((((out += "W\t") += fileform(walk_->fragmentroot)) += '\t') += fileform(walk_->sourceroot)) +=
      '\n';
  for (const WalkFolder& d : walk_->folders) {
    ((out += "D\t") += fileform(d.path)) += '\t';
    appendnumber(out, d.stamp.size);
    out += '\t';
    appendnumber(out, d.stamp.time);
    out += d.settled ? "\t1\n" : "\t0\n";
  }
  for (const std::string& c : walk_->candidates) ((out += "C\t") += fileform(c)) += '\n';
}

std::string IncrementalBuild::serialise() const {
  // Only the paths and inputs some page still refers to are kept, numbered
  // in the order the pages first use them.
  std::vector<uint32_t> pathnumber(paths_.size(), kNone), inputnumber(inputs_.size(), kNone);
  std::vector<uint32_t> pathorder, inputorder;
  auto usepath = [&](uint32_t k) {
    if (pathnumber[k] != kNone) return;
    pathnumber[k] = static_cast<uint32_t>(pathorder.size());
    pathorder.push_back(k);
  };
  for (const PageRecord& p : pages_) {
    if (!p.live) continue;
    usepath(p.output);
    for (uint32_t k = p.first; k < p.first + p.count; ++k) {
      uint32_t i = pageinputs_[k];
      if (inputnumber[i] != kNone) continue;
      inputnumber[i] = static_cast<uint32_t>(inputorder.size());
      inputorder.push_back(i);
      usepath(inputs_[i].path);
    }
  }
  // The text is made in place once: its size is worked out first (numbers
  // at their longest), so that it never grows by copying.
  const size_t pathdigits = std::to_string(pathorder.size()).size();
  const size_t inputdigits = std::to_string(inputorder.size()).size();
  constexpr size_t kStampDigits = 10 + 1 + 20;
  size_t size = kHeader.size() + globalkey_.size() + 40;
  for (uint32_t k : pathorder) size += 3 + paths_[k].size();
  for (uint32_t k : inputorder)
    size +=
        6 + pathdigits + inputs_[k].value.size() + (inputs_[k].kind == 'R' ? kStampDigits + 3 : 0);
  for (const PageRecord& p : pages_)
    if (p.live)
      size += 3 + p.key.size() + pathdigits + kStampDigits + 11 + p.endct.size() + 5 +
              p.count * (inputdigits + 1);
  if (walk_) {
    // Each text at most three times its length once escaped.
    size += 8 + 3 * (walk_->fragmentroot.size() + walk_->sourceroot.size());
    for (const WalkFolder& d : walk_->folders) size += 3 * d.path.size() + kStampDigits + 7;
    for (const std::string& c : walk_->candidates) size += 3 * c.size() + 3;
  }
  std::string out;
  out.reserve(size);
  ((out += kHeader) += "G\t") += globalkey_;
  for (uint32_t k : pathorder) (out += "\nF\t") += paths_[k];
  for (uint32_t k : inputorder) {
    const InputRecord& r = inputs_[k];
    ((out += "\nI\t") += r.kind) += '\t';
    appendnumber(out, pathnumber[r.path]);
    (out += '\t') += r.value;
    if (r.kind != 'R') continue;
    out += '\t';
    appendnumber(out, r.stamp.size);
    out += '\t';
    appendnumber(out, r.stamp.time);
    out += r.settled ? "\t1" : "\t0";
  }
  for (const PageRecord& p : pages_) {
    if (!p.live) continue;
    ((out += "\nP\t") += p.key) += '\t';
    appendnumber(out, pathnumber[p.output]);
    out += '\t';
    appendnumber(out, p.outstamp.size);
    out += '\t';
    appendnumber(out, p.outstamp.time);
    out += '\t';
    appendnumber(out, p.endctag);
    ((out += '\t') += p.endct) += '\t';
    for (uint32_t k = p.first; k < p.first + p.count; ++k) {
      appendnumber(out, inputnumber[pageinputs_[k]]);
      out += ',';
    }
  }
  out += '\n';
  serialisewalk(out);
  std::string close = digest(out);
  ((out += "E\t") += close) += '\n';
  return out;
}

void IncrementalBuild::save() {
  if (!dirty_) return;  // the file on disk says all there is to say
  // The indexes served recording; their memory goes to the file's text.
  pathbytext_ = Index();
  inputbykey_ = Index();
  indexed_ = false;
  std::string temp = file_ + ".tmp";
  try {
    platform::writefile(temp, serialise());
    if (platform::stat(file_)) platform::removefile(file_);
    platform::renamefile(temp, file_);
  } catch (const RuntimeError& e) {
    // A build folder gone during the run keeps no records: the next run
    // builds every page, slow but not wrong. Any other failure (a full
    // disk, say) reaches the run's report.
    if (!isabsent(e)) throw;
  }
}

std::string IncrementalBuild::summary() const {
  return formattext("Rebuilt: %, up to date: %\n",
                    {static_cast<int32_t>(rebuilt_), static_cast<int32_t>(kept_)});
}

}  // namespace qs
