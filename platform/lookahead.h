#pragma once
// Many look-ups made ahead of their use. The paths are looked at in their
// order, a batch at a time (see statmany), on a thread of their own while
// the caller goes on with what it has; an answer not there yet when asked
// for is waited for. With another host in place than the real one (a
// test's), they are all looked at at once on the caller's thread, so that
// such a host sees its calls in a fixed order.

#include <atomic>
#include <cstddef>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/host.h"

namespace qs::platform {

class LookAhead {
 public:
  /// Starts looking at paths, whose texts must outlive this object.
  explicit LookAhead(std::vector<std::string_view> paths);
  /// Stops looking (the batch under way is finished first).
  ~LookAhead();
  LookAhead(const LookAhead&) = delete;
  LookAhead& operator=(const LookAhead&) = delete;

  /// What statmany answers for paths[k]: the entry, or nothing for stat to
  /// answer.
  const std::optional<Entry>& answer(size_t k);

 private:
  void work(Host& host);

  std::vector<std::string_view> paths_;
  std::vector<std::optional<Entry>> answers_;
  std::atomic<size_t> done_{0};  // answers_[0, done_) are final
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace qs::platform
