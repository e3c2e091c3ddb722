#pragma once
// Test support: a host that makes the system refuse on command. It wraps
// another host (the real one by default) and passes every call through,
// counting the calls of the file system and of children; the Nth counted
// call of chosen kinds can fail with a chosen Windows error, once or from
// then on. A test walks N over every call of a run to prove that no failure
// loses a page or goes unreported.
//
// How a failed call behaves, as the system would:
// - a write, or a copy, failing with disk full (7112) leaves the first half
//   of the bytes in the target; any other error fails before the target is
//   touched;
// - a look-up failing with file or path not found (7002, 7003) finds
//   nothing, as the real look-up does; other errors raise;
// - a child that fails is not started and gives 0, as the real hosts do
//   for a child that cannot start;
// - every other call raises the error and changes nothing.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/forwardinghost.h"

namespace qs::platform {

/// The kinds of call a FaultHost counts, as bits of a mask.
enum FaultKind : unsigned {
  kFaultRead = 1u << 0,        // readfile, readview
  kFaultWrite = 1u << 1,       // writefile: creates or truncates, then writes;
                               // writeunnamed where the host has such files
  kFaultCopy = 1u << 2,        // copyfile
  kFaultRename = 1u << 3,      // renamefile, linkunnamed
  kFaultRemove = 1u << 4,      // removefile
  kFaultMakeFolder = 1u << 5,  // makefolder
  kFaultList = 1u << 6,        // listfolder, listfiles, listmany (one call a batch)
  kFaultStat = 1u << 7,        // stat, statmany (one call however many paths)
  kFaultChild = 1u << 8,       // runchild
  kFaultLock = 1u << 9,        // lockfile
  kFaultAny = (1u << 10) - 1,
};

/// Windows error numbers a test usually injects (raised as 7000 plus these).
inline constexpr int kDiskFull = 112;
inline constexpr int kAccessDenied = 5;
inline constexpr int kPathNotFound = 3;
inline constexpr int kSharingViolation = 32;

class FaultHost final : public ForwardingHost {
 public:
  explicit FaultHost(Host& inner = systemhost());

  /// Fails the nth counted call (1 is the first) among the kinds of mask
  /// with 7000 + winerror; with once, that call alone, otherwise every
  /// counted call from the nth on. Restarts the count.
  void failat(uint64_t nth, unsigned mask, int winerror, bool once = true);
  /// Counts calls of the kinds of mask without failing any. Restarts the
  /// count.
  void countonly(unsigned mask = kFaultAny);
  /// Calls of the chosen kinds counted since failat or countonly.
  uint64_t calls() const { return calls_; }
  /// Calls failed so far.
  uint64_t failures() const { return failures_; }
  /// Children passed on to the inner host to start since failat or
  /// countonly.
  uint64_t childrenpassed() const { return childrenpassed_; }
  /// The path (the first path of a rename or copy, the command line of a
  /// child) of the first failed call; empty while none failed.
  const std::string& failedpath() const { return failedpath_; }
  /// The kind of the first failed call; 0 while none failed.
  unsigned failedkind() const { return failedkind_; }
  /// Stands in for the executable's full internal path, so that a test can
  /// lay an installation out in a temporary folder.
  void setexepath(std::string path) { exepath_ = std::move(path); }
  // The command line is the arguments given to init joined by single
  // blanks, on every host (Windows would give the test program's own), so
  // that a test can run the program's entry in its own process.

  void init(int argc, char** argv) override;
  std::string commandline() override;
  std::string exepath() override;
  std::vector<Entry> listfolder(std::string_view folder) override;
  std::optional<Entry> stat(std::string_view path) override;
  std::vector<std::optional<Entry>> statmany(const std::vector<std::string_view>& paths) override;
  std::vector<std::string> listfiles(std::string_view folder) override;
  std::vector<std::optional<std::vector<std::string>>> listmany(
      const std::vector<std::string_view>& folders) override;
  void makefolder(std::string_view path) override;
  void removefile(std::string_view path) override;
  void renamefile(std::string_view from, std::string_view to) override;
  void copyfile(std::string_view from, std::string_view to) override;
  std::string readfile(std::string_view path) override;
  std::unique_ptr<FileView> readview(std::string_view path) override;
  void writefile(std::string_view path, std::string_view bytes) override;
  std::optional<UnnamedId> writeunnamed(std::string_view path, std::string_view bytes) override;
  void linkunnamed(UnnamedId file, std::string_view path) override;
  std::optional<LockId> lockfile(std::string_view path, int waitms) override;
  int runchild(std::string_view commandline, bool direct) override;

 private:
  /// Counts a call of kind; true when it is to fail (and records it).
  bool fails(unsigned kind, std::string_view path);
  [[noreturn]] void raisefault() const;

  unsigned mask_ = 0;
  uint64_t nth_ = 0;  // 0: fail nothing
  bool once_ = true;
  int error_ = 0;
  uint64_t calls_ = 0;
  uint64_t failures_ = 0;
  uint64_t childrenpassed_ = 0;
  std::string failedpath_;
  unsigned failedkind_ = 0;
  std::optional<std::string> exepath_;
  std::optional<std::string> commandline_;
};

}  // namespace qs::platform
