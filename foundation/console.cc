/*
 * Routes all console output through platform::writeout; only qwrite checks the stored Quiet
 * record, and reportfailure also raises the run's failure count.
 */
#include "foundation/console.h"

#include "foundation/factstore.h"
#include "platform/platform.h"

namespace qs {

void qwrite(std::string_view text) {
  if (!facts().settings.quiet.exists()) platform::writeout(text);
}

void writealways(std::string_view text) {
  platform::writeout(text);
}

void reportfailure(std::string_view text) {
  FactStore& f = facts();
  f.failures.set(f.failures.get() + 1);
  platform::writeout(text);
}

}  // namespace qs
