#include "engine/incremental.h"

#include <algorithm>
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

constexpr std::string_view kHeader = "quernstow records 4\n";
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
  out.append(digits, static_cast<size_t>(end - digits));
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

/// Every record of the store: all of a list, the one of a single record.
template <class Store>
void keyrecords(std::string& out, const Store& store) {
  if constexpr (requires { store.begin(); }) {
    for (const auto& r : store) keyrecord(out, r);
  } else if (const auto* r = store.first()) {
    keyrecord(out, *r);
  }
}

// ---- the record file ----
//
// Binary, in the host's byte order (checked), so that a run reads it with
// no parsing to speak of:
//
//   "quernstow records 4\n"
//   u32 byte-order mark, u32 length and bytes of the global key
//   u32 counts: paths, outputs, paths looked at ahead, inputs, pages, page
//       inputs, bytes of text, bytes of the walk
//   the text: every path, input value and carried text, one after another
//   the walk: lines of tab-separated fields, the output folders first,
//   then the unlisted-file walk
//       O <folder> <size> <time> <settled>    each output folder, as listed
//       W <fragment root> <source root>       at most once
//       D <folder> <size> <time> <settled>    each folder the walk listed
//       C <path>                              each file it age-tested, in order
//   per path: u32 offset and length in the text; first the outputs, then
//       those an input found something at (looked at ahead), then the rest
//   per input: u32 path, offset and length of its value, size; i64 time;
//       u8 kind ('R', 'E' or 'L') and settled
//   per page: its key (32 bytes); u32 output, size; i64 time; i32 carried
//       tag; u32 offset and length of the carried text, count of inputs
//   per page input: u32 input, the pages' inputs one page after another
//   the digest of everything before it (32 bytes)
//
// Texts are kept with "%" and the bytes that end fields and lines (which
// the walk's lines use) as "%" and two hexadecimal digits, so that a text
// without them is its own file form.

constexpr uint32_t kByteOrder = 0x01020304;
constexpr size_t kPathBytes = 8, kInputBytes = 26, kPageBytes = 32 + 32, kPageInputBytes = 4,
                 kDigestBytes = 32;
// The tables are read where they lie (see Rows), each row checked once
// when the file is loaded; the fields of their rows are at these offsets.
namespace inputrow {
constexpr size_t kPath = 0, kValue = 4, kSize = 12, kTime = 16, kKind = 24, kSettled = 25;
}
namespace pagerow {
constexpr size_t kKey = 0, kOutput = 32, kSize = 36, kTime = 40, kTag = 48, kCarried = 52,
                 kCount = 60;
}

/// The integer of type T at p, in the host's byte order.
template <class T>
T rowfield(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

/// The text that the offset and length at p give in text; nothing when it
/// does not lie within.
std::optional<std::string_view> textfield(const char* p, std::string_view text) {
  auto offset = rowfield<uint32_t>(p);
  auto length = rowfield<uint32_t>(p + 4);
  if (offset > text.size() || length > text.size() - offset) return std::nullopt;
  return text.substr(offset, length);
}

/// Appends integers in the host's byte order.
template <class T>
void put(std::string& out, T v) {
  char bytes[sizeof v];
  std::memcpy(bytes, &v, sizeof v);
  out.append(bytes, sizeof v);
}

/// Reads what put wrote, with every read checked against the end.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  template <class T>
  T get() {
    T v{};
    if (bytes_.size() - at_ < sizeof v) {
      ok_ = false;
      return v;
    }
    std::memcpy(&v, bytes_.data() + at_, sizeof v);
    at_ += sizeof v;
    return v;
  }
  std::string_view take(size_t n) {
    if (bytes_.size() - at_ < n) {
      ok_ = false;
      return {};
    }
    at_ += n;
    return bytes_.substr(at_ - n, n);
  }
  size_t left() const { return bytes_.size() - at_; }
  bool ok() const { return ok_; }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
  bool ok_ = true;
};

bool needsescape(char c) {
  return c == '%' || c == '\t' || c == '\n' || c == '\r';
}

