#pragma once
// The main sequences of a run: a verb on the project's build folder, or the
// build of the whole project.

#include <string_view>

namespace qs {

/// The build variant: runs a leading verb ("clean", "empty", "copy") when
/// its sequence succeeds, else builds the project named s (quotes removed),
/// else prints the failure message. Never fails.
void clean_or_empty_or_process(std::string_view s);
/// The verb variant: loads the project filename, checks its root and runs
/// the verb on its build folder. Fails for any other verb or failing step.
bool clean_or_empty_or_process(std::string_view verb, std::string_view filename);

/// The build of the loaded project under the lock of its build folder
/// (another run holding it is a failure, reported); with incremental, the
/// pages whose inputs did not change since the records of the last build
/// are kept and the run ends with the count of pages built and kept. False
/// when a step of the build failed.
bool buildlocked(bool incremental);
/// The failure message of the build variant.
void buildfailed();

}  // namespace qs
