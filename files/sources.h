#pragma once
// Source resolution: where a page or fragment name is looked for, where a
// page's output goes, and how a source's text is read by its kind.

#include <optional>
#include <string>
#include <string_view>

#include "files/folders.h"

namespace qs {

/// Which side of the build a name is resolved for.
enum class Side {
  Source,  // pages and fragments: found as written first, else in the fragment folder
  Build,   // outputs and folders: below the build folder
};

/// The fragment folder setting for Source (the build folder setting when
/// there is none); the build folder setting for Build.
std::string getfoldernm(Side side);
/// Makes a path usable: a Source path that is remote or exists stays as it
/// is, a Build path that is absolute (holds ":" or begins with "\") too;
/// anything else is placed beside the executable.
std::string verifyfile(Side side, std::string_view path);
/// Resolves a source or build-side/folder name.
std::string getproperfn(Side side, std::string_view name);
/// The build-side path of a page name, remote ("file=" field) or local.
std::string getproperfnorurl(std::string_view name);
/// The project's own part of a settings folder ("projs\" or "build\") for
/// the project's root, made absolute beside the executable.
std::string projectfolder(std::string_view settingsfolder);
/// name in the project folder (parent of fragment folder + root), if it
/// exists there.
std::optional<std::string> getfromprojectfolder(std::string_view name);
/// Text of a page or fragment; a clone reads its source page instead.
/// Reading may make folders or run a child (a converter, the HTTP client):
/// both go through folders, the folder walk of the run.
std::optional<std::string> getfile_str(FolderWalk& folders, std::string_view name,
                                       std::string_view full);
/// Text of a resolved source by its kind; reports and fails when nothing
/// works.
std::optional<std::string> getfile_str(FolderWalk& folders, std::string_view path);

/// Text of a plain-kind source: through the cache (remote), a placeholder
/// under -r, or read from disk.
std::optional<std::string> url_file_str(FolderWalk& folders, bool remote, std::string_view base,
                                        std::string_view ext, std::string_view path);

}  // namespace qs
