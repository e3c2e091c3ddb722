/*
 * Builds the file name a page is saved under from the stored output extension setting, falling
 * back to the compiled-in default.
 */
#include "files/outputname.h"

#include "files/paths.h"
#include "foundation/defaults.h"
#include "foundation/factstore.h"

namespace qs {

std::string_view outputextension() {
  return defaults::orfallback(facts().settings.output.first(), defaults::kOutput).extension;
}

std::string savedname(std::string_view outname) {
  return splitext(outname).base + std::string(outputextension());
}

}  // namespace qs
