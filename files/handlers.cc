// Converter handlers, remote sources through the HTTP client and the cache,
// placeholder files, and the closing report of a build.
#include "files/handlers.h"

#include "files/cmdargument.h"
#include "files/confine.h"
#include "files/disk.h"
#include "files/folders.h"
#include "files/paths.h"
#include "files/runcommand.h"
#include "files/sources.h"
#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/errorreport.h"
#include "foundation/factstore.h"
#include "foundation/formatter.h"
#include "foundation/inputlog.h"
#include "foundation/text.h"

namespace qs {

namespace {

constexpr std::string_view kRemotePrefix = "https://";
/// The first character of every converter output's name in the cache.
constexpr char kConvertedMark = '~';
constexpr std::string_view kPlaceholderText =
    "This is just some placeholder text. Please replace this!";
constexpr std::string_view kPlaceholderBanner =
    "\n*********\nIMPORTANT\n*********\nThe following files were created with placeholder "
    "content.\nPlease modify them as per your requirements and build again!\n\n";

bool isremote(std::string_view path) {
  return path.starts_with(kRemotePrefix);
}

/// Under -r, a missing local source becomes a placeholder file. Gives the
/// text when the file was written; a failed write is reported and the
/// caller falls back to reading.
std::optional<std::string> placeholder(std::string_view path) {
  if (fileexists(path) || !facts().settings.create.exists()) return std::nullopt;
  // Placeholders belong to the project's own fragment folder.
  if (!liesinside(path, projectfolder(getfoldernm(1)))) return std::nullopt;
  if (!chkmkdir(splitpath(path).folder)) return std::nullopt;
  facts().placeholderfile.append(std::string(path));
  try {
    savetext(path, kPlaceholderText);
    return std::string(kPlaceholderText);
  } catch (const RuntimeError& e) {
    error(e);
    return std::nullopt;
  }
}

std::optional<std::string> readreported(std::string_view path) {
  try {
    return loadtext(path);
  } catch (const RuntimeError& e) {
    error(e);
    return std::nullopt;
  }
}

/// The address goes into the client's command line unquoted: a blank, a
/// control character or a double quote would split it into further
/// arguments (another "-o" target, say), so such an address is not fetched.
/// A valid address holds none of them (they are percent-encoded).
bool singleargument(std::string_view url) {
  for (unsigned char c : url)
    if (c <= ' ' || c == '"' || c == 127) return false;
  return true;
}

/// Removes a file whatever its folder, ignoring errors: a failed download
/// must not stay in the cache, where a later request would take it as good.
void discard(std::string_view file) {
  try {
    removefile(file);
  } catch (const RuntimeError&) {
  }
}

}  // namespace

std::optional<std::string> gethandler(std::string_view ext) {
  const FactStore& f = facts();
  if (const Handler* h =
          f.project.handler.find([&](const Handler& r) { return r.extension == ext; }))
    return h->command;
  if (const GHandler* g =
          f.settings.ghandler.find([&](const GHandler& r) { return r.extension == ext; }))
    return g->command;
  return std::nullopt;
}

std::optional<std::string> formathandler(std::string_view tmpl, std::string_view exefolder,
                                         std::string_view source, std::string_view output) {
  // Each path reaches the child as exactly one argument, whatever it holds.
  std::optional<std::string> src = commandargument(source);
  std::optional<std::string> out = commandargument(output);
  if (!src || !out) return std::nullopt;
  // A template beginning with "%" takes the executable's folder first; its
  // formatter errors are left to the page builder. The program's path then
  // begins with that folder and is quoted as a whole when it holds a blank.
  if (tmpl.starts_with('%'))
    return quoteprogramword(formattext(tmpl, {exefolder, *src, *out}), exefolder);
  try {
    return formattext(tmpl, {*src, *out});
  } catch (const RuntimeError&) {
    return std::nullopt;
  }
}

std::optional<std::string> cachefilename(std::string_view base, std::string_view ext) {
  std::optional<std::string> name = plainname(joinext(base, ext));
  // The converters' names begin with "~"; a fetched file never takes one.
  if (!name) return std::nullopt;
  if (name->front() == kConvertedMark) name->front() = '_';
  return formattext("cache\\%", {*name});
}

std::string convertedfilename(std::string_view source) {
  std::string_view rest = source;
  std::string folder = exefolder();
  if (uppercase(rest).starts_with(uppercase(folder))) rest.remove_prefix(folder.size());
  std::string name = kConvertedMark + plainname(rest).value_or("_") + ".sd";
  return folder + "cache\\" + name;
}

std::optional<std::string> plainname(std::string_view text) {
  std::string name(text);
  for (char& c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < ' ' || u == 127 || std::string_view("\\/:<>|\"?*").find(c) != std::string_view::npos)
      c = '_';
  }
  // Windows drops final dots and blanks from a name, and "." and ".." name
  // folders: such a name is no file of the cache's own.
  if (name.find_last_not_of(". ") == std::string::npos) return std::nullopt;
  if (name.back() == '.' || name.back() == ' ') name.back() = '_';
  return name;
}

