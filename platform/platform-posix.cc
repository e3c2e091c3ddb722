// POSIX host layer. The host's whole file system is drive C:; other drives
// and network paths do not exist. Names are looked up exactly first and then
// without regard to letter case, as on a Windows file system. Failures are
// raised with the number the same failure has on Windows.

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/error.h"
#include "platform/codepage.h"
#include "platform/host.h"
#include "platform/rereads-posix.h"
#include "platform/stdstreams.h"

extern char** environ;

namespace qs::platform {
namespace {

constexpr const char* kUnit = "platform";

// Windows error numbers the layer reports.
enum WinError {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kAccessDenied = 5,
  kWriteProtect = 19,
  kGenFailure = 31,
  kSharing = 32,
  kDiskFull = 112,
  kDirNotEmpty = 145,
  kAlreadyExists = 183,
  kNameTooLong = 206,
};

[[noreturn]] void fail(int winerror) {
  qs::raise(7000 + winerror, kUnit, 0);
}

// The Windows number of an errno value. ENOENT is decided by the caller,
// which knows whether the folder of the last step exists.
int winerror(int e) {
  switch (e) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return kAccessDenied;
    case EEXIST:
      return kAlreadyExists;
    case ENOTEMPTY:
      return kDirNotEmpty;
    case ENOSPC:
      return kDiskFull;
    case ENAMETOOLONG:
      return kNameTooLong;
    case EBUSY:
    case ETXTBSY:
      return kSharing;
    case EROFS:
      return kWriteProtect;
    default:
      return kGenFailure;
  }
}

// ---- paths ----

// A host path, or nothing when the internal path lies on a drive or share
// that does not exist here.
struct HostPath {
  bool exists = false;
  std::string path;
};

bool hasdrive(std::string_view p) {
  return p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
}

std::string slashes(std::string_view p) {
  std::string r(p);
  std::replace(r.begin(), r.end(), '\\', '/');
  return r;
}

HostPath tohostform(std::string_view p) {
  if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') return {};
  if (hasdrive(p)) {
    if (p[0] != 'C' && p[0] != 'c') return {};
    p.remove_prefix(2);
  }
  std::string r = slashes(p);
  if (r.empty()) r.push_back('.');
  return {true, std::move(r)};
}

// The steps of a host path; the leading "/" of an absolute path is kept in
// front of the first step by the caller.
std::vector<std::string> steps(const std::string& p) {
  std::vector<std::string> r;
  size_t i = 0;
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    if (j > i) r.emplace_back(p, i, j - i);
    i = j + 1;
  }
  return r;
}

bool entryexists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

