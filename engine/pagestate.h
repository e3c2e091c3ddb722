#pragma once
// The state of the page being built, which the scanner, the interpreter and
// the page build pass to one another.

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/factstore.h"
#include "foundation/frame.h"

namespace qs {

/// The page being built: emptied with `= {}` before each page, so nothing
/// of the previous page can survive into the next.
struct PageState {
  /// The text of the page built so far.
  std::string accumulator;
  /// The stream stack, top (innermost source) first.
  Many<Frame> currstreamfile;
  /// Sources used for the current page, newest first.
  IndexedTexts seenfile;
  /// Sources that turned out to contain no instructions.
  IndexedTexts noinsertionshere;
  /// One flag per inclusion in progress, innermost last.
  std::vector<bool> hasnoinsertions;
  /// Per direct-file extension: the accumulator offset before which no
  /// "!" + extension + "!" placeholder begins.
  std::unordered_map<std::string, size_t> placeholderscan;
};

}  // namespace qs
