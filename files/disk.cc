#include "files/disk.h"

#include <array>
#include <string>

#include "files/paths.h"
#include "foundation/error.h"
#include "foundation/errorreport.h"
#include "foundation/text.h"

namespace qs {
namespace {

constexpr const char* kUnit = "disk";

using err::kAccessDenied;
using err::kFileNotFound;
using err::kPathNotFound;

[[noreturn]] void refuse(int code, std::string_view what, std::string_view path);

/// A character no Windows name may hold: a control character, one of
/// < > | " (and, outside a pattern, * and ?), or a ":" anywhere but after
/// a drive letter. No file can have such a name, on either host, so the
/// path names nothing.
bool forbiddenname(std::string_view path, bool pattern) {
  // Every path is tested on every read and save: one table look-up per
  // byte, and a closer look only at the few bytes that may be refused.
  enum Class : unsigned char { kPlain, kNever, kWildcard, kColon };
  static const std::array<Class, 256> classes = [] {
    std::array<Class, 256> t{};
    for (int c = 0; c < ' '; ++c) t[c] = kNever;
    for (unsigned char c : {'<', '>', '|', '"'}) t[c] = kNever;
    t['*'] = t['?'] = kWildcard;
    t[':'] = kColon;
    return t;
  }();
  for (size_t i = 0; i < path.size(); ++i) {
    Class c = classes[static_cast<unsigned char>(path[i])];
    if (c == kPlain) continue;
    if (c == kNever || (c == kWildcard && !pattern) || (c == kColon && i != 1)) return true;
  }
  return false;
}

/// Raises file not found, naming the operation, for a path that names
/// nothing.
void refuseforbidden(std::string_view path, std::string_view what) {
  if (forbiddenname(path, false)) refuse(kFileNotFound, what, path);
}

bool haswildcards(std::string_view step) {
  return step.find_first_of("*?") != std::string_view::npos;
}

// A step that only a listing can match: one with wildcards, or one ending in
// "." (the pattern "README." matches the entry "README", which has no dot).
bool needslisting(std::string_view step) {
  if (haswildcards(step)) return true;
  return step.size() > 1 && step.back() == '.' && step != "..";
}

// Iterative wildcard match with backtracking to the last "*": linear in
// practice, quadratic only for patterns with many stars.
bool globmatch(std::string_view s, std::string_view p) {
  size_t si = 0, pi = 0, star = std::string_view::npos, mark = 0;
  while (si < s.size()) {
    if (pi < p.size() && (p[pi] == '?' || p[pi] == s[si])) {
      ++si, ++pi;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = si;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      si = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

uint32_t listingword(const platform::Entry& e) {
  return (e.attributes & platform::kFolder) ? e.attributes : e.attributes | kNotFolder;
}

// The single entry named by a last step without wildcards, found by a direct
// query instead of a listing of the whole folder.
std::vector<platform::Entry> namedentry(std::string_view path, const PathSplit& parts,
                                        uint32_t mask) {
  std::vector<platform::Entry> r;
  std::optional<platform::Entry> e = platform::stat(path);
  if (!e) {
    if (!parts.folder.empty() && !platform::stat(parts.folder))
      refuse(kPathNotFound, "listing", parts.folder);
    return r;
  }
  e->attributes = listingword(*e);
  if (e->attributes & mask) r.push_back(std::move(*e));
  return r;
}

}  // namespace

bool patternmatches(std::string_view name, std::string_view pattern) {
  std::string n = uppercase(name);
  std::string p = uppercase(pattern);
  if (n.find('.') == std::string::npos) {
    n += '.';
    if (p.find('.') == std::string::npos) p += '.';
  }
  return globmatch(n, p);
}

bool fileexists(std::string_view path) {
  PathSplit parts = splitpath(path);
  if (parts.name.empty() || forbiddenname(parts.folder, false) || forbiddenname(parts.name, true))
    return false;
  try {
    if (!needslisting(parts.name)) return platform::stat(path).has_value();
    for (const platform::Entry& e : platform::listfolder(parts.folder))
      if (patternmatches(e.name, parts.name)) return true;
    return false;
  } catch (const RuntimeError& e) {
    if (isabsent(e)) return false;
    throw;
  }
}

std::vector<platform::Entry> listfolder(std::string_view pattern, uint32_t mask) {
  PathSplit parts = splitpath(pattern);
  if (parts.name.empty()) return {};
  if (!needslisting(parts.name)) return namedentry(pattern, parts, mask);
  std::vector<platform::Entry> r;
  for (platform::Entry& e : platform::listfolder(parts.folder)) {
    e.attributes = listingword(e);
    if ((e.attributes & mask) && patternmatches(e.name, parts.name)) r.push_back(std::move(e));
  }
  return r;
}

void makefolder(std::string_view folder) {
  if (forbiddenname(folder, false)) refuse(kPathNotFound, "creating", folder);
  platform::makefolder(folder);
}

void removefile(std::string_view path) {
  try {
    platform::removefile(path);
  } catch (const RuntimeError& e) {
    // A file that is not there needs no deleting.
    if (!isabsent(e)) throw;
  }
}

std::string loadtext(std::string_view path) {
  refuseforbidden(path, "reading");
  std::string bytes = platform::readfile(path);
  // Texts never hold the byte 0: a file with one is no text of ours.
  if (bytes.find('\0') != std::string::npos) raise(err::kZeroByte, kUnit, 0);
  // Whole runs between carriage returns are moved at once, in place.
  size_t to = bytes.find('\r');
  if (to == std::string::npos) return bytes;
  for (size_t from = to + 1; from < bytes.size();) {
    size_t cr = bytes.find('\r', from);
    size_t end = cr == std::string::npos ? bytes.size() : cr;
    std::char_traits<char>::move(bytes.data() + to, bytes.data() + from, end - from);
    to += end - from;
    from = end + 1;
  }
  bytes.resize(to);
  return bytes;
}

std::optional<std::string> loadreported(std::string_view path) {
  try {
    return loadtext(path);
  } catch (const RuntimeError& e) {
    error(e);
    return std::nullopt;
  }
}

namespace {

/// Raises code for a failure this layer found itself, naming what it was
/// doing, as the host layer does for the failures it finds.
[[noreturn]] void refuse(int code, std::string_view what, std::string_view path) {
  RuntimeError e(code, kUnit, 0);
  e.setcontext(std::string(what) + " " + std::string(path));
  throw e;
}

/// The name a page is written under before it is put in place: beside the
/// page, so that putting it in place is a rename within one folder. No
/// pattern of the verbs matches it, and a run that died before the rename
/// leaves it to be written over by the next save of the page.
std::string temporaryname(std::string_view path) {
  return std::string(path) + ".~qs";
}

/// Removes a file, ignoring every failure: used only to tidy up after a
/// failure that is being reported already.
void discard(std::string_view path) {
  besteffort([&] { platform::removefile(path); });
}

/// Moves an existing page to its ".BAK" name, removing the old backup first
/// so that the move goes onto no file. False when no backup can be made
/// because the old backup or the page refuses access, or the page is gone.
bool keepbackup(std::string_view path) {
  std::string backup = joinext(path, ".BAK");
  try {
    platform::removefile(backup);
  } catch (const RuntimeError& e) {
    if (e.code() == kAccessDenied) return false;
    if (e.code() != kFileNotFound) throw;
  }
  try {
    platform::renamefile(path, backup);
  } catch (const RuntimeError& e) {
    if (e.code() != kFileNotFound && e.code() != kAccessDenied) throw;
    return false;
  }
  return true;
}

/// Moves a page out of the way when no backup could be made of it.
void removepage(std::string_view path) {
  try {
    platform::removefile(path);
  } catch (const RuntimeError& e) {
    if (e.code() != kFileNotFound) throw;
  }
}

/// Closes a file from writeunnamed when it goes out of scope: one that was
/// never linked is gone with it.
struct UnnamedFile {
  platform::UnnamedId id;
  explicit UnnamedFile(platform::UnnamedId file) : id(file) {}
  UnnamedFile(const UnnamedFile&) = delete;
  UnnamedFile& operator=(const UnnamedFile&) = delete;
  ~UnnamedFile() { platform::dropunnamed(id); }
};

std::string withcrlf(std::string_view text) {
  std::string r;
  r.reserve(text.size() + text.size() / 32 + 16);
  // Whole lines are copied at once.
  for (size_t from = 0; from < text.size();) {
    size_t lf = text.find('\n', from);
    if (lf == std::string_view::npos) {
      r.append(text.substr(from));
      break;
    }
    r.append(text.substr(from, lf - from));
    r.append("\r\n", 2);
    from = lf + 1;
  }
  return r;
}

}  // namespace

// As a page, a copy is never seen half made: a copy is never replaced
// later, so a cut one would stay cut.
void filecopy(std::string_view source, std::string_view target) {
  refuseforbidden(source, "copying");
  refuseforbidden(target, "copying");
  std::string temporary = temporaryname(target);
  try {
    platform::copyfile(source, temporary);
    if (platform::stat(target)) platform::removefile(target);
    platform::renamefile(temporary, target);
  } catch (const RuntimeError&) {
    discard(temporary);
    throw;
  }
}

// The page is never seen half written, and at every moment the page or its
// backup holds the last good version: the new text is written whole first,
// into a file without a name where the host has such files (a killed run
// then leaves nothing behind), else under a temporary name; only then the
// old backup goes, the page becomes the backup and the new file takes the
// page's name. Every rename or link goes onto a name that does not exist,
// which also keeps the file system from forcing the data out at once. A
// failure leaves no new file behind.
void savetext(std::string_view path, std::string_view text) {
  refuseforbidden(path, "writing");
  std::optional<platform::Entry> existing = platform::stat(path);
  if (existing) {
    if (existing->attributes & platform::kFolder) refuse(kAccessDenied, "writing", path);
    if (existing->attributes & platform::kReadOnly) refuse(kAccessDenied, "writing", path);
  }
  std::string bytes = withcrlf(text);
  std::optional<platform::UnnamedId> unnamed = platform::writeunnamed(path, bytes);
  if (unnamed) {
    UnnamedFile file(*unnamed);
    if (existing && !keepbackup(path)) removepage(path);
    platform::linkunnamed(file.id, path);
    return;
  }
  std::string temporary = temporaryname(path);
  try {
    platform::writefile(temporary, bytes);
    if (existing && !keepbackup(path)) removepage(path);
    platform::renamefile(temporary, path);
  } catch (const RuntimeError&) {
    discard(temporary);
    throw;
  }
}

}  // namespace qs
