#pragma once
// Where the program may write: every file it writes, moves or deletes lies
// inside one of its own folders (the project's build folder, the project's
// fragment folder, the cache). Names come from project files, pages and
// fetched text, so each target is checked against its folder before use.

#include <string>
#include <string_view>

namespace qs {

/// True for a folder path that stays below the folder it is joined to: not
/// empty, relative (no drive, no ":", no leading "\" or "/"), and no step of
/// dots only other than ".". A project's root must be one.
bool isinnerfolder(std::string_view path);

/// True when path lies inside folder (or is it). Both are made absolute
/// against the working folder; "\" and "/" both separate (the host takes
/// "/" as a separator too); "." and ".." steps are resolved; letter case
/// does not count. A path that cannot be made absolute here (another
/// drive's current folder, a network path, a step of three dots) lies
/// nowhere.
bool liesinside(std::string_view path, std::string_view folder);

}  // namespace qs