bool isnonhandlerextension(std::string_view upperext) {
  return upperext == ".SD" || upperext == ".TXT" || upperext == ".HTML";
}

FileOrUrl filenameext_file_or_url(std::string_view path) {
  if (isremote(path))
    if (auto field = parsefieldfromurl(path, "file=", "&")) {
      ExtSplit s = splitext(*field);
      return {std::move(s.base), std::move(s.ext), true};
    }
  ExtSplit s = splitext(path);
  return {std::move(s.base), std::move(s.ext), false};
}

std::optional<std::string> parsefieldfromurl(std::string_view text, std::string_view key,
                                             std::string_view separator) {
  auto pos = substrpos(text, key);
  if (!pos) return std::nullopt;
  return getsearchstring(text.substr(*pos - 1 + key.size()), separator);
}

std::string getsearchstring(std::string_view text, std::string_view separator) {
  auto pos = substrpos(text, separator);
  return std::string(pos ? text.substr(0, *pos - 1) : text);
}

std::optional<std::string> url_file_str(bool remote, std::string_view base, std::string_view ext,
                                        std::string_view path) {
  if (remote) {
    std::optional<std::string> cached = cachefilename(base, ext);
    if (!cached) return std::nullopt;
    return getcurlstr(path, verifyfile(2, *cached));
  }
  // Without -r a file that can be read is all there is to it: one read
  // instead of an existence test and a read. A failed read goes the long
  // way, so that the test and the report come as they always do.
  if (!facts().settings.create.exists()) {
    try {
      return loadtext(path);
    } catch (const RuntimeError&) {
    }
  }
  if (auto text = placeholder(path)) return text;
  return readreported(path);
}

std::optional<std::string> getcurlstr(std::string_view url, std::string_view target) {
  // A fetched text can change at any time without a file here saying so.
  InputLog::markvolatile();
  if (fileexists(target)) return loadtext(target);
  if (!isremote(url) || !singleargument(url)) return std::nullopt;
  std::string client = exefolder() + "curl\\curl.exe";
  if (!fileexists(client)) return std::nullopt;
  std::optional<std::string> program = commandargument(client);
  std::optional<std::string> output = commandargument(target);
  if (!program || !output) return std::nullopt;
  int code = runcommand(formattext("%s --silent %s -o %s", {*program, url, *output}), 0);
  std::string text;
  try {
    text = loadtext(target);
  } catch (const RuntimeError& e) {
    // No file is the client's failure, told by the caller; any other
    // failure to read what it fetched is reported here with its path.
    if (e.code() != err::kSystemBase + 2) error(e);
    discard(target);
    return std::nullopt;
  }
  chkdeletefile(target);
  if (code == 0 && !text.empty()) return text;
  discard(target);
  return std::nullopt;
}

void chkdeletefile(std::string_view file) {
  if (substrpos(file, "\\cache\\")) return;
  discard(file);
}

bool oneplaceholderfile() {
  return facts().placeholderfile.exists();
}

void writeplaceholderinfo() {
  FactStore& f = facts();
  if (oneplaceholderfile()) writeout(kPlaceholderBanner);
  while (const std::string* p = f.placeholderfile.first()) {
    std::string path = *p;
    f.placeholderfile.removefirst();
    writeformatted("%\n", {path});
  }
  if (const Notes* n = f.project.notes.first()) writeformatted("\n%", {n->text});
}

}  // namespace qs
