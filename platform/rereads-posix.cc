/*
 * Keeps, per path, the last look at a file (device, inode, size, write and change times) and, for
 * a settled file read twice with the same look, its bytes. note replaces that record on every read
 * and keeps the running total of kept bytes in step. find gives the bytes back only while a fresh
 * look matches all five fields.
 */
#include "platform/rereads-posix.h"

namespace qs::platform {
namespace {

constexpr size_t kMostSeen = 8192;

bool sametime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

bool Rereads::same(const Seen& s, const struct stat& st) {
  return s.dev == st.st_dev && s.ino == st.st_ino && s.size == st.st_size &&
         sametime(s.mtime, st.st_mtim) && sametime(s.ctime, st.st_ctim);
}

const std::string* Rereads::find(const std::string& path, const struct stat& st) const {
  auto it = seen_.find(path);
  if (it == seen_.end() || !it->second.kept || !same(it->second, st)) return nullptr;
  return &it->second.bytes;
}

bool Rereads::keeps(const std::string& path) const {
  auto it = seen_.find(path);
  return it != seen_.end() && it->second.kept;
}

void Rereads::note(const std::string& path, const struct stat& st, time_t now,
                   std::string_view bytes) {
  // A file still changing, or one whose size says nothing (0 for some
  // special files), is read afresh every time.
  bool settled = st.st_ctim.tv_sec < now - kSettleSeconds && st.st_size > 0 &&
                 static_cast<size_t>(st.st_size) == bytes.size();
  auto [it, added] = seen_.try_emplace(path);
  Seen& s = it->second;
  // Bytes are kept only when this look equals the previous one, so a first read never keeps them.
  bool again = !added && same(s, st);
  // Subtract before the record is overwritten, so keptbytes_ stays the sum of the sizes kept.
  if (s.kept) keptbytes_ -= s.bytes.size();
  s = Seen{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, false, {}};
  if (settled && again && bytes.size() <= kLargestKept && keptbytes_ + bytes.size() <= kKeptBytes) {
    s.kept = true;
    s.bytes.assign(bytes);
    keptbytes_ += bytes.size();
  }
  // Runs only when a new path pushes the count past kMostSeen; records that keep bytes survive the
  // trim.
  if (added && seen_.size() > kMostSeen) trim();
}

void Rereads::trim() {
  std::erase_if(seen_, [](const auto& e) { return !e.second.kept; });
}

void Rereads::clear() {
  seen_.clear();
  keptbytes_ = 0;
}

}  // namespace qs::platform