/// The file form of s: s itself when it holds nothing to escape (nearly
/// always), else its escaped copy in scratch.
std::string_view fileform(std::string_view s, std::string& scratch) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  size_t plain = 0;
  while (plain < s.size() && !needsescape(s[plain])) ++plain;
  if (plain == s.size()) return s;
  scratch.assign(s.substr(0, plain));
  for (char c : s.substr(plain)) {
    if (!needsescape(c)) {
      scratch += c;
      continue;
    }
    auto byte = static_cast<unsigned char>(c);
    scratch += '%';
    scratch += kDigits[byte >> 4];
    scratch += kDigits[byte & 15];
  }
  return scratch;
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

/// Splits the line that starts at pos in text (which ends with a line end)
/// at its tabs into at most max fields, and moves pos past it; 0 when the
/// line has more.
size_t splitline(std::string_view text, size_t& pos, std::string_view* f, size_t max) {
  const char* at = text.data() + pos;
  const char* end = static_cast<const char*>(std::memchr(at, '\n', text.size() - pos));
  pos = static_cast<size_t>(end - text.data()) + 1;
  size_t n = 0;
  for (;;) {
    const char* tab = static_cast<const char*>(std::memchr(at, '\t', end - at));
    const char* stop = tab ? tab : end;
    if (n < max) f[n] = std::string_view(at, static_cast<size_t>(stop - at));
    ++n;
    if (!tab) return n > max ? 0 : n;
    at = tab + 1;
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
    // Its threads get going while the file is read.
    ahead_ = std::make_unique<platform::LookAhead>();
    loaded_ = platform::readview(file_);
  } catch (const RuntimeError& e) {
    // A file gone since the look counts as none: every page is built. Any
    // other failure to read it reaches the run's report.
    if (!isabsent(e)) throw;
    return;
  }
  if (!parse(loaded_->bytes())) {
    unload();
    return;
  }
  dirty_ = false;
  keptpages_.reserve(pagecount());
  checked_.assign(inputcount(), 0);
  same_.assign(inputcount(), 0);
  outputused_.assign(pathcount(), 0);
}

void IncrementalBuild::unload() {
  // The look-ahead goes first: it holds views of the paths.
  ahead_.reset();
  aheadcount_ = 0;
  aheadplain_.clear();
  filesin_.clear();
  lastfolder_ = nullptr;
  rows_ = Rows();
  rowfirst_.clear();
  paths_.clear();
  inputs_.clear();
  pageinputs_.clear();
  pages_.clear();
  live_.clear();
  restamped_.clear();
  pagebykey_ = Index();
  writer_.clear();
  walk_.reset();
  recordedfolders_.clear();
  loaded_.reset();
}

bool IncrementalBuild::parse(std::string_view text) {
  if (!text.starts_with(kHeader) || text.size() < kHeader.size() + kDigestBytes) return false;
  std::string_view body = text.substr(0, text.size() - kDigestBytes);
  Reader r(body.substr(kHeader.size()));
  // The key comes first: records made under another one are not read.
  if (r.get<uint32_t>() != kByteOrder) return false;
  auto keylength = r.get<uint32_t>();
  if (r.take(keylength) != globalkey_) return false;
  uint32_t n[8];
  for (uint32_t& count : n) count = r.get<uint32_t>();
  const auto [paths, outputs, ahead, inputs, pages, pageinputs, textbytes, walkbytes] = n;
  // Every part has the size its count gives it, or the file is not read.
  uint64_t size = uint64_t{textbytes} + walkbytes + uint64_t{paths} * kPathBytes +
                  uint64_t{inputs} * kInputBytes + uint64_t{pages} * kPageBytes +
                  uint64_t{pageinputs} * kPageInputBytes;
  if (!r.ok() || size != r.left() || uint64_t{outputs} + ahead > paths) return false;
  Rows rows;
  rows.text = r.take(textbytes);
  std::string_view walkpart = r.take(walkbytes);
  rows.paths = r.take(uint64_t{paths} * kPathBytes).data();
  rows.inputs = r.take(uint64_t{inputs} * kInputBytes).data();
  rows.pages = r.take(uint64_t{pages} * kPageBytes).data();
  rows.pageinputs = r.take(uint64_t{pageinputs} * kPageInputBytes).data();
  rows.pathcount = paths;
  for (uint32_t k = 0; k < paths; ++k) {
    std::optional<std::string_view> path = textfield(rows.paths + k * kPathBytes, rows.text);
    if (!path || path->empty()) return false;
  }
  rows_ = rows;  // the paths, for the look-ahead
  // The walk's and the output folders' lines too: the look-ahead passes by
  // an output folder that has not changed.
  if (!parsewalk(walkpart)) return false;
  // The looks start before the rest is checked, or the digest, since a
  // look changes nothing.
  aheadfirst_ = outputs;
  aheadcount_ = ahead;
  lookahead();
  if (text.substr(body.size()) != digest(body)) return false;
  for (uint32_t k = 0; k < inputs; ++k) {
    const char* row = rows.inputs + k * kInputBytes;
    auto kind = rowfield<char>(row + inputrow::kKind);
    if (rowfield<uint32_t>(row + inputrow::kPath) >= paths ||
        !textfield(row + inputrow::kValue, rows.text) ||
        (kind != 'R' && kind != 'E' && kind != 'L') ||
        rowfield<uint8_t>(row + inputrow::kSettled) > 1)
      return false;
  }
  for (uint32_t k = 0; k < pageinputs; ++k)
    if (rowfield<uint32_t>(rows.pageinputs + k * kPageInputBytes) >= inputs) return false;
  rows.inputcount = inputs;
  rows.pageinputcount = pageinputs;
  rows_ = rows;  // the pages count as they are indexed
  pagebykey_.reserve(pages);
  rowfirst_.reserve(pages);
  live_.reserve(pages);
  uint32_t first = 0;
  for (uint32_t k = 0; k < pages; ++k) {
    const char* row = rows.pages + k * kPageBytes;
    auto output = rowfield<uint32_t>(row + pagerow::kOutput);
    auto count = rowfield<uint32_t>(row + pagerow::kCount);
    if (output >= paths || !textfield(row + pagerow::kCarried, rows.text) ||
        count > pageinputs - first)
      return false;
    rowfirst_.push_back(first);
    first += count;
    live_.push_back(1);
    rows_.pagecount = k + 1;
    indexpage(k, pagekey(k), output);
  }
  return first == pageinputs;
}

