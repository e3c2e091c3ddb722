#pragma once
// One build run's pages: what the run keeps from page to page (and its
// folder walk), owned by the caller of the build and passed to each step.

#include <string>
#include <unordered_map>

#include "engine/pagestate.h"
#include "files/folders.h"
#include "foundation/errorreport.h"

namespace qs {

/// The pages of one build run. While it lives, the error reports of the
/// layers below name the current source of its page.
class BuildRun {
 public:
  BuildRun() = default;
  BuildRun(const BuildRun&) = delete;
  BuildRun& operator=(const BuildRun&) = delete;

  /// The page being built (the last one once the run has built pages).
  PageState page;
  /// Pages written in this run: the upper-cased output path and the page
  /// name it was built from, so the unlisted pass never replaces one.
  std::unordered_map<std::string, std::string> writtenpage;
  /// True while the unlisted-file pass builds its pages.
  bool buildingunlisted = false;
  /// The folders this run made or found, and those still to be made: for
  /// the saved pages, the placeholders and the copy of the extra files.
  FolderWalk folders;

 private:
  ReportedSource reported_{page.currstreamfile};
};

}  // namespace qs
