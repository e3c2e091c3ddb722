#pragma once
// Texts read again unchanged. A build reads the same fragments for every
// page; once a file has been read twice, its bytes are kept, and a later read
// that finds the file as it was (same file, size and times) and settled
// when it was read takes them instead of opening and reading it once more.
//
// "Settled" is what makes a look at the times enough: the file's status
// last changed more than kSettleSeconds before the kept read. Any later
// write gives it a change time after that read, which the file system
// cannot set back, so an equal change time proves the bytes are the ones
// kept, however coarse the file system's clock.

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qs::platform {

class Rereads {
 public:
  /// The kept bytes of the file at path, when st (a look at it now) shows
  /// it unchanged since they were read.
  const std::string* find(const std::string& path, const struct stat& st) const;
  /// True when bytes of path are kept (a look at it decides whether they
  /// still hold).
  bool keeps(const std::string& path) const;
  /// Notes a read of path, whose look before the read was st, done at now
  /// (seconds since the epoch); keeps its bytes from the second read on.
  void note(const std::string& path, const struct stat& st, time_t now, std::string_view bytes);
  /// Forgets everything.
  void clear();

  /// How long a file must have been left alone before its bytes are kept.
  static constexpr int kSettleSeconds = 2;
  /// Files larger than this are never kept, nor more than kKeptBytes in all.
  static constexpr size_t kLargestKept = 256 * 1024;
  static constexpr size_t kKeptBytes = 16 * 1024 * 1024;

 private:
  struct Seen {
    dev_t dev;
    ino_t ino;
    off_t size;
    struct timespec mtime, ctime;
    bool kept = false;  // bytes holds the text
    std::string bytes;
  };
  static bool same(const Seen& s, const struct stat& st);
  /// Drops the files read once, when there are many of them: most are
  /// pages, read once in a build.
  void trim();

  std::unordered_map<std::string, Seen> seen_;
  size_t keptbytes_ = 0;
};

}  // namespace qs::platform
