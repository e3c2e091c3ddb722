#include "platform/lookahead.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace qs::platform {

namespace {

// Paths to a job: a few hundred microseconds of looks, so that a caller
// waits little for the one it asks for.
constexpr size_t kChunk = 96;
// The threads beside the caller, which works too when it waits.
constexpr unsigned kMostThreads = 3;
// How many jobs past the one it waits for the caller takes up meanwhile.
constexpr size_t kTakenAhead = 2;

}  // namespace

LookAhead::LookAhead() : host_(currenthost()) {
  // The threads start now and wait for the work: starting one takes a
  // while, which the caller spends finding out what the work is.
  if (&host_ != &systemhost()) return;
  unsigned count = std::clamp(std::thread::hardware_concurrency(), 2u, kMostThreads + 1) - 1;
  try {
    for (unsigned k = 0; k < count; ++k) threads_.emplace_back(&LookAhead::work, this);
  } catch (const std::system_error&) {
    // Fewer threads, or none: the caller does the rest.
  }
}

LookAhead::LookAhead(std::vector<std::string_view> paths, std::vector<std::string_view> folders)
    : LookAhead() {
  start(std::move(paths), std::move(folders));
}

LookAhead::~LookAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_.store(true, std::memory_order_relaxed);
    started_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void LookAhead::start(std::vector<std::string_view> paths, std::vector<std::string_view> folders) {
  paths_ = std::move(paths);
  folders_ = std::move(folders);
  answers_.resize(paths_.size());
  listings_.resize(folders_.size());
  folderjob_.resize(folders_.size());
  const size_t n = paths_.size(), f = folders_.size();
  // Without threads the caller does it all when first asked, one call for
  // the paths and one for the folders.
  const bool threaded = !threads_.empty();
  chunk_ = threaded ? kChunk : std::max<size_t>(n, 1);
  // The folders go in step with the paths, a share of them ahead of each
  // chunk: the paths and folders of one page come at about the same place
  // in their lists.
  size_t listed = 0;
  auto listupto = [&](size_t to) {
    if (!threaded && to > listed) {
      addjob(static_cast<uint32_t>(listed), static_cast<uint32_t>(to), true);
      listed = to;
    }
    for (; listed < to; ++listed)
      addjob(static_cast<uint32_t>(listed), static_cast<uint32_t>(listed + 1), true);
  };
  for (size_t from = 0; from < n; from += chunk_) {
    size_t to = std::min(n, from + chunk_);
    listupto(std::min(f, (f * to + n - 1) / n));
    pathjob_.push_back(static_cast<uint32_t>(jobs_.size()));
    addjob(static_cast<uint32_t>(from), static_cast<uint32_t>(to), false);
  }
  listupto(f);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    started_ = true;
  }
  changed_.notify_all();
}

void LookAhead::addjob(uint32_t from, uint32_t to, bool listing) {
  Job& job = jobs_.emplace_back();
  job.from = from;
  job.to = to;
  job.listing = listing;
  if (listing)
    for (uint32_t k = from; k < to; ++k) folderjob_[k] = static_cast<uint32_t>(jobs_.size() - 1);
}

void LookAhead::run(size_t j) {
  Job& job = jobs_[j];
  try {
    if (job.listing) {
      std::vector<std::string_view> batch(folders_.begin() + job.from, folders_.begin() + job.to);
      std::vector<std::optional<std::vector<std::string>>> got = host_.listmany(batch);
      for (size_t k = 0; k < got.size() && job.from + k < job.to; ++k)
        listings_[job.from + k] = std::move(got[k]);
    } else {
      std::vector<std::string_view> batch(paths_.begin() + job.from, paths_.begin() + job.to);
      std::vector<std::optional<Entry>> got = host_.statmany(batch);
      for (size_t k = 0; k < got.size() && job.from + k < job.to; ++k)
        answers_[job.from + k] = std::move(got[k]);
    }
  } catch (...) {
    // Left unanswered (memory ran out): stat or listfiles answers each.
  }
  {
    // Under the lock, so that a caller about to wait for it sees it done
    // or is woken.
    std::lock_guard<std::mutex> lock(mutex_);
    job.done.store(1, std::memory_order_release);
  }
  changed_.notify_all();
}

void LookAhead::finish(size_t j) {
  while (!jobs_[j].done.load(std::memory_order_acquire)) {
    // Rather than wait for a job under way elsewhere, the caller takes one
    // of the next few, which it will want soon.
    size_t mine = next_.load(std::memory_order_relaxed);
    if (mine < jobs_.size() && mine <= j + kTakenAhead) {
      if (next_.compare_exchange_weak(mine, mine + 1, std::memory_order_relaxed)) run(mine);
      continue;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return jobs_[j].done.load(std::memory_order_acquire) != 0; });
  }
}

void LookAhead::work() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return started_; });
  }
  while (!stopping_.load(std::memory_order_relaxed)) {
    size_t j = next_.fetch_add(1, std::memory_order_relaxed);
    if (j >= jobs_.size()) return;
    run(j);
  }
}

const std::optional<Entry>& LookAhead::answer(size_t k) {
  finish(pathjob_[k / chunk_]);
  return answers_[k];
}

std::optional<std::vector<std::string>> LookAhead::takelisting(size_t k) {
  finish(folderjob_[k]);
  return std::move(listings_[k]);
}

}  // namespace qs::platform
