/*
 * Resolves and normalises backslash paths: drive-letter, network (UNC), drive-relative and
 * working-folder-relative forms, and splits them into folder, name and extension. joinpath makes a
 * name absolute against a folder, the current drive or a drive's own current folder, then
 * normalise collapses doubled separators, "\.\" steps and "\..\" steps. Every public entry point
 * checks length first, and an over-long path raises kPathTooLong.
 */
#include "files/paths.h"

#include <cctype>

#include "foundation/error.h"
#include "foundation/factstore.h"
#include "platform/platform.h"

namespace qs {
namespace {

constexpr const char* kUnit = "paths";
// splitpath and joinpath check their inputs against this limit, and joinext checks its result
// against it. splitext and the input of joinext allow one character more.
constexpr size_t kMaxPath = 255;

void checklength(std::string_view s, size_t limit) {
  if (s.size() > limit) raise(err::kPathTooLong, kUnit, 0);
}

bool isdriveletter(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool hasdrive(std::string_view p) {
  return p.size() >= 2 && isdriveletter(p[0]) && p[1] == ':';
}

bool hasdriveroot(std::string_view p) {
  return hasdrive(p) && p.size() >= 3 && p[2] == '\\';
}

bool isunc(std::string_view p) {
  return p.size() >= 2 && p[0] == '\\' && p[1] == '\\';
}

// Position of the "." that starts the extension, or npos.
size_t extensionstart(std::string_view p) {
  for (size_t i = p.size(); i-- > 0;) {
    if (p[i] == '\\') return std::string_view::npos;
    // A dot right after another dot means no extension, so "a..b" and "x.." have none. A dot at
    // position 0 counts, so ".txt" splits into "" and ".txt".
    if (p[i] == '.') return (i == 0 || p[i - 1] != '.') ? i : std::string_view::npos;
  }
  return std::string_view::npos;
}

// The current folder of a drive; a drive without one stands at its root.
std::string currentof(char drive) {
  std::string f = platform::drivefolder(drive);
  if (f.empty()) return std::string(1, drive) + ":\\";
  return f;
}

// "X:" of the working folder, or "C:" when it is a network path.
std::string currentdrive() {
  std::string w = platform::workfolder();
  return hasdrive(w) ? w.substr(0, 2) : std::string("C:");
}

// "D:rel" becomes D's current folder plus "\rel", "\rel" takes the working folder's drive, and ""
// gives the working folder itself.
std::string absolutefolder(std::string_view folder) {
  if (hasdriveroot(folder) || isunc(folder)) return std::string(folder);
  if (hasdrive(folder)) {
    std::string base = currentof(folder[0]);
    if (base.back() != '\\') base += '\\';
    return base + std::string(folder.substr(2));
  }
  if (!folder.empty() && folder[0] == '\\') return currentdrive() + std::string(folder);
  std::string base = platform::workfolder();
  if (folder.empty()) return base;
  if (base.back() != '\\') base += '\\';
  return base + std::string(folder);
}

// Length of the part that ".." can never remove: "X:\" or "\\server\share\".
size_t rootlength(const std::string& p) {
  if (hasdriveroot(p)) return 3;
  if (!isunc(p)) return 0;
  // For "\\srv\share\a" the root is "\\srv\share\", length 12; a server or share without a closing
  // "\" makes the whole path the root.
  size_t server = p.find('\\', 2);
  if (server == std::string::npos) return p.size();
  size_t share = p.find('\\', server + 1);
  return share == std::string::npos ? p.size() : share + 1;
}

std::string collapsedoubles(std::string_view p) {
  std::string r;
  r.reserve(p.size());
  for (size_t i = 0; i < p.size(); ++i)
    if (!(p[i] == '\\' && i > 1 && r.back() == '\\')) r += p[i];
  return r;
}

void removedots(std::string& p) {
  // The search resumes at i, so runs like "a\.\.\b" reduce fully to "a\b".
  for (size_t i = p.find("\\.\\"); i != std::string::npos; i = p.find("\\.\\", i)) p.erase(i, 2);
}

// Each "\..\" takes the step before it away; at the root, normalising stops.
bool removeparents(std::string& p) {
  size_t root = rootlength(p);
  for (size_t i = p.find("\\..\\"); i != std::string::npos; i = p.find("\\..\\")) {
    if (i < root || i == 0) return false;
    size_t start = p.rfind('\\', i - 1);
    start = start == std::string::npos ? 0 : start + 1;
    if (start < root) return false;
    // Removes the step and its "\..\": "C:\a\b\..\c" loses "b\..\" and becomes "C:\a\c".
    p.erase(start, i + 4 - start);
  }
  return true;
}

std::string normalise(std::string_view path) {
  std::string p = collapsedoubles(path);
  removedots(p);
  // A trailing "\.." gets a "\" so removeparents can match it. Then "C:\a\b\.." becomes "C:\a",
  // but "C:\a\.." keeps "C:\".
  bool parent = p.size() >= 3 && p.compare(p.size() - 3, 3, "\\..") == 0;
  if (parent) p += '\\';
  // A ".." that would climb above the root leaves the partly reduced path as it is, for example
  // "C:\..\x".
  if (!removeparents(p)) return p;
  if (parent && p.size() > rootlength(p)) p.pop_back();
  // A trailing "\." is dropped, and a bare drive gets its root back: "C:\." becomes "C:\".
  if (p.size() >= 2 && p.compare(p.size() - 2, 2, "\\.") == 0) {
    p.erase(p.size() - 2);
    if (p.size() == 2 && hasdrive(p)) p += '\\';
  }
  return p;
}

}  // namespace

PathSplit splitpath(std::string_view path) {
  checklength(path, kMaxPath);
  // The folder keeps its separator: "C:\a\b.txt" gives "C:\a\" and "b.txt", and "C:x" gives "C:"
  // and "x".
  size_t i = path.find_last_of("\\:");
  if (i == std::string_view::npos) return {"", std::string(path)};
  return {std::string(path.substr(0, i + 1)), std::string(path.substr(i + 1))};
}

std::string joinpath(std::string_view folder, std::string_view name) {
  checklength(folder, kMaxPath);
  checklength(name, kMaxPath);
  // An absolute name ignores folder entirely.
  if (hasdriveroot(name) || isunc(name)) return normalise(name);
  if (!name.empty() && name[0] == '\\') return normalise(currentdrive() + std::string(name));
  std::string base;
  if (hasdrive(name)) {
    // "X:name" is resolved against drive X's current folder, not against folder.
    base = currentof(name[0]);
    name.remove_prefix(2);
  } else {
    base = absolutefolder(folder);
  }
  if (base.empty() || base.back() != '\\') base += '\\';
  // For example, "C:\site\" and "..\img\a.png" give "C:\img\a.png".
  return normalise(base + std::string(name));
}

ExtSplit splitext(std::string_view path) {
  checklength(path, kMaxPath + 1);
  size_t i = extensionstart(path);
  if (i == std::string_view::npos) return {std::string(path), ""};
  return {std::string(path.substr(0, i)), std::string(path.substr(i))};
}

std::string joinext(std::string_view base, std::string_view ext) {
  checklength(base, kMaxPath + 1);
  size_t i = extensionstart(base);
  // Any existing extension is replaced: "a.txt" with ".sd" gives "a.sd".
  std::string r(base.substr(0, i == std::string_view::npos ? base.size() : i));
  r += ext;
  checklength(r, kMaxPath);
  return r;
}

namespace {

// The running executable does not move while it runs: asked once a run.
const std::string& exepath() {
  // The path is stored in the fact store, so later calls reuse it.
  std::optional<std::string>& path = facts().exepath;
  if (!path) path = platform::exepath();
  return *path;
}

}  // namespace

std::string exefolder() {
  return splitpath(exepath()).folder;
}

std::string workfolder() {
  return platform::workfolder();
}

}  // namespace qs
