#include "files/runcommand.h"

#include "files/cmdargument.h"
#include "files/disk.h"
#include "files/folders.h"
#include "files/paths.h"
#include "foundation/text.h"
#include "platform/platform.h"

namespace qs {

int runcommand(FolderWalk& folders, std::string_view commandline) {
  // The window is always hidden, which is all the host layer offers.
  // A program path holding a blank comes in double quotes.
  std::string_view first = programword(commandline);
  bool direct = uppercase(splitext(first).ext) == ".EXE" && fileexists(first);
  int code = platform::runchild(commandline, direct);
  // The child may have removed or made any folder.
  folders.forget();
  return code;
}

}  // namespace qs
