#pragma once
// Many look-ups and folder listings made ahead of their use. The paths are
// looked at in their order, a chunk at a time (see statmany), and the
// folders listed (see listmany) in step with them, by threads of their own
// while the caller goes on with what it has. An answer not there yet when
// asked for is worked out by the caller itself when no thread has taken it
// up, and else waited for: a caller with nothing else to do works too. With
// another host in place than the real one (a test's), the caller does it
// all, one statmany and one listmany, so that such a host sees its calls in
// a fixed order.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/host.h"

namespace qs::platform {

class LookAhead {
 public:
  /// Readies the threads, which wait for start.
  LookAhead();
  /// The same, then start.
  explicit LookAhead(std::vector<std::string_view> paths,
                     std::vector<std::string_view> folders = {});
  /// Stops looking (the chunks under way are finished first).
  ~LookAhead();
  LookAhead(const LookAhead&) = delete;
  LookAhead& operator=(const LookAhead&) = delete;

  /// Starts looking at paths and listing folders, whose texts must outlive
  /// this object; called once.
  void start(std::vector<std::string_view> paths, std::vector<std::string_view> folders);

  /// What statmany answers for paths[k]: the entry, or nothing for stat to
  /// answer.
  const std::optional<Entry>& answer(size_t k);
  /// What listmany answers for folders[k], taken from here once: the names,
  /// or nothing for listfiles to answer.
  std::optional<std::vector<std::string>> takelisting(size_t k);

 private:
  /// Paths [from, to) to look at, or folders [from, to) to list.
  struct Job {
    uint32_t from = 0, to = 0;
    bool listing = false;
    std::atomic<uint32_t> done{0};
  };
  void addjob(uint32_t from, uint32_t to, bool listing);
  /// Does job j and says it is done.
  void run(size_t j);
  /// Returns once job j is done, doing the jobs up to it that no one has
  /// taken meanwhile.
  void finish(size_t j);
  void work();

  Host& host_;
  std::vector<std::string_view> paths_;
  std::vector<std::string_view> folders_;
  std::vector<std::optional<Entry>> answers_;
  std::vector<std::optional<std::vector<std::string>>> listings_;
  std::deque<Job> jobs_;             // a deque: jobs never move once made
  std::vector<uint32_t> pathjob_;    // per chunk of paths, its job
  std::vector<uint32_t> folderjob_;  // per folder, its job
  size_t chunk_ = 1;                 // paths to a job
  std::atomic<size_t> next_{0};      // the first job no one has taken
  // Waits are on a condition rather than on the atomics themselves, which
  // not every standard library of ours wakes reliably.
  std::mutex mutex_;
  std::condition_variable changed_;  // a job done, or started_ set
  bool started_ = false;             // the jobs are there, or stopping_ is set
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> threads_;
};

}  // namespace qs::platform
