#pragma once
// Reports of run-time errors that a caller caught while a page was built.

#include <optional>
#include <string>

#include "foundation/error.h"
#include "foundation/factstore.h"
#include "foundation/frame.h"

namespace qs {

/// The resolved name of the top frame of frames, if any.
std::optional<std::string> topfile(const Many<Frame>& frames);

/// Puts a stream stack in place as the one whose top frame the reports
/// name, for as long as this object lives (the build run that owns the
/// stack); the one in place before comes back afterwards.
class ReportedSource {
 public:
  explicit ReportedSource(const Many<Frame>& frames);
  ~ReportedSource();
  ReportedSource(const ReportedSource&) = delete;
  ReportedSource& operator=(const ReportedSource&) = delete;

 private:
  const Many<Frame>* previous_;
};

/// The resolved name of the top frame of the stream stack in place, if any.
std::optional<std::string> getcurrfn();

/// Reports a caught run-time error (straight to standard output, also in
/// quiet mode) naming the current source and, for a system failure, the
/// operation and path that failed; counts it as a failure of the run.
/// Nothing is written when no frame exists.
void error(const RuntimeError& e);

}  // namespace qs
