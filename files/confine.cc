#include "files/confine.h"

#include <optional>
#include <vector>

#include "files/paths.h"
#include "foundation/text.h"

namespace qs {

namespace {

bool isseparator(char c) {
  return c == '\\' || c == '/';
}

bool hasdrive(std::string_view p) {
  return p.size() >= 2 && p[1] == ':';
}

std::vector<std::string_view> steps(std::string_view p) {
  std::vector<std::string_view> r;
  size_t start = 0;
  for (size_t i = 0; i <= p.size(); ++i) {
    if (i < p.size() && !isseparator(p[i])) continue;
    if (i > start) r.push_back(p.substr(start, i - start));
    start = i + 1;
  }
  return r;
}

/// Windows drops final dots and blanks of a step: "..." and ". ." would
/// name something else than they seem.
bool dotsonly(std::string_view step) {
  return step.find_first_not_of(". ") == std::string_view::npos;
}

/// The path as absolute, upper-cased steps, drive first, each step followed
/// by one "\\"; nothing when it cannot be made absolute here. One text
/// rather than a list of steps: a page's path is tested on every save.
std::optional<std::string> absolutesteps(std::string_view path) {
  std::string full;
  if (path.size() >= 2 && isseparator(path[0]) && isseparator(path[1])) return std::nullopt;
  // The working folder is asked for only by a path that needs it: a page's
  // path with its drive costs no look at the system.
  if (hasdrive(path)) {
    if (path.size() < 3 || !isseparator(path[2])) return std::nullopt;
    full = std::string(path);
  } else if (!path.empty() && isseparator(path[0])) {
    full = workfolder().substr(0, 2) + std::string(path);
  } else {
    full = workfolder() + "\\" + std::string(path);
  }
  std::string r;
  r.reserve(full.size() + 1);
  // Where each step kept so far begins, for ".." to drop the last one.
  std::vector<size_t> starts;
  for (std::string_view step : steps(full)) {
    if (step == ".") continue;
    if (step == "..") {
      if (starts.size() <= 1) return std::nullopt;
      r.resize(starts.back());
      starts.pop_back();
      continue;
    }
    if (dotsonly(step)) return std::nullopt;
    starts.push_back(r.size());
    r += step;
    r += '\\';
  }
  return uppercase(r);
}

}  // namespace

bool isinnerfolder(std::string_view path) {
  if (path.empty() || isseparator(path[0]) || path.find(':') != std::string_view::npos)
    return false;
  for (std::string_view step : steps(path))
    if (step != "." && dotsonly(step)) return false;
  return true;
}

bool liesinside(std::string_view path, std::string_view folder) {
  // Each step ends in "\\", so a text that begins with the folder's text
  // has the folder's steps as its first steps.
  std::optional<std::string> p = absolutesteps(path);
  std::optional<std::string> f = absolutesteps(folder);
  return p && f && p->starts_with(*f);
}

}  // namespace qs
