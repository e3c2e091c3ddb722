/*
 * Returns the first seen source whose file name has exactly the given extension, with its base
 * name.
 */
#include "variables/seenfiles.h"

#include "files/paths.h"

namespace qs {

std::optional<SeenFile> getlastseenfilewithextension(const IndexedTexts& seen,
                                                     std::string_view ext) {
  for (const std::string& file : seen) {
    ExtSplit split = splitext(splitpath(file).name);
    if (split.ext == ext) return SeenFile{file, split.base};
  }
  return std::nullopt;
}

}  // namespace qs
