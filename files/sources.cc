// Source resolution: a page or fragment name becomes a path (fragment side,
// mode 1) or a build-side path (mode 2), and a resolved source is read by its
// kind, falling back step by step to the project folder, the name without
// "!" and finally a converter handler.
#include "files/sources.h"

#include "files/cachenames.h"
#include "files/cmdargument.h"
#include "files/disk.h"
#include "files/handlers.h"
#include "files/paths.h"
#include "files/placeholders.h"
#include "files/remote.h"
#include "files/runcommand.h"
#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/errorreport.h"
#include "foundation/factstore.h"
#include "foundation/formatter.h"
#include "foundation/inputlog.h"
#include "foundation/text.h"

namespace qs {

namespace {

/// Existence where a failing test must count as "absent" rather than end
/// the run.
bool existsquietly(std::string_view path) {
  bool exists = false;
  besteffort([&] { exists = fileexists(path); });
  return exists;
}

bool isplain(std::string_view ext) {
  return isnonhandlerextension(uppercase(ext));
}

/// Alternative 1: a plain kind read directly, through the cache when remote.
std::optional<std::string> readdirect(FolderWalk& folders, std::string_view path) {
  FileOrUrl parts = filenameext_file_or_url(path);
  if (!isplain(parts.ext) || path.starts_with('!')) return std::nullopt;
  return url_file_str(folders, parts.remote, parts.base, parts.ext, path);
}

/// Alternative 2: the bare file name looked up in the project folder.
std::optional<std::string> readfromprojectfolder(std::string_view path) {
  if (!isplain(splitext(path).ext)) return std::nullopt;
  std::string name = splitpath(str_replace(path, "!", "")).name;
  std::optional<std::string> full = getfromprojectfolder(name);
  if (!full) return std::nullopt;
  return loadreported(*full);
}

/// Alternative 3: the path with every "!" removed.
std::optional<std::string> readwithoutbang(std::string_view path) {
  if (!isplain(splitext(path).ext)) return std::nullopt;
  std::string bare = str_replace(path, "!", "");
  if (!fileexists(bare)) return std::nullopt;
  return loadreported(bare);
}

/// Alternative 4: convert with the handler of the extension (exact case)
/// into a file of the cache folder of its own (convertedfilename), then read
/// that file. A path that cannot be one argument of the converter's command
/// line is refused before anything runs.
std::optional<std::string> readconverted(FolderWalk& folders, std::string_view path) {
  std::string ext = splitext(path).ext;
  std::optional<std::string> tmpl = gethandler(ext);
  if (!tmpl) return std::nullopt;
  if (!commandargument(path)) {
    qwrite(formattext("Not handed to a converter: % cannot be passed as one argument\n", {path}));
    return std::nullopt;
  }
  std::string output = convertedfilename(path);
  std::optional<std::string> commandline = formathandler(*tmpl, exefolder(), path, output);
  if (!commandline) return std::nullopt;
  qwrite(formattext("%\n", {*commandline}));
  // The converter's output is made anew from the source on every build, so
  // the source is the input; the child and its output file are not.
  InputLog::addcontent(path);
  InputLog::Pause pause;
  try {
    // Nothing older may stand in for what this run's converter wrote.
    removefile(output);
    runcommand(folders, *commandline);
    return loadtext(output);
  } catch (const RuntimeError& e) {
    error(e);
    return std::nullopt;
  }
}

}  // namespace

std::string getfoldernm(Side side) {
  const FactStore& f = facts();
  if (side == Side::Source && f.settings.fragmentfolder.exists())
    return f.settings.fragmentfolder.first()->folder;
  return f.settings.buildfolder.exists() ? f.settings.buildfolder.first()->folder : std::string();
}

std::string verifyfile(Side side, std::string_view path) {
  bool keep = side == Side::Build
                  ? path.find(':') != std::string_view::npos || path.starts_with('\\')
                  : isremote(path) || existsquietly(path);
  return keep ? std::string(path) : exefolder() + std::string(path);
}

std::string getproperfn(Side side, std::string_view name) {
  if (side == Side::Source) {
    if (isremote(name)) return std::string(name);
    try {
      if (fileexists(name)) return std::string(name);
    } catch (const RuntimeError& e) {
      // The name as written could not be tested; the fragment folder is
      // still worth trying, so the error is only reported. A name too long
      // for a path is simply not there.
      if (e.code() != err::kPathTooLong) error(e);
    }
  }
  return verifyfile(side, getfoldernm(side) + std::string(name));
}

std::string getproperfnorurl(std::string_view name) {
  if (isremote(name)) {
    if (std::optional<std::string> field = parsefieldfromurl(name, "file=", "&"))
      return getproperfn(Side::Build, *field);
  }
  return getproperfn(Side::Build, name);
}

std::string projectfolder(std::string_view settingsfolder) {
  const Root* root = facts().project.root.first();
  return verifyfile(Side::Build,
                    std::string(settingsfolder) + (root ? root->folder : std::string()));
}

std::optional<std::string> getfromprojectfolder(std::string_view name) {
  const FactStore& f = facts();
  if (!f.settings.fragmentfolder.exists() || !f.project.root.exists()) return std::nullopt;
  std::string sourcefolder =
      f.settings.fragmentfolder.first()->folder + f.project.root.first()->folder;
  std::optional<std::string> trimmed = beforesuffix("\\", sourcefolder);
  if (!trimmed) return std::nullopt;
  std::string parent = splitpath(verifyfile(Side::Build, *trimmed)).folder;
  std::string full = joinpath(parent, name);
  if (!fileexists(full)) return std::nullopt;
  return full;
}

std::optional<std::string> getfile_str(FolderWalk& folders, std::string_view name,
                                       std::string_view full) {
  const ClonedFrom& cloned = facts().isclonedfrom.get();
  // A clone has no source of its own: its text is that of the page it copies,
  // and that choice stands even when the page cannot be read.
  if (cloned.clone == name) return getfile_str(folders, getproperfn(Side::Source, cloned.page));
  return getfile_str(folders, full);
}

std::optional<std::string> getfile_str(FolderWalk& folders, std::string_view path) {
  if (std::optional<std::string> text = readdirect(folders, path)) return text;
  if (std::optional<std::string> text = readfromprojectfolder(path)) return text;
  if (std::optional<std::string> text = readwithoutbang(path)) return text;
  if (std::optional<std::string> text = readconverted(folders, path)) return text;
  qwrite(formattext("Either the file does not exist or I could not find the handler for:\n%\n\n",
                    {path}));
  return std::nullopt;
}

std::optional<std::string> url_file_str(FolderWalk& folders, bool remote, std::string_view base,
                                        std::string_view ext, std::string_view path) {
  if (remote) {
    std::optional<std::string> cached = cachefilename(base, ext);
    if (!cached) return std::nullopt;
    return getcurlstr(folders, path, verifyfile(Side::Build, *cached));
  }
  // Without -r a file that can be read is all there is to it: one read
  // instead of an existence test and a read. A failed read goes the long
  // way, so that the test and the report come as they always do.
  std::string read;
  if (!facts().settings.create.exists() && besteffort([&] { read = loadtext(path); })) return read;
  // Placeholders belong to the project's own fragment folder.
  if (auto text = placeholder(folders, path, projectfolder(getfoldernm(Side::Source)))) return text;
  return loadreported(path);
}

}  // namespace qs
