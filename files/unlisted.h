#pragma once
// The report of source files that no listed page accounts for.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/records.h"
#include "platform/platform.h"

namespace qs {

/// What decided the outcome of a walk, so that a later run can tell whether
/// walking again would find the same files: each folder listed, with its
/// entry as it was just before the listing, and the files that passed every
/// test but the age test, in the order met.
struct WalkTrace {
  struct Folder {
    std::string path;
    std::optional<platform::Entry> entry;
  };
  std::vector<Folder> folders;
  std::vector<std::string> candidates;  // folder + name
  bool complete = true;                 // every listing succeeded
};

/// Walks folder and its sub-folders (files first, depth first), recording a
/// un record per unlisted file whose output is missing or not newer; with a
/// trace, notes in it what the outcome rests on.
void walkunknowns(const Slist& listed, std::string_view fragmentroot, std::string_view folder,
                  WalkTrace* trace = nullptr);
/// The outcome of a walk whose folders are as they were when candidates
/// were traced: the age test of each candidate, in order, with the walk's
/// message and un record. False, having done nothing, when a candidate is
/// no longer a file (walk again then).
bool replayunknowns(std::string_view fragmentroot, const std::vector<std::string>& candidates);
/// One of the 15 media extensions (".JS", ".CSS", ".PNG", ...) exactly.
bool isnonprocessible(std::string_view upperext);
/// True when some listed name occurs inside path.
bool shouldnotbeseenearlier(const Slist& listed, std::string_view path);
/// True when target does not exist, or when the source's last write
/// (source) is at or after target's, down to the second.
bool checkifnewer(std::string_view target, const platform::Stamp& source);

}  // namespace qs
