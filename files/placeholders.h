#pragma once
// Placeholder files: under -r a missing source is created with placeholder
// text, and the build closes with a report of the files so made.

#include <optional>
#include <string>
#include <string_view>

#include "files/folders.h"

namespace qs {

/// Under -r, a missing local source inside projectfolder becomes a
/// placeholder file. Gives the text when the file was written; a failed
/// write is reported and the caller falls back to reading. Its folder is
/// made through folders.
std::optional<std::string> placeholder(FolderWalk& folders, std::string_view path,
                                       std::string_view projectfolder);
/// True when a placeholder file was created in this run.
bool oneplaceholderfile();
/// The placeholder report and the notes, straight to standard output.
void writeplaceholderinfo();

}  // namespace qs
