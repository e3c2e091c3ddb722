#include "platform/lookahead.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace qs::platform {

namespace {

// Batches grow from a small first one, so that the first answers come soon,
// to one large enough for statmany to share it out.
constexpr size_t kFirstBatch = 128;
constexpr size_t kLargestBatch = 2048;

}  // namespace

LookAhead::LookAhead(std::vector<std::string_view> paths)
    : paths_(std::move(paths)), answers_(paths_.size()) {
  Host& host = currenthost();
  if (&host == &systemhost() && paths_.size() > kFirstBatch) {
    try {
      thread_ = std::thread(&LookAhead::work, this, std::ref(host));
      return;
    } catch (const std::system_error&) {
      // No thread to be had: the looks are made here and now.
    }
  }
  answers_ = host.statmany(paths_);
  answers_.resize(paths_.size());
  done_.store(paths_.size(), std::memory_order_release);
}

LookAhead::~LookAhead() {
  stopping_.store(true, std::memory_order_relaxed);
  if (thread_.joinable()) thread_.join();
}

void LookAhead::work(Host& host) {
  const size_t n = paths_.size();
  size_t size = kFirstBatch;
  for (size_t from = 0; from < n && !stopping_.load(std::memory_order_relaxed);) {
    size_t to = std::min(n, from + size);
    std::vector<std::string_view> batch(paths_.begin() + from, paths_.begin() + to);
    try {
      std::vector<std::optional<Entry>> got = host.statmany(batch);
      for (size_t k = 0; k < got.size() && from + k < to; ++k)
        answers_[from + k] = std::move(got[k]);
    } catch (...) {
      // Left unanswered (memory ran out): stat answers each path.
    }
    done_.store(to, std::memory_order_release);
    done_.notify_all();
    from = to;
    size = std::min(2 * size, kLargestBatch);
  }
  // Stopped early, the rest stays unanswered.
  done_.store(n, std::memory_order_release);
  done_.notify_all();
}

const std::optional<Entry>& LookAhead::answer(size_t k) {
  for (size_t done; (done = done_.load(std::memory_order_acquire)) <= k;)
    done_.wait(done, std::memory_order_acquire);
  return answers_[k];
}

}  // namespace qs::platform
