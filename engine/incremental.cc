#include "engine/incremental.h"

#include <tuple>
#include <type_traits>

#include "engine/pagebuild.h"
#include "files/paths.h"
#include "files/sources.h"
#include "foundation/digest.h"
#include "foundation/error.h"
#include "foundation/factstore.h"
#include "foundation/formatter.h"
#include "platform/platform.h"

namespace qs {

namespace {

constexpr std::string_view kHeader = "quernstow records 1\n";
/// A stamp within this many seconds of the run's start may still change in
/// the same second without its stamp showing it.
constexpr int64_t kSettleSeconds = 2;

IncrementalBuild*& activebuild() {
  static IncrementalBuild* build = nullptr;
  return build;
}

// ---- the global key: every stored setting and project record as text ----

void keyfield(std::string& out, const std::string& s) {
  out += std::to_string(s.size()) + ':' + s;
}
void keyfield(std::string& out, int32_t v) {
  out += std::to_string(v) + ';';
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

std::string escaped(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::string unescaped(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
  }
  return out;
}

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    out.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return out;
    start = tab + 1;
  }
}

/// The items of a list written with a comma after each.
std::vector<std::string_view> commaseparated(std::string_view s) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t comma; (comma = s.find(',', start)) != std::string_view::npos; start = comma + 1)
    out.push_back(s.substr(start, comma - start));
  return out;
}

std::optional<int64_t> number(std::string_view s) {
  if (s.empty() || s.size() > 18) return std::nullopt;
  bool negative = s.front() == '-';
  if (negative) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return negative ? -v : v;
}

std::string stampof(const platform::Entry& e) {
  return std::to_string(e.size) + ":" + std::to_string(platform::secondsof(e.written));
}

std::string inputkey(char kind, const std::string& path, const std::string& value) {
  std::string key(1, kind);
  key += value;
  key += '\0';
  return key + path;
}

std::optional<platform::Entry> statquietly(std::string_view path) {
  try {
    return platform::stat(path);
  } catch (const RuntimeError&) {
    return std::nullopt;
  }
}

}  // namespace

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
  for (const std::string& part : {std::string("|exe:"), exe, std::string("|"), stampof(exe),
                                  std::string("|work:"), platform::workfolder()})
    key += part;
  return digest(key);
}

std::string stampof(std::string_view path) {
  std::optional<platform::Entry> e = statquietly(path);
  return e ? stampof(*e) : std::string();
}

IncrementalBuild::IncrementalBuild(std::string file)
    : file_(std::move(file)), globalkey_(globalkey()), previous_(activebuild()) {
  platform::LocalTime t = platform::now();
  runstart_ = platform::secondsof(t.stamp());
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
  std::string text;
  try {
    if (!platform::stat(file_)) return;
    text = platform::readfile(file_);
  } catch (const RuntimeError&) {
    return;
  }
  if (!parse(text)) {
    inputs_.clear();
    inputbykey_.clear();
    pages_.clear();
    return;
  }
  dirty_ = false;
  status_.assign(inputs_.size(), 0);
}

