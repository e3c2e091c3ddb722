#include "foundation/errorreport.h"

#include "foundation/console.h"
#include "foundation/factstore.h"
#include "foundation/formatter.h"

namespace qs {

std::optional<std::string> getcurrfn() {
  const Frame* top = facts().page.currstreamfile.first();
  if (!top) return std::nullopt;
  return top->file;
}

void error(const RuntimeError& e) {
  std::optional<std::string> current = getcurrfn();
  if (!current) return;
  if (e.code() == err::kUnknownName) {
    reportfailure(formattext("Error found in SD instruction in file:\n%\n\n", {*current}));
    return;
  }
  std::string message = errormessage(e);
  reportfailure(formattext("Error: %\nFile:%\nPos: %\nEncountered in %\n\n",
                           {message, e.unit(), static_cast<uint32_t>(e.pos()), *current}));
}

}  // namespace qs
