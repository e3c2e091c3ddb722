#pragma once
// The clean, empty and copy work on a project's build folder.

#include <string_view>

#include "files/folders.h"

namespace qs {

/// The incremental build's record file in a project's build folder.
inline constexpr std::string_view kRecordsFileName = "quernstow.records";
/// The name the record file is written under before it is renamed into place.
inline constexpr std::string_view kRecordsTempName = "quernstow.records.tmp";
/// True for the record file's name or its temporary one, in any letter case:
/// never a page, never an extra file to copy.
bool isrecordsfile(std::string_view name);
/// Deletes the record file and its temporary one from a build folder.
void removerecords(std::string_view buildroot);

/// Deletes files matching pattern in folder and below, innermost first,
/// with one "Cleaned" line per folder.
void cleanbak(std::string_view pattern, std::string_view folder);
/// Copies the missing extra files from the source tree into folder (a
/// build-tree folder) and below. buildroot/sourceroot: the two tree roots;
/// folders makes the build-tree folders.
void copyfil(FolderWalk& folders, std::string_view pattern, std::string_view buildroot,
             std::string_view sourceroot, std::string_view folder);
/// ".SD", ".CRL", ".HTML" or ".TXT" exactly.
bool projectfile(std::string_view upperext);

}  // namespace qs
