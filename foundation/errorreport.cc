/*
 * Keeps one file-level pointer to the stream stack that error reports name. ReportedSource
 * installs a stack for its lifetime and restores the previous one; getcurrfn reads that stack's
 * top frame, and error writes its report through reportfailure.
 */
#include "foundation/errorreport.h"

#include "foundation/console.h"
#include "foundation/formatter.h"

namespace qs {

namespace {
/// The stream stack that the reports name; none outside a build run.
const Many<Frame>* reportedframes = nullptr;
}  // namespace

std::optional<std::string> topfile(const Many<Frame>& frames) {
  const Frame* top = frames.first();
  if (!top) return std::nullopt;
  return top->file;
}

// The saved previous pointer lets nested build runs restore the outer stack when they end.
ReportedSource::ReportedSource(const Many<Frame>& frames) : previous_(reportedframes) {
  reportedframes = &frames;
}

ReportedSource::~ReportedSource() {
  reportedframes = previous_;
}

std::optional<std::string> getcurrfn() {
  if (!reportedframes) return std::nullopt;
  return topfile(*reportedframes);
}

void error(const RuntimeError& e) {
  std::optional<std::string> current = getcurrfn();
  // With no stack in place, or an empty one, the error is neither printed nor counted.
  if (!current) return;
  // An unknown name gets a short report that names only the file, without the catalogue text or
  // the position.
  if (e.code() == err::kUnknownName) {
    reportfailure(formattext("Error found in SD instruction in file:\n%\n\n", {*current}));
    return;
  }
  std::string message = errormessage(e);
  reportfailure(formattext("Error: %\nFile:%\nPos: %\nEncountered in %\n\n",
                           {message, e.unit(), static_cast<uint32_t>(e.pos()), *current}));
}

}  // namespace qs
