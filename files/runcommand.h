#pragma once

#include <string_view>

#include "files/folders.h"

namespace qs {

/// Runs a child program and waits for it: directly when the first word is an
/// existing ".EXE", else through the command interpreter. A child that cannot
/// start gives 0. The child may change any folder, so folders forgets what
/// it knew.
int runcommand(FolderWalk& folders, std::string_view commandline);

}  // namespace qs