std::string_view IncrementalBuild::path(uint32_t k) const {
  if (k >= rows_.pathcount) return paths_[k - rows_.pathcount];
  return *textfield(rows_.paths + k * kPathBytes, rows_.text);
}

IncrementalBuild::InputRecord IncrementalBuild::input(uint32_t k) const {
  if (k >= rows_.inputcount) return inputs_[k - rows_.inputcount];
  const char* row = rows_.inputs + k * kInputBytes;
  InputRecord r;
  r.value = *textfield(row + inputrow::kValue, rows_.text);
  r.stamp.size = rowfield<uint32_t>(row + inputrow::kSize);
  r.stamp.time = rowfield<int64_t>(row + inputrow::kTime);
  r.path = rowfield<uint32_t>(row + inputrow::kPath);
  r.kind = rowfield<char>(row + inputrow::kKind);
  r.settled = rowfield<uint8_t>(row + inputrow::kSettled) == 1;
  if (!restamped_.empty())
    if (auto it = restamped_.find(k); it != restamped_.end())
      std::tie(r.stamp, r.settled) = it->second;
  return r;
}

void IncrementalBuild::restamp(uint32_t k, Stamp stamp, bool settled) {
  if (k >= rows_.inputcount) {
    InputRecord& r = inputs_[k - rows_.inputcount];
    r.stamp = stamp;
    r.settled = settled;
  } else {
    restamped_.insert_or_assign(k, std::pair(stamp, settled));
  }
}

IncrementalBuild::PageRecord IncrementalBuild::page(uint32_t k) const {
  if (k >= rows_.pagecount) return pages_[k - rows_.pagecount];
  const char* row = rows_.pages + k * kPageBytes;
  PageRecord p;
  p.key = std::string_view(row + pagerow::kKey, 32);
  p.output = rowfield<uint32_t>(row + pagerow::kOutput);
  p.outstamp.size = rowfield<uint32_t>(row + pagerow::kSize);
  p.outstamp.time = rowfield<int64_t>(row + pagerow::kTime);
  p.endctag = rowfield<int32_t>(row + pagerow::kTag);
  p.endct = *textfield(row + pagerow::kCarried, rows_.text);
  p.first = rowfirst_[k];
  p.count = rowfield<uint32_t>(row + pagerow::kCount);
  return p;
}

std::string_view IncrementalBuild::pagekey(uint32_t k) const {
  if (k >= rows_.pagecount) return pages_[k - rows_.pagecount].key;
  return std::string_view(rows_.pages + k * kPageBytes + pagerow::kKey, 32);
}

