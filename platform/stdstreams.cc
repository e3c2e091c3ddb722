/*
 * Passes output and input straight to C stdio's stdout and stdin, with readchar turning EOF into
 * -1.
 */
#include "platform/stdstreams.h"

#include <cstdio>

namespace qs::platform::stdstreams {

void writeout(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void flushout() {
  std::fflush(stdout);
}

int readchar() {
  int c = std::fgetc(stdin);
  return c == EOF ? -1 : c;
}

}  // namespace qs::platform::stdstreams
