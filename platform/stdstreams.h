#pragma once
// The program's standard output and input as both hosts reach them: through
// the C library's streams, so that what the program writes and what a child
// writes after a flush come out in order.

#include <string_view>

namespace qs::platform::stdstreams {

/// Writes bytes to standard output, unchanged.
void writeout(std::string_view bytes);
/// Flushes standard output.
void flushout();
/// The next byte of standard input, or -1 at its end.
int readchar();

}  // namespace qs::platform::stdstreams
