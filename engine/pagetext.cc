#include "engine/pagetext.h"

#include <string>

#include "foundation/error.h"
#include "foundation/factstore.h"

namespace qs {

void addtocurrstream(std::string_view piece) {
  std::string& page = facts().page.accumulator;
  // A few bytes of source can ask for gigabytes (wide formats, repeated
  // inclusions): a page has an upper bound, and going over it fails the page.
  if (page.size() + piece.size() > kMaxPageText) raise(err::kPageTooLong, "scanner", 1);
  // Appending in place keeps the cost of a page linear in its length.
  page.append(piece);
}

}  // namespace qs
