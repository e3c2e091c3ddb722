#pragma once
// Building pages: one page from its source into the build folder, and one
// inclusion of another source with the circularity rule.

#include <string>
#include <string_view>

#include "engine/buildrun.h"
#include "engine/includer.h"
#include "engine/pagestate.h"
#include "foundation/records.h"

namespace qs {

/// Inclusions into the run's page as the page build makes them: resolved,
/// read from disk or fetched, refused when circular or nested too deep.
class SourceIncluder final : public Includer {
 public:
  explicit SourceIncluder(BuildRun& run) : run_(run) {}
  bool include(const std::string& name, const BindingList& bindings) override;

 private:
  BuildRun& run_;
};

/// Builds every page of the list, in order.
void processfiles2(BuildRun& run, const Slist& pages);
/// Builds one page (or clone); never fails towards the caller.
void process_main_sd(BuildRun& run, const std::string& pagename);
/// Empties the state of the previous page and puts resolved in place as
/// the new page's only seen file and frame (fetched: it came from an address).
void resetpage(PageState& page, const std::string& resolved, bool fetched);
/// Writes content to outname with the output extension (backup kept); its
/// folder is made through folders.
void saveas(FolderWalk& folders, std::string_view outname, std::string_view content);
/// One inclusion into the run's page; false when it was refused or could
/// not be read/expanded.
bool process_rest_sd(BuildRun& run, const std::string& name, const BindingList& bindings);
/// The circularity rule; false (after its message) when refused.
bool shouldnothaveseen(PageState& page, const std::string& resolved);
/// Records resolved as insertion-free when the inclusion that is ending ran
/// no file-including instruction.
void checkifinsertionswerepresent(PageState& page, const std::string& resolved);

}  // namespace qs
