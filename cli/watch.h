#pragma once
// The watch verb: build the project incrementally, then build again
// whenever its sources, its project file or the settings file change, until
// interrupted.

#include <string_view>

namespace qs {

/// Loads the project filename (false, as other verbs, when it does not load
/// or has no root), builds it incrementally, and then rebuilds after every
/// change until Ctrl+C. An interrupt during a build lets the page being
/// built finish. The environment variable QS_WATCH_REBUILDS=K ends the run
/// after K rebuilds that followed the first build (for tests).
bool watchproject(std::string_view filename);

}  // namespace qs