bool isfolder(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ---- the letter-case cache ----

// Folders already read for a case-insensitive match, by device and inode:
// upper-cased name -> the names on disk with those letters. A listing is
// trusted only while the folder's modification time is the one it was read
// at; the host keeps the lists (and that time) current for what it creates
// and removes itself, and forgets them all whenever a child ran, so that
// writing many new files into one folder reads that folder once instead of
// once per file, and an answer never differs from a fresh look.
struct FolderNames {
  struct timespec mtime;
  // False when the listing was read within the clock step of the folder's
  // last change: a change in that same step would leave the time as it was,
  // so such a listing serves one answer and is read again for the next.
  bool trusted;
  std::unordered_map<std::string, std::vector<std::string>> byupper;
};
struct FolderId {
  dev_t dev;
  ino_t ino;
  bool operator==(const FolderId&) const = default;
};
struct FolderIdHash {
  size_t operator()(const FolderId& f) const {
    return std::hash<uint64_t>()(static_cast<uint64_t>(f.ino) * 31 + static_cast<uint64_t>(f.dev));
  }
};

bool sametime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

int64_t nanoseconds(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// True when a change now could give the folder the modification time it
// already has: within two steps of the file-system clock (whole seconds
// taken as the coarsest stamps), or a time ahead of the clock.
bool recent(const struct timespec& mtime) {
  struct timespec now, step;
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  ::clock_getres(CLOCK_REALTIME_COARSE, &step);
  int64_t margin =
      mtime.tv_nsec == 0 ? 2000000000 : std::max<int64_t>(2 * nanoseconds(step), 20000000);
  return nanoseconds(now) - nanoseconds(mtime) < margin;
}

std::string parentof(const std::string& p);
std::string lastname(const std::string& p);

// The entry of a folder named step as written if there is one, else the
// one whose name equals it without regard to case (the first in listing
// order), else step itself with absent set.
std::string pick(const FolderNames& names, const std::string& step, bool* absent) {
  auto it = names.byupper.find(upper1252(step));
  if (it == names.byupper.end() || it->second.empty()) {
    *absent = true;
    return step;
  }
  if (std::find(it->second.begin(), it->second.end(), step) != it->second.end()) return step;
  return *std::min_element(it->second.begin(), it->second.end(), listingless);
}

// A path that resolves to itself when a step is missing: no empty, "." or
// ".." step and no final "/".
bool plainpath(std::string_view p) {
  if (p.empty() || p.back() == '/') return false;
  for (size_t i = p[0] == '/' ? 1 : 0; i <= p.size();) {
    size_t j = std::min(p.find('/', i), p.size());
    std::string_view step = p.substr(i, j - i);
    if (step.empty() || step == "." || step == "..") return false;
    i = j + 1;
  }
  return true;
}

// True when names hold no entry called step in any letter case.
bool lacks(const FolderNames& names, std::string_view step) {
  auto it = names.byupper.find(upper1252(step));
  return it == names.byupper.end() || it->second.empty();
}

// Hashes std::string keys and std::string_view probes alike, so that a
// look-up by a part of a path makes no copy of it.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

// The folder names one host has learnt (see FolderNames). Every answer it
// gives rests on a look at the folder made for that answer.
class FolderCache {
 public:
  // The names of folder ("" is the working folder), read now unless the
  // ones read before still hold; nothing when it is no readable folder.
  FolderNames* names(const std::string& folder) {
    struct stat st;
    const char* path = statpath(folder);
    if (::stat(path, &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    FolderId id = remember(path, st);
    FolderNames& names = byid_[id];
    if (names.trusted && sametime(names.mtime, st.st_mtim)) return &names;
    names.byupper.clear();
    names.mtime = st.st_mtim;
    names.trusted = !recent(st.st_mtim);
    DIR* d = ::opendir(path);
    if (!d) {
      byid_.erase(id);
      return nullptr;
    }
    while (dirent* de = ::readdir(d)) names.byupper[upper1252(de->d_name)].emplace_back(de->d_name);
    ::closedir(d);
    return &names;
  }

  // The names of folder when they were read before and still hold, without
  // reading the folder.
  FolderNames* cached(const std::string& folder) {
    if (byid_.empty()) return nullptr;
    struct stat st;
    const char* path = statpath(folder);
    if (::stat(path, &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    return holding(remember(path, st), st);
  }

  // True when the plain path p exists in no letter case, as the names of
  // the folder of its last step (or of its first) show: one look at that
  // folder, where resolving the path step by step would also look at p.
  // Only a folder whose names, as last read, lack the step is looked at, so
  // a path that is there costs nothing more.
  bool knownabsent(std::string_view p) {
    if (byid_.empty() || !plainpath(p)) return false;
    bool absolute = p[0] == '/';
    std::string_view first = absolute ? "/" : ".";
    size_t last = p.rfind('/');
    std::string_view parent = last == std::string_view::npos ? "."
                              : last == 0                    ? "/"
                                                             : p.substr(0, last);
    if (absentfrom(parent, p.substr(last + 1))) return true;
    if (parent == first) return false;
    size_t start = absolute ? 1 : 0;
    return absentfrom(first, p.substr(start, p.find('/', start) - start));
  }

  // A folder this host has just made holds nothing yet: its listing is
  // known without reading it.
  void notenewfolder(const std::string& p) {
    struct stat st;
    if (::stat(p.c_str(), &st) != 0) return;
    FolderNames& names = byid_[remember(p.c_str(), st)];
    names.mtime = st.st_mtim;
    names.trusted = true;
    names.byupper = {{".", {"."}}, {"..", {".."}}};
  }

  // Records that this host created (or removed) the entry at host path p
  // (and removed alsoremoved, an entry of the same folder), and the folder's
  // new modification time that the change gave it.
  void noteentry(const std::string& p, bool created, const std::string* alsoremoved = nullptr) {
    if (byid_.empty()) return;
    struct stat st;
    std::string parent = parentof(p);
    if (::stat(parent.c_str(), &st) != 0) return;
    auto it = byid_.find(remember(parent.c_str(), st));
    if (it == byid_.end()) return;
    auto change = [&](const std::string& name, bool made) {
      std::vector<std::string>& same = it->second.byupper[upper1252(name)];
      auto at = std::find(same.begin(), same.end(), name);
      if (made && at == same.end()) same.push_back(name);
      if (!made && at != same.end()) same.erase(at);
    };
    change(lastname(p), created);
    if (alsoremoved) change(lastname(*alsoremoved), false);
    // The listing now holds this host's own change: current as of the time
    // that change gave the folder.
    it->second.mtime = st.st_mtim;
    it->second.trusted = true;
  }

  // Forgets every folder (a child may have changed anything).
  void clear() {
    byid_.clear();
    idof_.clear();
  }

 private:
  static const char* statpath(const std::string& folder) {
    return folder.empty() ? "." : folder.c_str();
  }

  // Notes which folder path names, as a guess for knownabsent.
  FolderId remember(std::string_view path, const struct stat& st) {
    FolderId id{st.st_dev, st.st_ino};
    if (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    auto it = idof_.find(path);
    if (it == idof_.end())
      idof_.emplace(std::string(path), id);
    else
      it->second = id;
    return id;
  }

  // The names of folder id when they still hold at its time in st.
  FolderNames* holding(const FolderId& id, const struct stat& st) {
    auto it = byid_.find(id);
    if (it == byid_.end() || !it->second.trusted || !sametime(it->second.mtime, st.st_mtim))
      return nullptr;
    return &it->second;
  }

  // True when folder's names hold and lack step in every letter case; the
  // folder is looked at only when the names last read lack it.
  bool absentfrom(std::string_view folder, std::string_view step) {
    auto guess = idof_.find(folder);
    if (guess == idof_.end()) return false;
    auto known = byid_.find(guess->second);
    if (known == byid_.end() || !lacks(known->second, step)) return false;
    struct stat st;
    if (::stat(guess->first.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    FolderNames* names = holding(remember(folder, st), st);
    return names && lacks(*names, step);
  }

  std::unordered_map<FolderId, FolderNames, FolderIdHash> byid_;
  // The folder each host path named when last looked at: only a guess of
  // where to look, never an answer.
  std::unordered_map<std::string, FolderId, TextHash, std::equal_to<>> idof_;
};

// The entry of folder whose name equals step without regard to case: the
// first one in listing order, or step itself when there is none. absent is
// set when the folder's names were looked at and none matched.
std::string caseless(FolderCache& cache, const std::string& folder, const std::string& step,
                     bool* absent) {
  FolderNames* names = cache.names(folder);
  if (!names) return step;
  return pick(*names, step, absent);
}

// A host path as resolved, with what was learnt on the way: the lstat of a
// path that exists as written (looked), or that it exists in no letter case
// (missing: a step was not found in a folder that could be read).
struct Resolved {
  std::string path;
  bool looked = false;
  bool missing = false;
  struct stat st {};
};

// The host path with each step matched case-insensitively where the exact
// name is absent. Steps that match nothing stay as written.
Resolved resolvefull(FolderCache& cache, const std::string& p) {
  Resolved r;
  // A path known to be absent resolves to itself.
  if (cache.knownabsent(p)) {
    r.path = p;
    r.missing = true;
    return r;
  }
  if (::lstat(p.c_str(), &r.st) == 0) {
    r.path = p;
    r.looked = true;
    return r;
  }
  bool notfound = errno == ENOENT;
  // In an absolute path whose folder is there as written, only the last
  // step needs matching.
  size_t slash = p.rfind('/');
  if (!p.empty() && p[0] == '/' && slash != std::string::npos && slash > 0 &&
      slash + 1 < p.size() && p.find("//") == std::string::npos) {
    std::string folder = p.substr(0, slash), last = p.substr(slash + 1);
    if (last != "." && last != ".." && p.find("/./") == std::string::npos &&
        p.find("/../") == std::string::npos) {
      if (FolderNames* names = cache.names(folder)) {
        bool absent = false;
        r.path = folder + "/" + pick(*names, last, &absent);
        r.missing = absent && notfound;
        return r;
      }
    }
  }
  bool absolute = !p.empty() && p[0] == '/';
  std::string done = absolute ? "/" : "";
  bool found = true;
  for (const std::string& s : steps(p)) {
    std::string exact = done + s;
    if (found && s != "." && s != "..") {
      bool absent = false;
      // A folder whose names are at hand answers without a look at the
      // entry itself.
      if (FolderNames* names = cache.cached(done)) {
        std::string m = pick(*names, s, &absent);
        found = !absent;
        exact = done + m;
      } else if (!entryexists(exact)) {
        bool stepnotfound = errno == ENOENT;
        std::string m = caseless(cache, done, s, &absent);
        found = m != s;
        absent = absent && stepnotfound;
        exact = done + m;
      }
      // No entry of any letter case: nothing below it exists either.
      if (absent) r.missing = true;
    }
    done = exact + "/";
  }
  // A final "/" stays as written.
  if (done.size() > 1 && p.back() != '/') done.pop_back();
  if (done.empty()) done.push_back('.');
  r.path = done;
  return r;
}

std::string resolve(FolderCache& cache, const std::string& p) {
  return resolvefull(cache, p).path;
}

// Internal path to its host form; raises 7003 for a drive or share that
// does not exist.
std::string hostform(std::string_view p) {
  HostPath h = tohostform(p);
  if (!h.exists) fail(kPathNotFound);
  return std::move(h.path);
}

// Internal path to resolved host path; raises 7003 for a drive or share
// that does not exist.
std::string host(FolderCache& cache, std::string_view p) {
  return resolve(cache, hostform(p));
}

// The path without its final "/"s (a lone "/" stays), copied by neither
// lastname nor parentof.
std::string_view trimmed(std::string_view q) {
  while (q.size() > 1 && q.back() == '/') q.remove_suffix(1);
  return q;
}

std::string lastname(const std::string& p) {
  std::string_view q = trimmed(p);
  size_t i = q.rfind('/');
  return std::string(i == std::string_view::npos ? q : q.substr(i + 1));
}

std::string parentof(const std::string& p) {
  std::string_view q = trimmed(p);
  size_t i = q.rfind('/');
  if (i == std::string_view::npos) return ".";
  if (i == 0) return "/";
  return std::string(q.substr(0, i));
}

// ENOENT is "file not found" when the folder of the last step exists, else
// "path not found".
[[noreturn]] void failerrno(int e, const std::string& p) {
  if (e == ENOENT) fail(isfolder(parentof(p)) ? kFileNotFound : kPathNotFound);
  fail(winerror(e));
}

// The last step of a host path; a path without steps ("/") is its own.
std::string finalstep(const std::string& p) {
  size_t end = p.find_last_not_of('/');
  if (end == std::string::npos) return p;
  size_t start = p.rfind('/', end);
  start = start == std::string::npos ? 0 : start + 1;
  return p.substr(start, end + 1 - start);
}

std::string internal(const std::string& hostpath) {
  std::string r = "C:";
  for (char c : hostpath) r += c == '/' ? '\\' : c;
  return r;
}

// ---- entries ----

bool readonlymode(mode_t m) {
  return (m & S_IWUSR) == 0;
}

// The last conversion of a time to local time, for many looks in one call
// (the files of a site mostly share a few times).
struct LastLocalTime {
  time_t secs = 0;
  Stamp written{};
  bool valid = false;
};

void setlocaltime(time_t secs, Entry& e, LastLocalTime* last = nullptr) {
  if (last && last->valid && last->secs == secs) {
    e.written = last->written;
    return;
  }
  struct tm t {};
  localtime_r(&secs, &t);
  e.written.year = t.tm_year + 1900;
  e.written.month = t.tm_mon + 1;
  e.written.day = t.tm_mday;
  e.written.hour = t.tm_hour;
  e.written.minute = t.tm_min;
  e.written.second = t.tm_sec;
  if (last) *last = {secs, e.written, true};
}

Entry entryof(const std::string& name, const struct stat& st, LastLocalTime* last = nullptr) {
  Entry e{};
  e.name = name;
  bool folder = S_ISDIR(st.st_mode);
  e.attributes = folder ? kFolder : kArchive;
  if (readonlymode(st.st_mode)) e.attributes |= kReadOnly;
  if (name.size() > 1 && name[0] == '.' && name != "..") e.attributes |= kHidden;
  setlocaltime(st.st_mtime, e, last);
  e.size = folder ? 0 : static_cast<uint32_t>(static_cast<uint64_t>(st.st_size) & 0xFFFFFFFFu);
  return e;
}

// A link is seen as what it points to; a dangling link as the link itself.
Entry makeentry(const std::string& name, const std::string& full) {
  struct stat st;
  if (::stat(full.c_str(), &st) != 0 && ::lstat(full.c_str(), &st) != 0)
    std::memset(&st, 0, sizeof st);
  return entryof(name, st);
}

std::vector<std::string> sortednames(const std::string& folder, bool* ok) {
  std::vector<std::string> names;
  DIR* d = ::opendir(folder.c_str());
  *ok = d != nullptr;
  if (!d) return names;
  // Sorted by their listing keys, with each name upper-cased once rather
  // than at every comparison.
  std::vector<ListingKey> keyed;
  while (dirent* de = ::readdir(d)) keyed.push_back(listingkey(de->d_name));
  ::closedir(d);
  std::sort(keyed.begin(), keyed.end());
  names.reserve(keyed.size());
  for (ListingKey& k : keyed) names.push_back(std::move(k.name));
  return names;
}

std::string joinhost(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Read-only files refuse change, also for the root user, so the layer checks
// the owner's write bit itself rather than relying on the kernel.
void refusereadonly(const std::string& p) {
  struct stat st;
  if (::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && readonlymode(st.st_mode))
    fail(kAccessDenied);
}

// The same, with what resolving the path saw of it: a path that is not
// there, or one seen as written that is not a link, needs no new look.
void refuseifreadonly(const Resolved& r) {
  if (r.looked && !S_ISLNK(r.st.st_mode)) {
    if (!S_ISDIR(r.st.st_mode) && readonlymode(r.st.st_mode)) fail(kAccessDenied);
  } else if (!r.missing) {
    refusereadonly(r.path);
  }
}

// Closes a descriptor when the scope ends, also on a raised error.
struct Fd {
  int fd;
  explicit Fd(int d) : fd(d) {}
  Fd(Fd&& other) noexcept : fd(other.release()) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int release() { return std::exchange(fd, -1); }
};

// ---- children ----

// Windows command-line splitting: blanks separate, double quotes group and
// are dropped, backslashes are literal except before a quote.
// A run of backslashes at cl[i]: 2n before a quote give n and leave the
// quote to act, 2n+1 give n and a literal quote; elsewhere all are literal.
// Gives the position after what it consumed.
size_t backslashes(std::string_view cl, size_t i, std::string& cur) {
  size_t n = 0;
  while (i < cl.size() && cl[i] == '\\') ++n, ++i;
  if (i >= cl.size() || cl[i] != '"') return cur.append(n, '\\'), i;
  cur.append(n / 2, '\\');
  if (n % 2 == 0) return i;
  cur += '"';
  return i + 1;
}

std::vector<std::string> splitcommand(std::string_view cl) {
  std::vector<std::string> args;
  std::string cur;
  bool inarg = false, quoted = false;
  for (size_t i = 0; i < cl.size();) {
    char c = cl[i];
    bool blank = (c == ' ' || c == '\t') && !quoted;
    if (blank && inarg) args.push_back(std::exchange(cur, std::string()));
    inarg = !blank;
    if (c == '\\') {
      i = backslashes(cl, i, cur);
      continue;
    }
    if (c == '"') quoted = !quoted;
    if (!blank && c != '"') cur += c;
    ++i;
  }
  if (inarg) args.push_back(cur);
  return args;
}

// An argument with "\" and no "://" is a path: drive prefix dropped, "\"
// made "/", and its steps matched without regard to case.
std::string hostargument(FolderCache& cache, const std::string& a) {
  if (a.find('\\') == std::string::npos || a.find("://") != std::string::npos) return a;
  std::string_view v(a);
  if (hasdrive(v)) v.remove_prefix(2);
  std::string r = slashes(v);
  return r.empty() ? r : resolve(cache, r);
}

// Starts argv[0] (a path when direct, else looked up on PATH) with only the
// standard streams; -1 when it cannot start.
pid_t spawn(std::vector<char*>& argv, bool direct) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
  pid_t pid = 0;
  int rc = direct ? ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ)
                  : ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

int waitchild(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return 0;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 0;
}

}  // namespace

// What one POSIX host holds: the process arguments and the folder names it
// has learnt.
struct PosixState {
  std::vector<std::string> args;
  FolderCache folders;
  Rereads rereads;
  // The last look-up of a file, while no other call has been made since: a
  // read of the same path right after it needs no look of its own to tell
  // whether kept bytes still hold.
  struct Look {
    std::string path;
    struct stat st;
  };
  std::optional<Look> lastlook;
};

// The operations of the POSIX host. They call one another directly, never
// through the host interface.
namespace posixhost {

void init(PosixState& s, int argc, char** argv) {
  s.args.assign(argv, argv + argc);
  // A run starts knowing no folder's names (runs within one process, as in
  // tests, must not inherit them).
  s.folders.clear();
  s.rereads.clear();
}

std::string commandline(const PosixState& s) {
  const std::vector<std::string>& args = s.args;
  std::string r;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) r += ' ';
    // The program name is quoted when it holds a blank, as Windows gives it,
    // so that taking the line apart skips exactly the name.
    bool quote = i == 0 && args[i].find_first_of(" \t") != std::string::npos;
    r += quote ? '"' + args[i] + '"' : args[i];
  }
  return r;
}

using stdstreams::flushout;
using stdstreams::readchar;
using stdstreams::writeout;

std::string exepath(const PosixState& s) {
  std::string buf(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  if (n <= 0) return internal(s.args.empty() ? std::string() : s.args[0]);
  buf.resize(static_cast<size_t>(n));
  return internal(buf);
}

std::string workfolder() {
  std::string buf(4096, '\0');
  if (!::getcwd(buf.data(), buf.size())) return "C:\\";
  buf.resize(std::strlen(buf.c_str()));
  std::string r = internal(buf);
  if (r == "C:") r = "C:\\";
  return r;
}

std::string drivefolder(char drive) {
  return drive == 'C' || drive == 'c' ? workfolder() : std::string();
}

int processid() {
  return static_cast<int>(::getpid());
}

std::optional<std::string> getenv(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

LocalTime now() {
  struct timeval tv;
  ::gettimeofday(&tv, nullptr);
  struct tm t {};
  time_t secs = tv.tv_sec;
  localtime_r(&secs, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_wday,
          t.tm_hour,        t.tm_min,     t.tm_sec,  static_cast<int>(tv.tv_usec / 1000)};
}

std::vector<Entry> listfolder(PosixState& s, std::string_view folder) {
  s.lastlook.reset();
  std::string p = host(s.folders, folder);
  bool ok = false;
  std::vector<std::string> names = sortednames(p, &ok);
  if (!ok) {
    if (errno == ENOENT || errno == ENOTDIR) fail(kPathNotFound);
    fail(winerror(errno));
  }
  std::vector<Entry> r;
  r.reserve(names.size());
  for (const std::string& n : names) r.push_back(makeentry(n, joinhost(p, n)));
  return r;
}

// Below this many paths statmany looks at them on one thread.
constexpr size_t kSharedLooks = 2000;

// A path of statmany as its folder (internal form, "" for the working
// folder) and its last step; nothing for a path that stat must answer
// itself: another drive or a share, an empty, "." or ".." step, a final
// separator.
std::optional<std::pair<std::string_view, std::string_view>> plainsplit(std::string_view p) {
  if (p.starts_with("\\\\")) return std::nullopt;
  if (hasdrive(p)) {
    if (p[0] != 'C' && p[0] != 'c') return std::nullopt;
    p.remove_prefix(2);
  }
  if (p.empty()) return std::nullopt;
  size_t last = std::string_view::npos;
  for (size_t i = p[0] == '\\' || p[0] == '/' ? 1 : 0;;) {
    size_t j = i;
    while (j < p.size() && p[j] != '\\' && p[j] != '/') ++j;
    std::string_view step = p.substr(i, j - i);
    if (step.empty() || step == "." || step == "..") return std::nullopt;
    if (j == p.size()) break;
    last = j;
    i = j + 1;
  }
  if (last == std::string_view::npos) return std::pair(std::string_view(), p);
  return std::pair(p.substr(0, last == 0 ? 1 : last), p.substr(last + 1));
}

// The folders statmany has open, a few at a time: the paths of one folder
// mostly come together.
class OpenFolders {
 public:
  OpenFolders() = default;
  OpenFolders(const OpenFolders&) = delete;
  OpenFolders& operator=(const OpenFolders&) = delete;
  ~OpenFolders() {
    for (const auto& [folder, fd] : open_)
      if (fd >= 0) ::close(fd);
  }
  // The descriptor of folder (internal form), -1 when it cannot be opened.
  int of(std::string_view folder) {
    for (const auto& [name, fd] : open_)
      if (name == folder) return fd;
    std::string host = folder.empty() ? "." : slashes(folder);
    int fd = ::open(host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (open_.size() == kKept) {
      if (open_[next_].second >= 0) ::close(open_[next_].second);
      open_[next_] = {folder, fd};
      next_ = (next_ + 1) % kKept;
    } else {
      open_.emplace_back(folder, fd);
    }
    return fd;
  }

 private:
  static constexpr size_t kKept = 8;
  std::vector<std::pair<std::string_view, int>> open_;
  size_t next_ = 0;
};

// Looks at paths [from, to) relative to their open folders: the system walks
// one step instead of the whole path. A link is seen as what it points to,
// a dangling one as itself, as stat sees them.
void lookrelative(const std::vector<std::string_view>& paths, size_t from, size_t to,
                  std::vector<std::optional<Entry>>& out) {
  OpenFolders folders;
  LastLocalTime last;
  std::string name;
  for (size_t k = from; k < to; ++k) {
    auto split = plainsplit(paths[k]);
    if (!split) continue;
    int dir = folders.of(split->first);
    if (dir < 0) continue;
    name.assign(split->second);
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      struct stat target;
      if (::fstatat(dir, name.c_str(), &target, 0) == 0) st = target;
    }
    out[k] = entryof(name, st, &last);
  }
}

// Keeps no state of the host (not even its last look-up): it may run on a
// thread of its own beside the host's other calls.
std::vector<std::optional<Entry>> statmany(const std::vector<std::string_view>& paths) {
  // Only plain paths are answered here: whatever else stat would do (a
  // missing drive, a step matched without regard to case) it does itself.
  std::vector<std::optional<Entry>> out(paths.size());
  // With enough paths a second thread takes the second half: the looks
  // wait on the system, not on each other.
  size_t half = paths.size();
  std::optional<std::thread> helper;
  if (paths.size() >= kSharedLooks) {
    try {
      half = paths.size() / 2;
      helper.emplace([&] { lookrelative(paths, half, paths.size(), out); });
    } catch (const std::system_error&) {
      half = paths.size();  // no thread to be had: this one does it all
    }
  }
  lookrelative(paths, 0, half, out);
  if (helper) helper->join();
  return out;
}

// The names of the entries of the open folder d that are not folders (a
// link counts as what it points to); closes d.
std::vector<std::string> filenames(DIR* d) {
  std::vector<std::string> names;
  while (dirent* de = ::readdir(d)) {
    std::string_view name = de->d_name;
    if (name == "." || name == "..") continue;
    bool isdir = de->d_type == DT_DIR;
    if (de->d_type == DT_LNK || de->d_type == DT_UNKNOWN) {
      struct stat st;
      isdir = ::fstatat(::dirfd(d), de->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    if (!isdir) names.emplace_back(name);
  }
  ::closedir(d);
  return names;
}

std::vector<std::string> listfiles(PosixState& s, std::string_view folder) {
  s.lastlook.reset();
  std::string p = host(s.folders, folder);
  DIR* d = ::opendir(p.c_str());
  if (!d) {
    if (errno == ENOENT || errno == ENOTDIR) fail(kPathNotFound);
    fail(winerror(errno));
  }
  return filenames(d);
}

// Keeps no state of the host, as statmany: only folders that are there
// exactly as written are listed.
std::vector<std::optional<std::vector<std::string>>> listmany(
    const std::vector<std::string_view>& folders) {
  std::vector<std::optional<std::vector<std::string>>> out(folders.size());
  for (size_t k = 0; k < folders.size(); ++k) {
    if (!plainsplit(folders[k])) continue;
    HostPath h = tohostform(folders[k]);
    DIR* d = h.exists ? ::opendir(h.path.c_str()) : nullptr;
    if (!d) continue;
    try {
      out[k] = filenames(d);
    } catch (const std::bad_alloc&) {
      // Left unanswered: listfiles, asked again, meets it itself.
    }
  }
  return out;
}

std::optional<Entry> stat(PosixState& s, std::string_view path) {
  s.lastlook.reset();
  HostPath h = tohostform(path);
  if (!h.exists) return std::nullopt;
  Resolved r = resolvefull(s.folders, h.path);
  if (r.missing) return std::nullopt;
  // What resolving saw of the path as written stands unless it is a link,
  // which is seen as what it points to.
  struct stat st = r.st;
  if (!r.looked || S_ISLNK(st.st_mode)) {
    if (::stat(r.path.c_str(), &st) != 0 && ::lstat(r.path.c_str(), &st) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
      fail(winerror(errno));
    }
  }
  if (S_ISREG(st.st_mode)) s.lastlook = PosixState::Look{r.path, st};
  return entryof(finalstep(r.path), st);
}

void makefolder(PosixState& s, std::string_view path) {
  s.lastlook.reset();
  std::string p = host(s.folders, path);
  if (::mkdir(p.c_str(), 0777) != 0) {
    if (errno == ENOENT) fail(kPathNotFound);
    failerrno(errno, p);
  }
  s.folders.noteentry(p, true);
  s.folders.notenewfolder(p);
}

void removefile(PosixState& s, std::string_view path) {
  s.lastlook.reset();
  Resolved r = resolvefull(s.folders, hostform(path));
  const std::string& p = r.path;
  refuseifreadonly(r);
  if (::unlink(p.c_str()) != 0) failerrno(errno, p);
  s.folders.noteentry(p, false);
}

// Records a move from f to t made by this host.
void notemove(PosixState& s, const std::string& f, const std::string& t) {
  if (parentof(f) == parentof(t)) {
    s.folders.noteentry(t, true, &f);
  } else {
    s.folders.noteentry(f, false);
    s.folders.noteentry(t, true);
  }
}

// Moves from, as written, to a target known to be absent, without a look at
// from first: the move itself finds it, and refuses a target that appeared
// meanwhile (7183). False when it was not moved so (from is not there as
// written, or the file system cannot refuse a target this way).
bool movedaswritten(const std::string& from, const std::string& to) {
  if (!plainpath(from)) return false;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) fail(kAlreadyExists);
  return false;
}

void renamefile(PosixState& s, std::string_view from, std::string_view to) {
  s.lastlook.reset();
  std::string fromhost = hostform(from);
  Resolved t = resolvefull(s.folders, hostform(to));
  if (t.missing && movedaswritten(fromhost, t.path)) return notemove(s, fromhost, t.path);
  Resolved f = resolvefull(s.folders, fromhost);
  if (!f.looked && (f.missing || !entryexists(f.path))) failerrno(ENOENT, f.path);
  if (t.looked || (!t.missing && entryexists(t.path))) fail(kAlreadyExists);
  if (::rename(f.path.c_str(), t.path.c_str()) != 0) failerrno(errno, t.path);
  notemove(s, f.path, t.path);
}

std::string readfile(PosixState& s, std::string_view path);
void writefile(PosixState& s, std::string_view path, std::string_view bytes);

// Like the Windows copy, the target keeps the source's last-write time and
// read-only attribute.
void copyfile(PosixState& s, std::string_view from, std::string_view to) {
  s.lastlook.reset();
  writefile(s, to, readfile(s, from));
  std::string f = host(s.folders, from), t = host(s.folders, to);
  struct stat st;
  if (::stat(f.c_str(), &st) != 0) return;
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::utimensat(AT_FDCWD, t.c_str(), times, 0);
  if (readonlymode(st.st_mode)) ::chmod(t.c_str(), st.st_mode & 07777);
}

/// Opens the file at p (the host form h.path) to read it: the name as
/// written first; only a name that is not there needs matching by letter
/// case, which sets p to the name found. Opened without waiting: a FIFO
/// would block here until a writer came. Only a regular file is read; a
/// folder, FIFO or device is refused, as Windows refuses opening a folder
/// as a file. st gets its status.
Fd openforreading(PosixState& s, const HostPath& h, std::string& p, struct stat& st) {
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  Fd f(::open(p.c_str(), kFlags));
  if (f.fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
    p = resolve(s.folders, h.path);
    f.fd = ::open(p.c_str(), kFlags);
  }
  if (f.fd < 0) failerrno(errno, p);
  if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) fail(kAccessDenied);
  return f;
}

std::string readfile(PosixState& s, std::string_view path) {
  HostPath h = tohostform(path);
  if (!h.exists) fail(kPathNotFound);
  std::string p = h.path;
  std::optional<PosixState::Look> look = std::exchange(s.lastlook, std::nullopt);
  if (s.rereads.keeps(p)) {
    struct stat now;
    bool looked = look && look->path == p;
    if (looked) now = look->st;
    if (looked || ::stat(p.c_str(), &now) == 0)
      if (const std::string* kept = s.rereads.find(p, now)) return *kept;
  }
  struct stat st {};
  Fd f = openforreading(s, h, p, st);
  // Read up to the size it had when opened, straight into the result; a
  // size of 0 may mean "unknown", so such a file is read to its end.
  size_t expected = static_cast<size_t>(st.st_size);
  std::string r(expected > 0 ? expected : 65536, '\0');
  size_t got = 0;
  while (expected == 0 || got < expected) {
    if (got == r.size()) r.resize(r.size() * 2);
    ssize_t n = ::read(f.fd, r.data() + got, r.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(winerror(errno));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  r.resize(got);
  if (p == h.path) s.rereads.note(p, st, ::time(nullptr), r);
  return r;
}

// ---- files read into memory of their own ----

/// Pages of their own (anonymous memory) that a file is read into.
class PageView final : public FileView {
 public:
  PageView(char* start, size_t capacity) : start_(start), capacity_(capacity) {}
  ~PageView() override { ::munmap(start_, capacity_); }
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;

  char* data() { return start_; }
  /// The first size bytes are the file's; no more is written to them.
  void fill(size_t size) {
    bytes_ = std::string_view(start_, size);
    ::mprotect(start_, capacity_, PROT_READ);
  }

 private:
  char* start_;
  size_t capacity_;
};

// A large file read into a string costs a page fault for every page of the
// string's memory, and a pass that fills it with zeros first. Here the
// pages are made in one call (MAP_POPULATE) and filled by the read. The
// bytes are a copy: nothing another program does to the file later
// changes them.
std::unique_ptr<FileView> readview(PosixState& s, std::string_view path) {
  HostPath h = tohostform(path);
  if (!h.exists) fail(kPathNotFound);
  s.lastlook.reset();
  std::string p = h.path;
  struct stat st {};
  Fd f = openforreading(s, h, p, st);
  // A size of 0 may mean "unknown": such a file is read as readfile reads.
  auto size = static_cast<size_t>(st.st_size);
  void* start = size > 0 ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0)
                         : MAP_FAILED;
  if (start == MAP_FAILED) return ownedview(readfile(s, path));
  auto view = std::make_unique<PageView>(static_cast<char*>(start), size);
  // Up to the size it had when opened; a file that shrank meanwhile gives
  // what is left.
  size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(f.fd, view->data() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(winerror(errno));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  view->fill(got);
  return view;
}

void writeall(int fd, std::string_view bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(winerror(errno));
    done += static_cast<size_t>(n);
  }
}

void writefile(PosixState& s, std::string_view path, std::string_view bytes) {
  s.lastlook.reset();
  Resolved r = resolvefull(s.folders, hostform(path));
  const std::string& p = r.path;
  refuseifreadonly(r);
  Fd f(::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (f.fd < 0) failerrno(errno, p);
  s.folders.noteentry(p, true);
  writeall(f.fd, bytes);
  if (::close(f.release()) != 0) fail(winerror(errno));
}

// A file without a name (O_TMPFILE) is given one through /proc/self/fd,
// which needs no privilege; where either is missing the caller writes under
// a temporary name instead.
bool unnamedfiles() {
  static const bool procfd = ::access("/proc/self/fd", X_OK) == 0;
  return procfd;
}

std::optional<UnnamedId> writeunnamed(PosixState& s, std::string_view path,
                                      std::string_view bytes) {
  s.lastlook.reset();
  if (!unnamedfiles()) return std::nullopt;
  constexpr int kFlags = O_TMPFILE | O_WRONLY | O_CLOEXEC;
  // The folder as written first; only one that is not there needs matching
  // by letter case.
  std::string folder = parentof(hostform(path));
  Fd f(::open(folder.c_str(), kFlags, 0666));
  if (f.fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
    folder = resolve(s.folders, folder);
    f.fd = ::open(folder.c_str(), kFlags, 0666);
  }
  if (f.fd < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return std::nullopt;
    if (errno == ENOENT || errno == ENOTDIR) fail(kPathNotFound);
    fail(winerror(errno));
  }
  writeall(f.fd, bytes);
  return f.release();
}

void linkunnamed(PosixState& s, UnnamedId file, std::string_view path) {
  s.lastlook.reset();
  Resolved t = resolvefull(s.folders, hostform(path));
  if (t.looked || (!t.missing && entryexists(t.path))) fail(kAlreadyExists);
  std::string proc = "/proc/self/fd/" + std::to_string(file);
  if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, t.path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    if (errno == EEXIST) fail(kAlreadyExists);
    failerrno(errno, t.path);
  }
  s.folders.noteentry(t.path, true);
}

void dropunnamed(UnnamedId file) {
  ::close(static_cast<int>(file));
}

int runchild(PosixState& s, std::string_view commandline, bool direct) {
  s.lastlook.reset();
  std::vector<std::string> args = splitcommand(commandline);
  if (args.empty()) return 0;
  for (std::string& a : args) a = hostargument(s.folders, a);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  flushout();
  pid_t pid = spawn(argv, direct);
  int code = pid < 0 ? 0 : waitchild(pid);
  // A child may have created or removed anything.
  s.folders.clear();
  return code;
}

[[noreturn]] void exitprocess(int code) {
  flushout();
  int status = ((code % 256) + 256) % 256;
  if (status == 0 && code != 0) status = 255;
  std::exit(status);
}

// flock: the lock belongs to the open file, so the system drops it when the
// process ends, also by a signal; the descriptor is not inherited by
// children (O_CLOEXEC, and spawn closes the rest).
std::optional<LockId> lockfile(PosixState& s, std::string_view path, int waitms) {
  s.lastlook.reset();
  std::string p = host(s.folders, path);
  Fd f(::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  if (f.fd < 0) failerrno(errno, p);
  s.folders.noteentry(p, true);
  for (int waited = 0;; waited += 50) {
    if (::flock(f.fd, LOCK_EX | LOCK_NB) == 0) return f.release();
    if (errno != EWOULDBLOCK && errno != EINTR) fail(winerror(errno));
    if (waited >= waitms) return std::nullopt;
    ::usleep(50 * 1000);
  }
}

void unlockfile(LockId lock) {
  ::close(static_cast<int>(lock));
}

}  // namespace posixhost

namespace {

// The real host; each one holds its own state, so that a fresh one knows
// nothing another has learnt.
class PosixHost final : public Host {
 public:
  void init(int argc, char** argv) override { posixhost::init(s_, argc, argv); }
  std::string commandline() override { return posixhost::commandline(s_); }
  void writeout(std::string_view bytes) override { posixhost::writeout(bytes); }
  void flushout() override { posixhost::flushout(); }
  int readchar() override { return posixhost::readchar(); }
  std::string exepath() override { return posixhost::exepath(s_); }
  std::string workfolder() override { return posixhost::workfolder(); }
  std::string drivefolder(char drive) override { return posixhost::drivefolder(drive); }
  int processid() override { return posixhost::processid(); }
  std::optional<std::string> getenv(std::string_view name) override {
    return posixhost::getenv(name);
  }
  LocalTime now() override { return posixhost::now(); }
  std::vector<Entry> listfolder(std::string_view folder) override {
    return posixhost::listfolder(s_, folder);
  }
  std::optional<Entry> stat(std::string_view path) override { return posixhost::stat(s_, path); }
  std::vector<std::optional<Entry>> statmany(const std::vector<std::string_view>& paths) override {
    return posixhost::statmany(paths);
  }
  std::vector<std::string> listfiles(std::string_view folder) override {
    return posixhost::listfiles(s_, folder);
  }
  std::vector<std::optional<std::vector<std::string>>> listmany(
      const std::vector<std::string_view>& folders) override {
    return posixhost::listmany(folders);
  }
  void makefolder(std::string_view path) override { posixhost::makefolder(s_, path); }
  void removefile(std::string_view path) override { posixhost::removefile(s_, path); }
  void renamefile(std::string_view from, std::string_view to) override {
    posixhost::renamefile(s_, from, to);
  }
  void copyfile(std::string_view from, std::string_view to) override {
    posixhost::copyfile(s_, from, to);
  }
  std::string readfile(std::string_view path) override { return posixhost::readfile(s_, path); }
  std::unique_ptr<FileView> readview(std::string_view path) override {
    return posixhost::readview(s_, path);
  }
  void writefile(std::string_view path, std::string_view bytes) override {
    posixhost::writefile(s_, path, bytes);
  }
  std::optional<UnnamedId> writeunnamed(std::string_view path, std::string_view bytes) override {
    return posixhost::writeunnamed(s_, path, bytes);
  }
  void linkunnamed(UnnamedId file, std::string_view path) override {
    posixhost::linkunnamed(s_, file, path);
  }
  void dropunnamed(UnnamedId file) override { posixhost::dropunnamed(file); }
  std::optional<LockId> lockfile(std::string_view path, int waitms) override {
    return posixhost::lockfile(s_, path, waitms);
  }
  void unlockfile(LockId lock) override { posixhost::unlockfile(lock); }
  int runchild(std::string_view commandline, bool direct) override {
    return posixhost::runchild(s_, commandline, direct);
  }
  [[noreturn]] void exitprocess(int code) override { posixhost::exitprocess(code); }

 private:
  PosixState s_;
};

}  // namespace

std::unique_ptr<Host> newsystemhost() {
  return std::make_unique<PosixHost>();
}

/// The resolved host path of an internal path, for the watch backend: a
/// fresh look, with nothing learnt before.
std::string hostpathof(std::string_view p) {
  FolderCache fresh;
  return host(fresh, p);
}

}  // namespace qs::platform