uint32_t IncrementalBuild::pageinput(uint32_t k) const {
  if (k >= rows_.pageinputcount) return pageinputs_[k - rows_.pageinputcount];
  return rowfield<uint32_t>(rows_.pageinputs + k * kPageInputBytes);
}

bool IncrementalBuild::parsewalk(std::string_view text) {
  if (!text.empty() && text.back() != '\n') return false;
  std::string_view f[6];
  for (size_t pos = 0; pos < text.size();) {
    size_t n = splitline(text, pos, f, std::size(f));
    if (n == 0 || f[0].size() != 1 || !parsewalkline(f[0][0], f, n)) return false;
  }
  return true;
}

void IncrementalBuild::addpage(const PageRecord& p) {
  uint32_t number = pagecount();
  pages_.push_back(p);
  live_.push_back(1);
  indexpage(number, p.key, p.output);
}

void IncrementalBuild::indexpage(uint32_t number, std::string_view key, uint32_t output) {
  uint32_t hash = texthash(key);
  if (std::optional<uint32_t> earlier =
          pagebykey_.find(hash, [&](uint32_t k) { return live_[k] && pagekey(k) == key; }))
    live_[*earlier] = 0;
  pagebykey_.insert(hash, number);
  writtenby(output, number);
}

bool IncrementalBuild::parsewalkline(char tag, std::string_view* f, size_t n) {
  if (tag == 'O') {
    FolderStamp d{{}, f[4] == "1"};
    return n == 5 && number(f[2], d.stamp.size) && number(f[3], d.stamp.time) &&
           recordedfolders_.emplace(plainform(f[1]), d).second;
  }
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

void IncrementalBuild::setpendingkey(const std::string& pagename) {
  const FactStore& f = facts();
  const ClonedFrom& c = f.isclonedfrom.get();
  // Both texts keep their room from page to page: no allocation a page.
  std::string& key = keyscratch_;
  key.clear();
  keyfield(key, pagename);
  keyfield(key, c.clone);
  keyfield(key, c.page);
  keyfield(key, f.ct.get());
  keyfield(key, f.ctag.get());
  pendingkey_.resize(32);
  digestinto(key, pendingkey_.data());
}

void IncrementalBuild::writtenby(uint32_t path, uint32_t page) {
  if (writer_.size() <= path) writer_.resize(pathcount(), kNone);
  uint32_t& writer = writer_[path];
  if (writer != kNone && writer != page) live_[writer] = 0;
  writer = page;
}

void IncrementalBuild::lookahead() {
  // Only while nothing has been written: the answers stand for this epoch.
  if (!ahead_ || epoch_ != 1) {
    aheadcount_ = 0;
    return;
  }
  auto plain = [&](uint32_t k) {
    std::string_view p = path(k);
    if (p.find('%') == std::string_view::npos) return p;
    return std::string_view(aheadplain_.emplace_back(plainform(p)));
  };
  std::vector<std::string_view> paths;
  paths.reserve(aheadcount_);
  for (uint32_t k = aheadfirst_; k < aheadfirst_ + aheadcount_; ++k) paths.push_back(plain(k));
  // The folders of the outputs, each listed once (see listedfile).
  std::vector<std::string_view> folders;
  for (uint32_t k = 0; k < aheadfirst_; ++k) {
    std::string_view path = plain(k);
    size_t slash = path.rfind('\\');
    if (slash == std::string_view::npos) continue;
    std::string_view folder = path.substr(0, slash);
    if (lastfolder_ && lastfolder_->first == folder) continue;
    auto [it, added] = filesin_.try_emplace(std::string(folder));
    lastfolder_ = &*it;
    if (!added) continue;
    FolderFiles& f = it->second;
    lookbefore(it->first, f);
    auto recorded = recordedfolders_.find(it->first);
    if (recorded != recordedfolders_.end() && recorded->second.settled &&
        f.before == recorded->second.stamp) {
      f.trusted = f.filled = f.listed = true;
      continue;
    }
    f.aheadslot = static_cast<uint32_t>(folders.size());
    folders.push_back(it->first);
  }
  lastfolder_ = nullptr;
  ahead_->start(std::move(paths), std::move(folders));
}

bool IncrementalBuild::aheadworthy(const InputRecord& r) {
  // What was found, as a file's content or a look-up; paths that were
  // missing are answered by their folder (see knownabsent).
  return r.kind == 'R' ? !r.value.starts_with('!') : r.kind == 'E' && r.value.starts_with('+');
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
  if (ahead_ && path - aheadfirst_ < aheadcount_) {
    if (const std::optional<platform::Entry>& e = ahead_->answer(path - aheadfirst_)) {
      look_.entry = e;
      return look_;
    }
  }
  std::string scratch;
  try {
    look_.entry = platform::stat(plainview(this->path(path), scratch));
  } catch (const RuntimeError& e) {
    look_.failure = failurevalue(e);
  }
  return look_;
}

bool IncrementalBuild::knownabsent(std::string_view path) {
  size_t slash = path.rfind('\\');
  if (slash == std::string_view::npos || !plainrelative(path.substr(slash + 1))) return false;
  // Many pages look for a name in the same missing folder (a name tried
  // against the working folder first): one look at the folder answers all.
  // Pages of one folder come together: the folder of the last look first.
  std::string_view folder = path.substr(0, slash);
  if (lastabsent_ && lastabsent_->first == folder && lastabsent_->second.first == epoch_)
    return lastabsent_->second.second;
  if (!plainrelative(folder)) return false;
  auto it = absentfolders_.find(folder);
  if (it == absentfolders_.end()) it = absentfolders_.emplace(folder, std::pair(0u, false)).first;
  lastabsent_ = &*it;
  auto& [epoch, absent] = it->second;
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

bool IncrementalBuild::checkcontent(uint32_t k, const InputRecord& r) {
  std::string scratch;
  std::string_view path = plainview(this->path(r.path), scratch);
  if (r.value.starts_with('!')) return sametext(r.value, inputvalue('R', path));
  const Look& l = look(r.path);
  if (!l.entry || (l.entry->attributes & platform::kFolder)) return false;
  Stamp stamp = stampof(*l.entry);
  bool settled = settledat(seconds(*l.entry));
  if (stamp == r.stamp && r.settled) return true;
  if (!sametext(r.value, inputvalue('R', path))) return false;
  // Same content under a new stamp (touched, or written back unchanged).
  dirty_ = true;
  restamp(k, stamp, settled);
  return true;
}

bool IncrementalBuild::checkinput(uint32_t k) {
  InputRecord r = input(k);
  if (r.kind == 'R') return checkcontent(k, r);
  std::string scratch;
  std::string_view path = plainview(this->path(r.path), scratch);
  if (r.kind == 'L') return sametext(r.value, inputvalue('L', path));
  if (r.value == "-" && knownabsent(path)) return true;
  const Look& l = look(r.path);
  return sametext(r.value, l.failure.empty() ? entryvalue(l.entry) : l.failure);
}

bool IncrementalBuild::unchanged(uint32_t input) {
  if (checked_[input] != epoch_) {
    same_[input] = checkinput(input);
    checked_[input] = epoch_;
  }
  return same_[input];
}

std::optional<IncrementalBuild::Stamp> IncrementalBuild::stampnow(std::string_view path) {
  std::optional<platform::Entry> e = statquietly(path);
  if (!e || (e->attributes & platform::kFolder)) return std::nullopt;
  return stampof(*e);
}

void IncrementalBuild::lookbefore(std::string_view folder, FolderFiles& f) {
  std::optional<platform::Entry> e = statquietly(folder);
  if (e && (e->attributes & platform::kFolder)) f.before = stampof(*e);
}

void IncrementalBuild::fill(std::string_view folder, FolderFiles& f) {
  f.filled = true;
  if (f.aheadslot == kNone) lookbefore(folder, f);
  if (f.aheadslot != kNone && ahead_) {
    if (std::optional<std::vector<std::string>> names = ahead_->takelisting(f.aheadslot)) {
      f.names = std::move(*names);
      f.listed = true;
    }
  }
  if (!f.listed) {
    try {
      f.names = platform::listfiles(folder);
      f.listed = true;
    } catch (const RuntimeError&) {
      // Not known to be there: the look at the output itself follows.
    }
  }
  f.byname.reserve(f.names.size());
  for (uint32_t k = 0; k < f.names.size(); ++k) f.byname.insert(texthash(f.names[k]), k);
  // A listing of a settled folder that the file does not hold yet is worth
  // writing: the next run need not list the folder again.
  if (!f.listed || !f.before || !settledat(f.before->time) || folder == recordsfolder()) return;
  auto recorded = recordedfolders_.find(folder);
  if (recorded == recordedfolders_.end() || !recorded->second.settled ||
      recorded->second.stamp != *f.before)
    dirty_ = true;
}

bool IncrementalBuild::listedfile(std::string_view path) {
  size_t slash = path.rfind('\\');
  if (slash == std::string_view::npos) return false;
  std::string_view folder = path.substr(0, slash);
  // Pages of one folder come one after another: the folder of the last one
  // is tried first.
  if (!lastfolder_ || lastfolder_->first != folder) {
    auto it = filesin_.try_emplace(std::string(folder)).first;
    FolderFiles& f = it->second;
    if (!f.filled) fill(folder, f);
    lastfolder_ = &*it;
  }
  const FolderFiles& f = lastfolder_->second;
  if (f.trusted) return true;
  std::string_view name = path.substr(slash + 1);
  return holds(f, name);
}

bool IncrementalBuild::outputthere(const PageRecord& p) {
  std::string scratch;
  std::string_view path = plainview(this->path(p.output), scratch);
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
  setpendingkey(pagename);
  failuresbefore_ = facts().failures.get();
  std::optional<uint32_t> found = findnextpage(pendingkey_);
  if (!found) return false;
  PageRecord p = page(*found);
  if (outputused_[p.output]) return false;
  if (!outputthere(p)) return false;
  std::string scratch;
  for (uint32_t k = p.first; k < p.first + p.count; ++k)
    if (!unchanged(pageinput(k))) return false;
  outputused_[p.output] = 1;
  keptpages_.emplace_back(p.output, keep(pagename));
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
  if (nextpage_ < pagecount() && live_[nextpage_] && pagekey(nextpage_) == key)
    found = nextpage_;
  else
    found = findpage(key);
  if (found) nextpage_ = *found + 1;
  return found;
}

std::optional<uint32_t> IncrementalBuild::findpage(std::string_view key) const {
  return pagebykey_.find(texthash(key), [&](uint32_t k) { return live_[k] && pagekey(k) == key; });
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
  pathbytext_.reserve(pathcount());
  for (uint32_t k = 0; k < pathcount(); ++k) pathbytext_.insert(texthash(path(k)), k);
  inputbykey_.reserve(inputcount());
  for (uint32_t k = 0; k < inputcount(); ++k) {
    InputRecord r = input(k);
    inputbykey_.insert(inputhash(r.kind, r.path, r.value), k);
  }
}

uint32_t IncrementalBuild::pathid(std::string_view text) {
  uint32_t hash = texthash(text);
  if (std::optional<uint32_t> found =
          pathbytext_.find(hash, [&](uint32_t k) { return path(k) == text; }))
    return *found;
  uint32_t id = pathcount();
  paths_.push_back(keep(text));
  outputused_.push_back(0);
  pathbytext_.insert(hash, id);
  return id;
}

uint32_t IncrementalBuild::inputindex(const Input& in) {
  // The value is part of the key: a page recorded earlier may still refer to
  // the same path with what it read then, and must keep comparing to that.
  std::string pathscratch, valuescratch;
  uint32_t path = pathid(fileform(in.path, pathscratch));
  std::string_view value = fileform(in.value, valuescratch);
  uint32_t hash = inputhash(in.kind, path, value);
  std::optional<uint32_t> found = inputbykey_.find(hash, [&](uint32_t k) {
    InputRecord r = input(k);
    return r.kind == in.kind && r.path == path && r.value == value;
  });
  uint32_t i;
  if (found) {
    i = *found;
  } else {
    i = inputcount();
    inputbykey_.insert(hash, i);
    inputs_.push_back(InputRecord{keep(value), {}, path, in.kind, false});
    checked_.push_back(0);
    same_.push_back(0);
  }
  if (in.kind == 'R') {
    // The stamp the build saw before it read the file, else one looked at
    // now: a file written in between is newer than its stamp, which the
    // next run then sees as changed or not settled.
    std::optional<platform::Entry> e = in.before;
    if (!e) e = look(path).entry;
    bool file = e && !(e->attributes & platform::kFolder);
    restamp(i, file ? stampof(*e) : Stamp{}, file && settledat(seconds(*e)));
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
  std::string scratch;
  uint32_t out = pathid(fileform(output, scratch));
  outputused_[out] = 1;
  if (std::optional<uint32_t> found = findpage(pendingkey_)) live_[*found] = 0;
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
               keep(fileform(facts().ct.get(), scratch)),
               facts().ctag.get(),
               pageinputcount(),
               0};
  for (const Input& in : log.inputs()) pageinputs_.push_back(inputindex(in));
  p.count = pageinputcount() - p.first;
  addpage(p);
}

void IncrementalBuild::addkept(std::unordered_map<std::string, std::string>& written) {
  for (; keptadded_ < keptpages_.size(); ++keptadded_) {
    auto& [output, pagename] = keptpages_[keptadded_];
    written.emplace(qs::uppercase(plainform(path(output))), std::string(pagename));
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
    w.folders.push_back({d.path, stampof(*d.entry), settledat(seconds(*d.entry))});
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
  std::string scratch;
  auto folderline = [&](char tag, std::string_view path, Stamp stamp, bool settled) {
    ((out += tag) += '\t') += fileform(path, scratch);
    out += '\t';
    appendnumber(out, stamp.size);
    out += '\t';
    appendnumber(out, stamp.time);
    out += settled ? "\t1\n" : "\t0\n";
  };
  for (const auto& [folder, d] : outputfolders_) folderline('O', folder, d.stamp, d.settled);
  if (!walk_) return;
  ((out += "W\t") += fileform(walk_->fragmentroot, scratch)) += '\t';
  (out += fileform(walk_->sourceroot, scratch)) += '\n';
  for (const WalkFolder& d : walk_->folders) folderline('D', d.path, d.stamp, d.settled);
  for (const std::string& c : walk_->candidates) ((out += "C\t") += fileform(c, scratch)) += '\n';
}

std::string IncrementalBuild::serialise() const {
  // Only the paths and inputs some page still refers to are kept, the
  // inputs numbered in the order the pages first use them. The paths come
  // in three runs: the outputs, those an input found something at (looked
  // at ahead, see lookahead), the rest; each in the order of first use.
  std::vector<uint32_t> livepages;
  for (uint32_t n = 0; n < pagecount(); ++n)
    if (live_[n]) livepages.push_back(n);
  std::vector<uint32_t> inputnumber(inputcount(), kNone), inputorder;
  std::vector<char> run(pathcount(), 0);  // 0: unused, else its run
  std::vector<uint32_t> byrun[3];
  auto usepath = [&](uint32_t k, char r) {
    if (run[k] == 0) {
      run[k] = r;
      byrun[r - 1].push_back(k);
    } else if (r < run[k]) {
      run[k] = r;  // moved to an earlier run: found there, not where it was
      byrun[r - 1].push_back(k);
    }
  };
  uint64_t pageinputs = 0, textbytes = 0;
  for (uint32_t n : livepages) {
    PageRecord p = page(n);
    pageinputs += p.count;
    textbytes += p.endct.size();
    usepath(p.output, 1);
    for (uint32_t k = p.first; k < p.first + p.count; ++k) {
      uint32_t i = pageinput(k);
      if (inputnumber[i] != kNone) continue;
      inputnumber[i] = static_cast<uint32_t>(inputorder.size());
      inputorder.push_back(i);
      InputRecord r = input(i);
      usepath(r.path, aheadworthy(r) ? 2 : 3);
    }
  }
  std::vector<uint32_t> pathnumber(pathcount(), kNone), pathorder;
  for (char r = 1; r <= 3; ++r)
    for (uint32_t k : byrun[r - 1]) {
      if (run[k] != r || pathnumber[k] != kNone) continue;
      pathnumber[k] = static_cast<uint32_t>(pathorder.size());
      pathorder.push_back(k);
    }
  // The texts go in the order of the tables that refer to them: paths,
  // input values, carried texts; each table counts its offsets afresh.
  for (uint32_t k : pathorder) textbytes += path(k).size();
  for (uint32_t k : inputorder) textbytes += input(k).value.size();
  std::string walk;
  serialisewalk(walk);
  // Counts, offsets and lengths are 32 bits: records beyond that are not
  // written, and the next run builds everything.
  constexpr uint64_t kMost = UINT32_MAX;
  if (textbytes > kMost || walk.size() > kMost || pageinputs > kMost) return {};
  std::string out;
  out.reserve(kHeader.size() + 48 + globalkey_.size() + textbytes + walk.size() +
              pathorder.size() * kPathBytes + inputorder.size() * kInputBytes +
              livepages.size() * kPageBytes + pageinputs * 4 + kDigestBytes);
  out += kHeader;
  put(out, kByteOrder);
  put(out, static_cast<uint32_t>(globalkey_.size()));
  out += globalkey_;
  size_t inrun[4] = {};
  for (uint32_t k : pathorder) ++inrun[static_cast<int>(run[k])];
  for (uint64_t n : {uint64_t{pathorder.size()}, uint64_t{inrun[1]}, uint64_t{inrun[2]},
                     uint64_t{inputorder.size()}, uint64_t{livepages.size()}, pageinputs, textbytes,
                     uint64_t{walk.size()}})
    put(out, static_cast<uint32_t>(n));
  for (uint32_t k : pathorder) out += path(k);
  for (uint32_t k : inputorder) out += input(k).value;
  for (uint32_t n : livepages) out += page(n).endct;
  out += walk;
  uint32_t textat = 0;
  auto puttext = [&](std::string_view t) {
    put(out, textat);
    put(out, static_cast<uint32_t>(t.size()));
    textat += static_cast<uint32_t>(t.size());
  };
  for (uint32_t k : pathorder) puttext(path(k));
  for (uint32_t k : inputorder) {
    InputRecord r = input(k);
    put(out, pathnumber[r.path]);
    puttext(r.value);
    put(out, r.stamp.size);
    put(out, r.stamp.time);
    put(out, r.kind);
    put(out, static_cast<uint8_t>(r.settled));
  }
  for (uint32_t n : livepages) {
    PageRecord p = page(n);
    out += p.key;
    put(out, pathnumber[p.output]);
    put(out, p.outstamp.size);
    put(out, p.outstamp.time);
    put(out, p.endctag);
    puttext(p.endct);
    put(out, p.count);
  }
  for (uint32_t n : livepages) {
    PageRecord p = page(n);
    for (uint32_t k = p.first; k < p.first + p.count; ++k) put(out, inputnumber[pageinput(k)]);
  }
  out += digest(out);
  return out;
}

bool IncrementalBuild::settledat(int64_t time) const {
  return time < runstart_ - kSettleSeconds;
}

bool IncrementalBuild::holds(const FolderFiles& f, std::string_view name) {
  return f.listed && f.byname.find(texthash(name), [&](uint32_t k) { return f.names[k] == name; });
}

std::string_view IncrementalBuild::recordsfolder() const {
  std::string_view file = file_;
  return file.substr(0, file.rfind('\\'));
}

void IncrementalBuild::settlefolders() {
  outputfolders_.clear();
  for (const auto& [folder, f] : filesin_) {
    if (f.trusted) {
      outputfolders_.emplace(folder, recordedfolders_.at(folder));
    } else if (f.listed && f.before && folder != recordsfolder()) {
      outputfolders_.emplace(folder, FolderStamp{*f.before, settledat(f.before->time)});
    }
  }
  std::string scratch;
  for (uint32_t n = 0; n < pagecount(); ++n) {
    if (!live_[n]) continue;
    PageRecord p = page(n);
    // An output this run used was there or has been written since: a
    // written one changed its folder, whose stamp then no longer holds.
    if (outputused_[p.output]) continue;
    std::string_view path = plainview(this->path(p.output), scratch);
    size_t slash = path.rfind('\\');
    if (slash == std::string_view::npos) continue;
    auto it = filesin_.find(path.substr(0, slash));
    if (it == filesin_.end() || it->second.trusted || !outputfolders_.contains(it->first)) continue;
    if (!holds(it->second, path.substr(slash + 1))) live_[n] = 0;
  }
}

void IncrementalBuild::save() {
  if (!dirty_) return;  // the file on disk says all there is to say
  settlefolders();
  // The indexes served recording; their memory goes to the file's text.
  pathbytext_ = Index();
  inputbykey_ = Index();
  indexed_ = false;
  std::string temp = file_ + ".tmp";
  try {
    // Records too large to write leave none: the next run builds everything.
    std::string bytes = serialise();
    if (!bytes.empty()) platform::writefile(temp, bytes);
    if (platform::stat(file_)) platform::removefile(file_);
    if (!bytes.empty()) platform::renamefile(temp, file_);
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
