#include "engine/pagetext.h"

#include <string>

#include "foundation/error.h"

namespace qs {

void addtocurrstream(PageState& page, std::string_view piece) {
  std::string& text = page.accumulator;
  // A few bytes of source can ask for gigabytes (wide formats, repeated
  // inclusions): a page has an upper bound, and going over it fails the page.
  if (text.size() + piece.size() > kMaxPageText) raise(err::kPageTooLong, "scanner", 1);
  // Appending in place keeps the cost of a page linear in its length.
  text.append(piece);
}

}  // namespace qs
