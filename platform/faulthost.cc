/*
 * Wraps another host and makes chosen file, folder, lock and child-process calls fail, passing all
 * other work to the inner host. failat arms it with a mask of operation kinds, the number of the
 * call to fail, an error code, and whether only that call fails or every later one too. failat
 * also resets the counters, so it must come before the calls it counts. Each wrapped operation
 * asks fails with its kind and a path. On a hit most operations raise the armed error, while some
 * return the answer the real host would give for that error.
 */
#include "platform/faulthost.h"

#include "foundation/error.h"

namespace qs::platform {

namespace {

constexpr const char* kUnit = "platform";

}  // namespace

FaultHost::FaultHost(Host& inner) : ForwardingHost(inner) {}

void FaultHost::failat(uint64_t nth, unsigned mask, int winerror, bool once) {
  mask_ = mask;
  nth_ = nth;
  error_ = winerror;
  once_ = once;
  // Counters and the recorded first failure start over on each arming.
  calls_ = failures_ = childrenpassed_ = 0;
  failedpath_.clear();
  failedkind_ = 0;
}

void FaultHost::countonly(unsigned mask) {
  // With nth 0 no call fails, so calls in the mask are only counted.
  failat(0, mask, 0, true);
}

bool FaultHost::fails(unsigned kind, std::string_view path) {
  if (!(kind & mask_)) return false;
  ++calls_;
  // Calls of kinds outside the mask are not counted. With nth 3, calls 1 and 2 pass; when once is
  // set only call 3 fails, otherwise call 3 and every later one fail.
  if (nth_ == 0 || calls_ < nth_ || (once_ && calls_ != nth_)) return false;
  // Only the first failure records its path and kind; failures_ counts them all.
  if (failures_++ == 0) {
    failedpath_ = std::string(path);
    failedkind_ = kind;
  }
  return true;
}

void FaultHost::raisefault() const {
  // The raised code is err::kSystemBase plus the armed error, under the unit name "platform".
  qs::raise(err::kSystemBase + error_, kUnit, 0);
}

void FaultHost::init(int argc, char** argv) {
  inner_.init(argc, argv);
  std::string line;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) line += ' ';
    line += argv[i];
  }
  // The joined arguments then take the place of the inner host's command line.
  commandline_ = line;
}

std::string FaultHost::commandline() {
  return commandline_ ? *commandline_ : inner_.commandline();
}

std::string FaultHost::exepath() {
  return exepath_ ? *exepath_ : inner_.exepath();
}

std::vector<Entry> FaultHost::listfolder(std::string_view folder) {
  if (fails(kFaultList, folder)) raisefault();
  return inner_.listfolder(folder);
}

std::optional<Entry> FaultHost::stat(std::string_view path) {
  if (fails(kFaultStat, path)) {
    // For error 2 or kPathNotFound, stat returns an empty answer for the path instead of raising.
    if (error_ == 2 || error_ == kPathNotFound) return std::nullopt;
    raisefault();
  }
  return inner_.stat(path);
}

std::vector<std::optional<Entry>> FaultHost::statmany(const std::vector<std::string_view>& paths) {
  // A failed batch answers nothing, as the real one does for a folder it
  // cannot open: each path is then asked of stat.
  if (fails(kFaultStat, paths.empty() ? std::string_view() : paths.front()))
    return std::vector<std::optional<Entry>>(paths.size());
  return inner_.statmany(paths);
}

std::vector<std::string> FaultHost::listfiles(std::string_view folder) {
  if (fails(kFaultList, folder)) raisefault();
  return inner_.listfiles(folder);
}

std::vector<std::optional<std::vector<std::string>>> FaultHost::listmany(
    const std::vector<std::string_view>& folders) {
  // As statmany: a failed batch answers nothing, and each folder is then
  // asked of listfiles.
  if (fails(kFaultList, folders.empty() ? std::string_view() : folders.front()))
    return std::vector<std::optional<std::vector<std::string>>>(folders.size());
  return inner_.listmany(folders);
}

void FaultHost::makefolder(std::string_view path) {
  if (fails(kFaultMakeFolder, path)) raisefault();
  inner_.makefolder(path);
}

void FaultHost::removefile(std::string_view path) {
  if (fails(kFaultRemove, path)) raisefault();
  inner_.removefile(path);
}

void FaultHost::renamefile(std::string_view from, std::string_view to) {
  // The rename is counted against its source path.
  if (fails(kFaultRename, from)) raisefault();
  inner_.renamefile(from, to);
}

void FaultHost::copyfile(std::string_view from, std::string_view to) {
  if (fails(kFaultCopy, from)) {
    if (error_ == kDiskFull) {
      // On a full disk the destination gets the first half of the source before the error, read
      // and written through the inner host without being counted: 10 bytes leave 5.
      std::string bytes = inner_.readfile(from);
      inner_.writefile(to, std::string_view(bytes).substr(0, bytes.size() / 2));
    }
    raisefault();
  }
  inner_.copyfile(from, to);
}

std::string FaultHost::readfile(std::string_view path) {
  if (fails(kFaultRead, path)) raisefault();
  return inner_.readfile(path);
}

std::unique_ptr<FileView> FaultHost::readview(std::string_view path) {
  if (fails(kFaultRead, path)) raisefault();
  return inner_.readview(path);
}

void FaultHost::writefile(std::string_view path, std::string_view bytes) {
  if (fails(kFaultWrite, path)) {
    // A write cut short by a full disk keeps the first half of its bytes.
    if (error_ == kDiskFull) inner_.writefile(path, bytes.substr(0, bytes.size() / 2));
    raisefault();
  }
  inner_.writefile(path, bytes);
}

// Counted only where the inner host has unnamed files, so that a save
// counts the same calls on every host: one write, then a rename or link.
std::optional<UnnamedId> FaultHost::writeunnamed(std::string_view path, std::string_view bytes) {
  // The write happens first and is counted only if the inner host returned a file; on a hit the
  // file is dropped before raising.
  std::optional<UnnamedId> file = inner_.writeunnamed(path, bytes);
  if (file && fails(kFaultWrite, path)) {
    inner_.dropunnamed(*file);
    raisefault();
  }
  return file;
}

void FaultHost::linkunnamed(UnnamedId file, std::string_view path) {
  // A link is counted as a rename.
  if (fails(kFaultRename, path)) raisefault();
  inner_.linkunnamed(file, path);
}

std::optional<LockId> FaultHost::lockfile(std::string_view path, int waitms) {
  if (fails(kFaultLock, path)) raisefault();
  return inner_.lockfile(path, waitms);
}

int FaultHost::runchild(std::string_view commandline, bool direct) {
  // A failed child is not run and reports 0; childrenpassed_ counts the children that were run.
  if (fails(kFaultChild, commandline)) return 0;
  ++childrenpassed_;
  return inner_.runchild(commandline, direct);
}

}  // namespace qs::platform
