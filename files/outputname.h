#pragma once
// The name a page is saved under: the output extension setting in one
// place, for the page build, the records of an incremental build and the
// tag lists that link to the saved pages.

#include <string>
#include <string_view>

namespace qs {

/// The output extension setting; the compiled-in one when none is stored.
std::string_view outputextension();
/// The file a page is saved as: outname with the output extension.
std::string savedname(std::string_view outname);

}  // namespace qs