bool IncrementalBuild::parse(std::string_view text) {
  if (!text.starts_with(kHeader)) return false;
  size_t close = text.rfind("\nE\t");
  if (close == std::string_view::npos) return false;
  std::string_view body = text.substr(0, close + 1);
  if (text.substr(close + 3) != digest(body) + "\n") return false;
  size_t pos = kHeader.size();
  while (pos < body.size()) {
    size_t nl = body.find('\n', pos);
    std::vector<std::string_view> f = fields(body.substr(pos, nl - pos));
    pos = nl + 1;
    if (f[0] == "G" && f.size() == 2) {
      if (f[1] != globalkey_) return false;
    } else if (f[0] == "I" && f.size() == 6 && f[1].size() == 1) {
      InputRecord r{f[1][0], unescaped(f[5]), std::string(f[4]), std::string(f[2]), f[3] == "1"};
      inputbykey_.emplace(inputkey(r.kind, r.path, r.value), static_cast<uint32_t>(inputs_.size()));
      inputs_.push_back(std::move(r));
    } else if (f[0] == "P" && f.size() == 7) {
      PageRecord p{unescaped(f[2]), std::string(f[3]), unescaped(f[4]), 0, {}};
      std::optional<int64_t> ctag = number(f[5]);
      if (!ctag) return false;
      p.endctag = static_cast<int32_t>(*ctag);
      for (std::string_view item : commaseparated(f[6])) {
        std::optional<int64_t> i = number(item);
        if (!i || *i < 0 || static_cast<size_t>(*i) >= inputs_.size()) return false;
        p.inputs.push_back(static_cast<uint32_t>(*i));
      }
      pages_[std::string(f[1])] = std::move(p);
    } else {
      return false;
    }
  }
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

bool IncrementalBuild::checkinput(InputRecord& r) {
  if (r.kind != 'R' || r.value.starts_with('!')) return inputvalue(r.kind, r.path) == r.value;
  std::optional<platform::Entry> e = statquietly(r.path);
  if (!e || (e->attributes & platform::kFolder)) return false;
  std::string stamp = stampof(*e);
  if (stamp == r.stamp && r.settled) return true;
  if (inputvalue('R', r.path) != r.value) return false;
  // Same content under a new stamp (touched, or written back unchanged).
  dirty_ = true;
  r.stamp = stamp;
  r.settled = platform::secondsof(e->written) < runstart_ - kSettleSeconds;
  return true;
}

bool IncrementalBuild::unchanged(uint32_t input) {
  if (status_[input] == 0) status_[input] = checkinput(inputs_[input]) ? 1 : -1;
  return status_[input] == 1;
}

bool IncrementalBuild::uptodate(const std::string& pagename) {
  pendingkey_ = pagekey(pagename);
  failuresbefore_ = facts().failures.get();
  auto found = pages_.find(pendingkey_);
  if (found == pages_.end()) return false;
  const PageRecord& p = found->second;
  if (outputsthisrun_.contains(p.output)) return false;
  if (p.outstamp.empty() || stampof(p.output) != p.outstamp) return false;
  for (uint32_t input : p.inputs)
    if (!unchanged(input)) return false;
  outputsthisrun_.insert(p.output);
  facts().ct.set(p.endct);
  facts().ctag.set(p.endctag);
  ++kept_;
  return true;
}

uint32_t IncrementalBuild::inputindex(const Input& in) {
  // The value is part of the key: a page recorded earlier may still refer to
  // the same path with what it read then, and must keep comparing to that.
  std::string key = inputkey(in.kind, in.path, in.value);
  auto found = inputbykey_.find(key);
  uint32_t i;
  if (found != inputbykey_.end()) {
    i = found->second;
  } else {
    i = static_cast<uint32_t>(inputs_.size());
    inputbykey_.emplace(std::move(key), i);
    inputs_.push_back(InputRecord{in.kind, in.path, in.value, "", false});
    status_.push_back(0);
  }
  InputRecord& r = inputs_[i];
  r.stamp.clear();
  r.settled = false;
  if (r.kind == 'R') {
    if (std::optional<platform::Entry> e = statquietly(r.path)) {
      r.stamp = stampof(*e);
      r.settled = platform::secondsof(e->written) < runstart_ - kSettleSeconds;
    }
  }
  status_[i] = 1;
  return i;
}

void IncrementalBuild::built(const std::string& pagename, const InputLog& log, bool ok) {
  ++rebuilt_;
  dirty_ = true;
  std::string output = savedname(getproperfnorurl(pagename));
  outputsthisrun_.insert(output);
  // A page written now may be what a later page reads: every input is
  // looked at afresh from here on.
  status_.assign(status_.size(), 0);
  pages_.erase(pendingkey_);
  // A build that reported a failure is built again next time, so that the
  // failure is reported (and the run fails) as a full build would.
  if (!ok || log.isvolatile() || facts().failures.get() != failuresbefore_) return;
  PageRecord p{output, stampof(output), facts().ct.get(), facts().ctag.get(), {}};
  if (p.outstamp.empty()) return;
  for (const Input& in : log.inputs()) p.inputs.push_back(inputindex(in));
  pages_[pendingkey_] = std::move(p);
}

std::string IncrementalBuild::serialise() const {
  // Only the inputs some page still refers to are kept, renumbered.
  std::vector<int64_t> renumbered(inputs_.size(), -1);
  std::string inputs;
  int64_t next = 0;
  std::string pages;
  for (const auto& [key, p] : pages_) {
    pages += "P\t" + key + "\t" + escaped(p.output) + "\t" + p.outstamp + "\t" + escaped(p.endct) +
             "\t" + std::to_string(p.endctag) + "\t";
    for (uint32_t i : p.inputs) {
      if (renumbered[i] < 0) {
        const InputRecord& r = inputs_[i];
        renumbered[i] = next++;
        inputs += std::string("I\t") + r.kind + "\t" + r.stamp + "\t" + (r.settled ? "1" : "0") +
                  "\t" + r.value + "\t" + escaped(r.path) + "\n";
      }
      pages += std::to_string(renumbered[i]) + ",";
    }
    pages += "\n";
  }
  std::string body = std::string(kHeader) + "G\t" + globalkey_ + "\n" + inputs + pages;
  return body + "E\t" + digest(body) + "\n";
}

void IncrementalBuild::save() {
  if (!dirty_) return;  // the file on disk says all there is to say
  std::string temp = file_ + ".tmp";
  try {
    platform::writefile(temp, serialise());
    if (platform::stat(file_)) platform::removefile(file_);
    platform::renamefile(temp, file_);
  } catch (const RuntimeError&) {
    // Without a record file the next run builds every page: slow, not wrong.
  }
}

std::string IncrementalBuild::summary() const {
  return formattext("Rebuilt: %, up to date: %\n",
                    {static_cast<int32_t>(rebuilt_), static_cast<int32_t>(kept_)});
}

}  // namespace qs
